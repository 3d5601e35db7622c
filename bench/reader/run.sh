#!/bin/sh
# Reader benchmark: generates a random WCNF of SIZE megabytes (default 200) in a temporary directory, reads it
# with the MaxSAT core reader (plain, then gzip and xz if those tools are installed) and prints the speed
# (MB/s of decompressed text, by wall clock and by CPU time, which says more on a shared machine) and the
# peak memory, next to the size of the clause arrays themselves.
# The reader is built here in release mode, from the sources in the checkout, into a build directory of
# the benchmarks' own ($BENCH_BUILD_DIR, default build-bench/).
#
# Usage: bench/reader/run.sh [SIZE_MB] [--compressed]
set -eu
SIZE=${1:-200}
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
WORK=$(mktemp -d /tmp/maxsat_reader_bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON > /dev/null
cmake --build "$BUILD" -j2 --target generate_wcnf read_bench > /dev/null
cp "$BUILD/bench-bin/generate_wcnf" "$BUILD/bench-bin/read_bench" "$WORK/"

echo "generating ${SIZE} MB instance..."
"$WORK/generate_wcnf" "$SIZE" > "$WORK/bench.wcnf"
TEXT_BYTES=$(stat -c %s "$WORK/bench.wcnf")

measure() {
  label=$1
  file=$2
  echo "== $label ($(du -m "$file" | cut -f1) MB on disk)"
  /usr/bin/time -v "$WORK/read_bench" "$file" "$TEXT_BYTES" 2> "$WORK/time.txt" | grep -v '^variables'
  grep 'Maximum resident set size' "$WORK/time.txt" |
    awk '{ printf "peak RSS MB: %.1f\n", $NF / 1024 }'
}

# Three times: on a shared machine the best run is the one least disturbed by others.
for run in 1 2 3; do measure "plain, run $run" "$WORK/bench.wcnf"; done
if [ "${2:-}" = "--compressed" ]; then
  if command -v gzip > /dev/null; then
    gzip -1 -c "$WORK/bench.wcnf" > "$WORK/bench.wcnf.gz"
    measure gzip "$WORK/bench.wcnf.gz"
    rm -f "$WORK/bench.wcnf.gz"
  fi
  if command -v xz > /dev/null; then
    xz -0 -T2 -c "$WORK/bench.wcnf" > "$WORK/bench.wcnf.xz"
    measure xz "$WORK/bench.wcnf.xz"
  fi
fi
