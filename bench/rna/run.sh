#!/usr/bin/env bash
# RNA secondary structures of lowest stacking energy (bench/rna/generate_rna.cpp): generates random
# sequences of 60 to 90 bases, without and with pseudoknots, and runs the exact stage of two builds side by
# side on them with bench/core_guided/run.sh: per instance and build the status, the cost, CPU seconds,
# wall seconds and the load before the run. Set MOLVANE_THREADS=1 to measure one core each.
#
# Usage: bench/rna/run.sh [--limit SECONDS] [--dir DIR] OLD_MOLVANE NEW_MOLVANE
#   --limit SECONDS  each run is stopped after this long (default 60)
#   --dir DIR        where the instances are generated and kept (default: a temporary folder, removed)
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
LIMIT=60
DIR=
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --dir) DIR=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { sed -n 7,9p "$0" >&2; exit 2; }
generated_folder rna_bench

bench_build generate_rna
GENERATE=$BUILD/bench-bin/generate_rna

instances=()
for length in 60 70 80 90; do
  for seed in 1 2; do
    file=$DIR/rna-$length-s$seed.wcnf
    [[ -s $file ]] || "$GENERATE" "$length" "$seed" > "$file"
    instances+=("$file")
  done
done
for seed in 1 2; do
  file=$DIR/rna-pk-40-s$seed.wcnf
  [[ -s $file ]] || "$GENERATE" 40 "$seed" pseudoknots > "$file"
  instances+=("$file")
done
echo "MOLVANE_THREADS=${MOLVANE_THREADS:-(unset)}, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$REPO/bench/core_guided/run.sh" --limit "$LIMIT" "$1" "$2" "${instances[@]}"
