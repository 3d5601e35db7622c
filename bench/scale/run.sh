#!/usr/bin/env bash
# Scale benchmark: large generated instances (optimum 0, or 100 for planted-cores), read by the reader alone, by each stage program
# and by the whole pipeline, side by side. For each run it prints the CPU time (user + system of the run and
# of everything it waited for), the wall time, the peak memory, the CPU time as a multiple of the reader's on
# the same file, the peak memory per byte of (decompressed) input, the 1-minute load average before and
# after the run, and the answer's `o`/`s` lines.
#
# With --stop-latency it measures instead how fast each stage answers SIGTERM in every phase of its run
# (stop_latency.cpp), both stages on `planted` (plain, gzip, xz), on `planted-traps`, where the greedy
# start breaks hard clauses so that the SAT solver must check them before the search, and on
# `planted-cores`, where the core-guided search runs; one table of the worst latencies at the end.
#
# With --late it sends SIGTERM late in long runs of molvane instead (60, 120 and 240 s by default, three
# runs at once), on a random Max-2-SAT instance of a million variables and 3.5 million soft clauses, where
# the core-guided search runs for hours. With --families it measures molvane's peak memory per byte of
# input on random Max-2-SAT and planted Max-3-SAT instances, each run stopped after --limit seconds.
#
# Usage: bench/scale/run.sh [--bin DIR] [--limit SECONDS] [--keep DIR] [--skip-molvane] [--stop-latency]
#                           [--late [SECONDS,...]] [--families] [VARIABLES HARD SOFT]
#   --bin DIR        the programs to measure (default: build/bin of this checkout)
#   --limit SECONDS  each run is stopped (SIGTERM) after this long (default 300)
#   --keep DIR       generate the instances into DIR and keep them (default: a temporary folder, removed)
#   --skip-molvane   leave out the second stage alone, by far the longest runs
#   --late S1,S2,... the points of --late (default 60,120,240)
#   --against DIR    with --families: also another build's molvane (DIR/molvane), each run right after ours
#   VARIABLES HARD SOFT  instance size (default 2000000 6000000 3000000: about 250 MB of text)
# The reader benchmark, the generator and the measuring wrapper are built here in release mode, into the
# benchmarks' own build directory ($BENCH_BUILD_DIR, default build-bench/). With gzip and xz
# installed, .gz and .xz copies are measured too (reader and first stage).
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
BIN=$REPO/build/bin
LIMIT=300
KEEP=
SKIP_MOLVANE=
STOP_LATENCY=
LATE=
FAMILIES=
AGAINST=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --bin) BIN=$(cd "$2" && pwd); shift 2 ;;
    --limit) LIMIT=$2; LIMIT_SET=$2; shift 2 ;;
    --keep) KEEP=$2; shift 2 ;;
    --skip-molvane) SKIP_MOLVANE=1; shift ;;
    --stop-latency) STOP_LATENCY=1; shift ;;
    --late)
      LATE=60,120,240
      if [[ ${2:-} =~ ^[0-9.,]+$ ]]; then LATE=$2; shift; fi
      shift ;;
    --families) FAMILIES=1; LIMIT=${LIMIT_SET:-60}; shift ;;
    --against) AGAINST=$(cd "$2" && pwd); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
VARS=${1:-2000000}
HARD=${2:-6000000}
SOFT=${3:-3000000}
for program in TRUVIK2014 molvane truvik_to_molvane; do
  [[ -x $BIN/$program ]] || { echo "no $program in $BIN (build first: scripts/setup.sh)" >&2; exit 2; }
done

