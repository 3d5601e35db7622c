#!/usr/bin/env bash
# The symmetry search abandoned part-way (a stop request and the join of its thread) against the search in
# full, on pigeonhole formulas of 30 to LARGEST pigeons (default 80; the search at 80 takes about ten
# seconds). The program is built into $BENCH_BUILD_DIR (default build-bench/).
#
# Usage: bench/symmetry/run.sh [LARGEST]
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON > /dev/null
cmake --build "$BUILD" -j2 --target symmetry_abandon_bench > /dev/null
"$BUILD/bench-bin/symmetry_abandon_bench" "$@"
