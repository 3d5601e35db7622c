#!/usr/bin/env bash
# Weights with a huge common part: generates random instances of ~100 variables and 1,000 soft clauses of
# 1-6 and of 2-6 literals (a third tautological, weights 1.33e16 + r with r < 10^4, no hard clauses) and
# runs the exact stage of two builds side by side on them with bench/core_guided/run.sh: per instance and
# build the status, the cost, CPU seconds, wall seconds and the load before the run. Set MOLVANE_THREADS=1
# to measure one core each.
#
# Usage: bench/common_weights/run.sh [--limit SECONDS] [--seeds N] [--dir DIR] OLD_MOLVANE NEW_MOLVANE
#   --limit SECONDS  each run is stopped after this long (default 10)
#   --seeds N        instances per clause width range (default 10)
#   --dir DIR        where the instances are generated and kept (default: a temporary folder, removed)
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
LIMIT=10
SEEDS=10
DIR=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --seeds) SEEDS=$2; shift 2 ;;
    --dir) DIR=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { sed -n 8,11p "$0" >&2; exit 2; }
generated_folder common_weights_bench

bench_build generate_common_weights
GENERATE=$BUILD/bench-bin/generate_common_weights

instances=()
for min_width in 1 2; do
  for seed in $(seq 1 "$SEEDS"); do
    file=$DIR/common-100-1000-w$min_width-s$seed.wcnf
    [[ -s $file ]] || "$GENERATE" 100 1000 "$seed" "$min_width" > "$file"
    instances+=("$file")
  done
done
echo "MOLVANE_THREADS=${MOLVANE_THREADS:-(unset)}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$REPO/bench/core_guided/run.sh" --limit "$LIMIT" "$1" "$2" "${instances[@]}"