TMP=$(mktemp -d /tmp/maxsat_scale_bench.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
WORK=${KEEP:-$TMP/instances}
mkdir -p "$WORK" "$TMP/tools" "$TMP/pipeline"
cp "$BIN/TRUVIK2014" "$BIN/molvane" "$BIN/truvik_to_molvane" "$TMP/pipeline/"

bench_build generate_planted generate_max_ksat measure read_bench stop_latency
cp "$BUILD/bench-bin/generate_planted" "$BUILD/bench-bin/generate_max_ksat" "$BUILD/bench-bin/measure" \
  "$BUILD/bench-bin/read_bench" "$BUILD/bench-bin/stop_latency" "$TMP/tools/"

load() { cut -d' ' -f1 /proc/loadavg; }

# max_ksat NAME ARGUMENTS...: a random Max-k-SAT instance in the work folder (generate_max_ksat.cpp).
max_ksat() {
  local file=$WORK/$1.wcnf
  shift
  if [[ ! -s $file ]]; then
    echo "generating $(basename "$file") ($*)..." >&2
    "$TMP/tools/generate_max_ksat" "$@" > "$file"
  fi
  echo "$file"
}

if [[ -n $LATE ]]; then
  file=$(max_ksat max2sat-1m 1000000 3500000 2)
  echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); programs from $BIN"
  echo "molvane (MOLVANE_THREADS=1) on $(basename "$file"), $(stat -c %s "$file") bytes: SIGTERM at $LATE s,"
  echo "three runs at once"
  IFS=, read -r -a late_points <<< "$LATE"
  running=0
  for point in "${late_points[@]}"; do
    MOLVANE_THREADS=1 "$TMP/tools/stop_latency" --at "$point" \
      "$file" "$BIN/molvane" "$file" > "$TMP/late.$point.txt" 2>&1 &
    if (( ++running >= 3 )); then
      wait -n || true
      running=$((running - 1))
    fi
  done
  wait || true
  for point in "${late_points[@]}"; do
    echo
    echo "== SIGTERM at $point s"
    cat "$TMP/late.$point.txt"
  done
  exit 0
fi

if [[ -n $FAMILIES ]]; then
  echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); programs from $BIN"
  [[ -z $AGAINST ]] || echo "against: $AGAINST/molvane, run right after ours on each input"
  echo "molvane (MOLVANE_THREADS=1), each run stopped after $LIMIT s"
  printf '%-22s %-7s %8s %8s %8s %8s %6s %11s %8s %8s %s\n' input build "text MB" "CPU s" "wall s" "peak MB" \
    "B/B" load lower upper answer
  # family_row BUILD FILE MOLVANE: one run and its row.
  family_row() {
    local build=$1 file=$2 molvane=$3 text_bytes before after cpu wall peak_kib answer bounds
    text_bytes=$(stat -c %s "$file")
    before=$(load)
    MOLVANE_THREADS=1 "$TMP/tools/measure" timeout "$LIMIT" "$molvane" "$file" > "$TMP/out.txt" \
      2> "$TMP/cost.txt" || true
    after=$(load)
    read -r cpu wall peak_kib _ < <(tail -n 1 "$TMP/cost.txt")
    answer=$(grep -E '^s ' "$TMP/out.txt" | tail -n 1 || true)
    # The bounds the run ended with (its last `c bounds:` line).
    bounds=$(grep -E '^c bounds: lower' "$TMP/out.txt" | tail -n 1 | awk '{ print $4, $6 }' | tr -d ,)
    [[ -n $bounds ]] || bounds="- -"
    read -r lower upper <<< "$bounds"
    printf '%-22s %-7s %8.1f %8.2f %8.2f %8.0f %6.2f %5s→%-5s %8s %8s %s\n' "$(basename "$file" .wcnf)" "$build" \
      "$(awk -v b="$text_bytes" 'BEGIN { print b / 1048576 }')" "$cpu" "$wall" \
      "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" \
      "$(awk -v k="$peak_kib" -v b="$text_bytes" 'BEGIN { print k * 1024 / b }')" "$before" "$after" "$lower" \
      "$upper" "$answer"
  }
  for spec in "max2sat-1m 1000000 3500000 2" "max2sat-250k 250000 875000 2" \
    "max3sat-planted-1m 1200000 4600000 3 --planted" "max3sat-1m 1000000 4500000 3"; do
    # shellcheck disable=SC2086
    file=$(max_ksat $spec)
    family_row this "$file" "$BIN/molvane"
    [[ -z $AGAINST ]] || family_row other "$file" "$AGAINST/molvane"
  done
  echo "B/B: peak resident memory per byte of the instance's text; load: 1-minute load average before → after;"
  echo "lower, upper: the bounds the run ended with (its last c bounds line)."
  exit 0
