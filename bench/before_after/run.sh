#!/usr/bin/env bash
# Two builds of the whole system side by side, in one run, on what users bring: the bundled instances and
# the two sets of application instances (solved and PAR-2 at the time limit, each instance run by one build right
# after the other), the easy instances (the pipeline's wall time against the exact stage alone, best of
# three, interleaved) and the peak memory on the scale benchmark's planted-cores instance (each stage
# program and the pipeline, the two builds in turn). Every part prints the load beside its figures; every
# answer is checked by the benchmarks' own checker.
#
# Usage: bench/before_after/run.sh [--limit SECONDS] [--out DIR] [--skip PART]... BEFORE_BIN AFTER_BIN
#   BEFORE_BIN, AFTER_BIN  bin folders of the two builds (e.g. from bench/pipeline/build_commit.sh)
#   --limit SECONDS        per instance and run on the bundled and application sets (default 30)
#   --out DIR              where the reports go (default bench/results/before_after, git-ignored)
#   --skip PART            leave out bundled, apps, apps2, easy or memory (repeatable)
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
LIMIT=30
OUT=$REPO/bench/results/before_after
SKIP=" "
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --skip) SKIP+="$2 "; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { sed -n 9,14p "$0" >&2; exit 2; }
BEFORE=$(cd "$1" && pwd)
AFTER=$(cd "$2" && pwd)
for bin in "$BEFORE" "$AFTER"; do
  for program in TRUVIK2014 molvane truvik_to_molvane; do
    [[ -x $bin/$program ]] || { echo "no $program in $bin" >&2; exit 2; }
  done
done
SHARED=$(cd "$REPO/.." && pwd)/shared/bench
[[ -d $SHARED ]] || SHARED=$(cd "$REPO/../.." && pwd)/shared/bench
mkdir -p "$OUT"

wanted() { [[ $SKIP != *" $1 "* ]]; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
part() { echo; echo "== $1 (load $(load), $(date -u +%H:%M) UTC)"; }

# A pipeline benchmark over one folder: the after build as `pipeline`, the before build as `baseline`.
pipeline_set() {
  local name=$1 folder=$2
  part "$name: $folder, $LIMIT s per run"
  python3 "$REPO/bench/pipeline/run_benchmark.py" --instances "$folder" --limit "$LIMIT" --no-plots \
    --solvers pipeline --bin-dir "$AFTER" --baseline-bin-dir "$BEFORE" --out "$OUT/$name" \
    --note "after: $AFTER" --note "before (baseline): $BEFORE" > "$OUT/$name.log" || true
  sed -n '/^| Category/,/^$/p' "$OUT/$name/summary.md"
  sed -n '/^## Wrong answers/,/^<details>/p' "$OUT/$name/summary.md" | grep -E '^- ' || true
  grep -E '^- load average at the end' "$OUT/$name/summary.md" || true
}

wanted bundled && pipeline_set bundled "$SHARED/instances"
wanted apps && pipeline_set apps "$SHARED/apps"
wanted apps2 && [[ -d $SHARED/apps2 ]] && pipeline_set apps2 "$SHARED/apps2"

if wanted easy; then
  part "easy instances: pipeline against molvane alone, best of 3, MOLVANE_THREADS=1"
  python3 "$REPO/bench/easy/run.py" --bin-dir "$AFTER" --baseline "$BEFORE" --threads 1 > "$OUT/easy.log" || true
  # The summary follows the per-instance table's closing blank line.
  awk 'summary { print } /^$/ { summary = 1 }' "$OUT/easy.log"
fi

if wanted memory; then
  part "planted-cores (2 M variables, 6 M hard and 3 M soft clauses, 100 conflicts): peak memory"
  bench_build generate_planted measure
  INSTANCE=$OUT/planted-cores.wcnf
  [[ -s $INSTANCE ]] || "$BUILD/bench-bin/generate_planted" 2000000 6000000 3000000 --conflicts 100 > "$INSTANCE"
  printf '%-8s %-18s %8s %8s %8s %6s %s\n' build program "CPU s" "wall s" "peak MB" load answer
  for program in molvane truvik_to_molvane; do
    for build in before after; do
      bin=$BEFORE
      [[ $build == after ]] && bin=$AFTER
      work=$(mktemp -d /tmp/before_after.XXXXXX)
      cp "$bin/TRUVIK2014" "$bin/molvane" "$bin/truvik_to_molvane" "$work/"
      before_load=$(cut -d' ' -f1 /proc/loadavg)
      (cd "$work" && "$BUILD/bench-bin/measure" timeout 300 "./$program" "$INSTANCE" > out.txt 2> cost.txt) || true
      read -r cpu wall peak_kib _ < <(tail -n 1 "$work/cost.txt")
      answer=$(grep -E '^(o|s) ' "$work/out.txt" | tail -n 2 | tr '\n' ' ' || true)
      printf '%-8s %-18s %8.2f %8.2f %8.0f %6s %s\n' "$build" "$program" "$cpu" "$wall" \
        "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" "$before_load" "$answer"
      rm -rf "$work"
    done
  done
  rm -f "$INSTANCE"
fi
echo
echo "reports: $OUT (bundled/, apps/: summary.md and results.tsv per instance; easy.log)"
