#!/usr/bin/env bash
# The symmetry search abandoned part-way (a stop request and the join of its thread) against the search in
# full, on pigeonhole formulas of 30 to LARGEST pigeons (default 80; the search at 80 takes about ten
# seconds). The program is built into $BENCH_BUILD_DIR (default build-bench/).
#
# Usage: bench/symmetry/run.sh [LARGEST]
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
bench_build symmetry_abandon_bench
"$BUILD/bench-bin/symmetry_abandon_bench" "$@"