fi

inputs=()
# add_instance NAME [--plain] GENERATOR-OPTIONS...: --plain leaves out the compressed copies.
add_instance() {
  local name=$1 compressed=1
  shift
  [[ ${1:-} == --plain ]] && { compressed=; shift; }
  local file=$WORK/$name.wcnf
  if [[ ! -s $file ]]; then
    echo "generating $name ($VARS variables, $HARD hard and $SOFT soft clauses $*)..." >&2
    "$TMP/tools/generate_planted" "$VARS" "$HARD" "$SOFT" "$@" > "$file"
  fi
  inputs+=("$file")
  [[ -n $compressed ]] || return 0
  if command -v gzip > /dev/null; then
    [[ -s $file.gz ]] || gzip -1 -c "$file" > "$file.gz"
    inputs+=("$file.gz")
  fi
  if command -v xz > /dev/null; then
    [[ -s $file.xz ]] || xz -0 -T2 -c "$file" > "$file.xz"
    inputs+=("$file.xz")
  fi
}
add_instance planted
if [[ -z $STOP_LATENCY ]]; then
  add_instance planted-weighted --weighted
  # The same with 100 small conflicts (optimum 100): no greedy start settles it; molvane searches only the
  # conflicts, once the component the known model solves is split off.
  add_instance planted-cores --plain --conflicts 100
else
  # 100 traps (optimum 100): the greedy start breaks hard clauses, so the SAT solver checks them first.
  add_instance planted-traps --plain --traps 100
  # 100 conflicts (optimum 100): the core-guided search runs on the whole formula.
  add_instance planted-cores --plain --conflicts 100
fi

if [[ -n $STOP_LATENCY ]]; then
  echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); programs from $BIN"
  # stop_in LABEL FILE OPTIMUM COMMAND...: the stop benchmark of one stage on one input.
  stop_in() {
    local label=$1 file=$2 optimum=$3
    shift 3
    echo
    echo "== $label on $(basename "$file") (load $(load))"
    "$TMP/tools/stop_latency" --points 20 --limit "$LIMIT" --optimum "$optimum" \
      --summary "$TMP/summary.tsv" --label "$label	$(basename "$file")" "$file" "$@" || true
  }
  for file in "${inputs[@]}"; do
    optimum=0
    [[ $file == *planted-traps* || $file == *planted-cores* ]] && optimum=100
    stop_in TRUVIK2014 "$file" "$optimum" "$BIN/TRUVIK2014" "$file" 1 10
    [[ -z $SKIP_MOLVANE ]] || continue
    stop_in molvane "$file" "$optimum" "$BIN/molvane" "$file"
  done
  echo
  echo "== worst per stage, input and phase"
  printf '%-10s %-22s %-36s %6s %9s %9s %9s %6s %s\n' stage input phase points "answer s" "exit s" \
    "CPU after" load checked
  [[ -s $TMP/summary.tsv ]] && while IFS=$'\t' read -r stage input phase points answer exit cpu load checked; do
    printf '%-10s %-22s %-36s %6s %9s %9s %9s %6s %s\n' "$stage" "$input" "$phase" "$points" "$answer" "$exit" \
      "$cpu" "$load" "$checked"
  done < "$TMP/summary.tsv"
  echo "answer s: the most wall time from SIGTERM to the last line of the answer read from the stage's output;"
  echo "exit s: the most wall time from SIGTERM to the stage's exit (after the kernel has freed its memory);"
  echo "CPU after: the most CPU time the stage used after the signal (10 ms ticks); load: the 1-minute load"
  echo "average at the worst exit's signal; checked: every answer of the phase verified against the instance"
  echo "(one s line, a model satisfying the hard clauses and costing what its o line says, the optimum if claimed)."
  echo "A phase marked * is taken from the stage's trace: the request came after the stage had said its phase"
  echo "(while it wrote its answer, or as it ended on its own)."
  exit 0
