#!/usr/bin/env bash
# Core-guided speed: runs the exact stage alone (molvane INSTANCE) of two builds side by side, one run at a
# time, interleaved per instance (the order alternates, so that neither build always runs on a warmer
# machine), and prints per instance and build the status, the cost, CPU seconds, wall seconds and the
# 1-minute load average before the run.
#
# Usage: bench/core_guided/run.sh [--limit SECONDS] [--generated DIR] OLD_MOLVANE NEW_MOLVANE [INSTANCE...]
#   --limit SECONDS  each run is stopped (SIGTERM) after this long (default 120)
#   --generated DIR  also generate the structured family set into DIR (kept there) and run it
# Without instances or --generated it runs the bundled industrial instances. The generator and the
# measuring wrapper are built into $BENCH_BUILD_DIR (default build-bench/).
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
LIMIT=120
GENERATED=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --generated) GENERATED=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -ge 2 ]] || { sed -n 7,11p "$0" >&2; exit 2; }
OLD=$(realpath "$1")
NEW=$(realpath "$2")
shift 2

bench_build generate_structured measure
MEASURE=$BUILD/bench-bin/measure

instances=("$@")
if [[ -n $GENERATED ]]; then
  mkdir -p "$GENERATED"
  # family size weights seed: sizes chosen for runs of about 1 to 60 s
  while read -r family size weights seed; do
    file=$GENERATED/$family-$size-w$weights-s$seed.wcnf
    [[ -s $file ]] || "$BUILD/bench-bin/generate_structured" "$family" "$size" "$weights" "$seed" > "$file"
    instances+=("$file")
  done < "$REPO/bench/core_guided/families.txt"
fi
if [[ ${#instances[@]} -eq 0 ]]; then
  instances=(/work/shared/bench/instances/industrial/*cnf)
fi

status_of() {
  case $1 in
    30) echo optimum ;; 20) echo unsat ;; 10) echo sat ;; 0) echo unknown ;; *) echo "exit$1" ;;
  esac
}

# Prints "status cost cpu wall load" for one run.
run_one() {
  local binary=$1 instance=$2 out
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  out=$(mktemp)
  timeout -s TERM "$((LIMIT + 5))" "$MEASURE" timeout -s TERM "$LIMIT" "$binary" "$instance" > "$out" 2> "$out.err" || true
  read -r cpu wall _ code < <(tail -n 1 "$out.err")
  local cost
  cost=$(grep '^o ' "$out" | tail -n 1 | cut -d' ' -f2)
  printf '%s %s %s %s %s' "$(status_of "$code")" "${cost:--}" "$cpu" "$wall" "$load"
  rm -f "$out" "$out.err"
}

printf '%-48s | %-8s %12s %7s %7s %5s | %-8s %12s %7s %7s %5s\n' instance old cost cpu wall load new cost cpu \
  wall load
flip=0
for instance in "${instances[@]}"; do
  if [[ $flip -eq 0 ]]; then
    old=$(run_one "$OLD" "$instance")
    new=$(run_one "$NEW" "$instance")
  else
    new=$(run_one "$NEW" "$instance")
    old=$(run_one "$OLD" "$instance")
  fi
  flip=$((1 - flip))
  name=$(basename "$instance")
  # shellcheck disable=SC2086
  printf '%-48.48s | %-8s %12s %7s %7s %5s | %-8s %12s %7s %7s %5s\n' "$name" $old $new
done
