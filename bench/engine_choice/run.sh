#!/usr/bin/env bash
# Engine choice: generates the two classes of bench/engine_choice/generate_classes.cpp (small layered
# instances with many distinct large weights, where branch and bound alone is stranded, and weighted clique
# families, where core-guided search alone is) and runs the exact stage of two builds on them side by side
# with bench/core_guided/run.sh: per instance and build the status, the cost, CPU seconds, wall seconds and
# the load before the run.
#
# Usage: bench/engine_choice/run.sh [--limit SECONDS] [--dir DIR] OLD_MOLVANE NEW_MOLVANE
#   --limit SECONDS  each run is stopped after this long (default 30)
#   --dir DIR        where the instances are generated and kept (default: a temporary folder, removed)
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
LIMIT=30
DIR=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --dir) DIR=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { sed -n 8,10p "$0" >&2; exit 2; }
generated_folder engine_choice_bench

bench_build generate_classes
GENERATE=$BUILD/bench-bin/generate_classes

instances=()
for seed in 1 2 3 4 5 6; do
  file=$DIR/layered-42-s$seed.wcnf
  [[ -s $file ]] || "$GENERATE" layered 42 "$seed" > "$file"
  instances+=("$file")
done
# vertices, edge density in percent, heaviest vertex weight
for shape in "100 50 200" "150 50 200" "200 50 200" "300 30 1000" "400 20 1000" "300 50 1000" "400 50 1000" \
  "200 80 1000" "400 80 1000"; do
  read -r vertices density weight <<< "$shape"
  file=$DIR/clique-$vertices-d$density-w$weight.wcnf
  [[ -s $file ]] || "$GENERATE" clique "$vertices" "$density" "$weight" 1 > "$file"
  instances+=("$file")
done
"$REPO/bench/core_guided/run.sh" --limit "$LIMIT" "$1" "$2" "${instances[@]}"