fi

# run LABEL FILE TEXT_BYTES READER_CPU COMMAND...: one row of the table; sets LAST_CPU.
LAST_CPU=
run() {
  local label=$1 file=$2 text_bytes=$3 reader_cpu=$4
  shift 4
  local before after out=$TMP/out.txt cost=$TMP/cost.txt
  before=$(load)
  "$TMP/tools/measure" timeout "$LIMIT" "$@" > "$out" 2> "$cost" || true
  after=$(load)
  local cpu wall peak_kib status
  read -r cpu wall peak_kib status < <(tail -n 1 "$cost")
  LAST_CPU=$cpu
  local ratio=-
  [[ -n $reader_cpu ]] && ratio=$(awk -v a="$cpu" -v b="$reader_cpu" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }')
  local answer
  answer=$(grep -E '^(o|s) ' "$out" | tail -n 2 | tr '\n' ' ' || true)
  [[ $status == 124 ]] && answer="stopped after $LIMIT s; $answer"
  [[ -z $answer ]] && answer=$(grep -E '^clauses:' "$out" || true)
  printf '%-28s %-18s %8.2f %8.2f %8.0f %8s %6.2f %5s→%-5s %s\n' "$(basename "$file")" "$label" "$cpu" "$wall" \
    "$(awk -v k="$peak_kib" 'BEGIN { print k / 1024 }')" "$ratio" \
    "$(awk -v k="$peak_kib" -v b="$text_bytes" 'BEGIN { print k * 1024 / b }')" "$before" "$after" "$answer"
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); programs from $BIN"
printf '%-28s %-18s %8s %8s %8s %8s %6s %11s %s\n' input program "CPU s" "wall s" "peak MB" "x reader" \
  "B/B" "load" answer
for file in "${inputs[@]}"; do
  plain=${file%.gz}
  text_bytes=$(stat -c %s "${plain%.xz}")
  # The yardstick: the reader's best CPU time of three runs, the least disturbed by other work.
  reader_cpu=
  for _ in 1 2 3; do
    run reader "$file" "$text_bytes" "" "$TMP/tools/read_bench" "$file" "$text_bytes" > "$TMP/row.txt"
    if [[ -z $reader_cpu ]] || awk -v a="$LAST_CPU" -v b="$reader_cpu" 'BEGIN { exit !(a < b) }'; then
      reader_cpu=$LAST_CPU
      cp "$TMP/row.txt" "$TMP/best_row.txt"
    fi
  done
  cat "$TMP/best_row.txt"
  run "TRUVIK2014 1 10" "$file" "$text_bytes" "$reader_cpu" "$BIN/TRUVIK2014" "$file" 1 10
  [[ $file == *.wcnf ]] || continue
  [[ -n $SKIP_MOLVANE ]] || run molvane "$file" "$text_bytes" "$reader_cpu" "$BIN/molvane" "$file"
  # The front-end finds its stages in the working directory.
  (cd "$TMP/pipeline" && run truvik_to_molvane "$file" "$text_bytes" "$reader_cpu" ./truvik_to_molvane "$file")
  rm -f "$TMP"/pipeline/truvik_res_*
done
echo "CPU s: user + system time; x reader: CPU time over the reader's (best of three) on the same file;"
echo "B/B: peak memory per byte of decompressed input; load: 1-minute load average before → after the run."
