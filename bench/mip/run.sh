#!/usr/bin/env bash
# The MIP engine on generated colouring and facility-location families and on apps2/: the pipeline of two
# builds side by side (interleaved per instance, MOLVANE_THREADS=1, three runs at a time), solved and
# PAR-2 with the load, every answer checked by the benchmarks' checker.
#
# Usage: [SETS="generated apps2"] bench/mip/run.sh [--limit SECONDS] BEFORE_BIN AFTER_BIN
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
LIMIT=30
if [[ ${1:-} == --limit ]]; then LIMIT=$2; shift 2; fi
[[ $# -eq 2 ]] || { sed -n 6p "$0" >&2; exit 2; }
BEFORE=$(cd "$1" && pwd)
AFTER=$(cd "$2" && pwd)
OUT=$REPO/bench/results/mip
BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
SHARED=$(cd "$REPO/../.." && pwd)/shared/bench
[[ -d $SHARED ]] || SHARED=$(cd "$REPO/.." && pwd)/shared/bench
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON > /dev/null
cmake --build "$BUILD" -j2 --target generate_mip_families > /dev/null
mkdir -p "$OUT/generated"
generate="$BUILD/bench-bin/generate_mip_families"
for seed in 1 2 3; do
  "$generate" colouring 45 20 9 $seed > "$OUT/generated/colouring-45-20-9-$seed.wcnf"
  "$generate" colouring 60 15 9 $seed > "$OUT/generated/colouring-60-15-9-$seed.wcnf"
  "$generate" facility 30 60 0 $seed > "$OUT/generated/facility-30-60-$seed.wcnf"
  "$generate" facility 20 50 4 $seed > "$OUT/generated/facility-20-50-cap4-$seed.wcnf"
done
export MOLVANE_THREADS=1
for set in ${SETS:-generated apps2}; do
  folder=$SHARED/$set
  [[ $set == generated ]] && folder=$OUT/generated
  name=$(basename "$folder")
  echo "== $name, $LIMIT s per run (load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M) UTC)"
  python3 "$REPO/bench/pipeline/run_benchmark.py" --instances "$folder" --limit "$LIMIT" --no-plots --jobs 3 \
    --solvers pipeline --bin-dir "$AFTER" --baseline-bin-dir "$BEFORE" --out "$OUT/$name" \
    --note "after: $AFTER" --note "before (baseline): $BEFORE" > "$OUT/$name.log" || true
  sed -n '/^| Category/,/^$/p' "$OUT/$name/summary.md"
  grep -E '^- load average at the end' "$OUT/$name/summary.md" || true
  # Per instance: status and seconds of each build, CPU seconds beside wall.
  awk -F'\t' 'NR > 1 { printf "%-60s %-9s %-8s %7.2f s wall %7.2f s CPU\n", substr($1, 1, 60), $3, $4, $9, $10 }' \
    "$OUT/$name/results.tsv"
done
