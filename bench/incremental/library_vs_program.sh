#!/usr/bin/env bash
# One solve of each instance by the molvane program and through the library, interleaved, with the load
# average before and after (library_vs_program.cpp says what each column is). Branch and bound runs on one
# thread (MOLVANE_THREADS=1) unless the variable is set. Without INSTANCEs: the bundled industrial ones.
#
# Usage: bench/incremental/library_vs_program.sh [SECONDS [INSTANCE...]]   (default 60 s per solve)
# Built into $BENCH_BUILD_DIR (default build-bench/); instances from $BENCH_INSTANCES.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
bench_build molvane library_vs_program
export MOLVANE_THREADS=${MOLVANE_THREADS:-1}

seconds=${1:-60}
shift || true
if [[ $# -eq 0 ]]; then
  set -- "${BENCH_INSTANCES:-$REPO/../shared/bench/instances}"/industrial/*
fi
echo "# load before: $(uptime)"
status=0
"$BUILD/bench-bin/library_vs_program" "$BUILD/bin/molvane" "$seconds" "$@" || status=$?
echo "# load after: $(uptime)"
exit $status
