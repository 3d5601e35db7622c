#!/usr/bin/env bash
# Incremental solving through the library against solving each problem from scratch: two sequences of
# related problems on bundled instances (20 assumption sets on one, the hard clauses added in 10 batches on
# another), with the load average before and after each. Branch and bound runs on one thread
# (MOLVANE_THREADS=1) unless the variable is set, so that CPU and wall time say the same thing.
#
# Usage: bench/incremental/run.sh [INSTANCE MODE [COUNT [SEED]]]
# The benchmark program is built into $BENCH_BUILD_DIR (default build-bench/).
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON > /dev/null
cmake --build "$BUILD" -j2 --target incremental_bench > /dev/null
export MOLVANE_THREADS=${MOLVANE_THREADS:-1}

INSTANCES=$REPO/../shared/bench/instances/industrial
if [[ $# -gt 0 ]]; then
  runs=("$*")
else
  runs=("$INSTANCES/414.wcsp.dir.wcnf assumptions 20" "$INSTANCES/staff-scheduling_wt-instance1.wcnf batches 10")
fi
for run in "${runs[@]}"; do
  echo "# load before: $(uptime)"
  # shellcheck disable=SC2086 # the run's words are its arguments
  "$BUILD/bench-bin/incremental_bench" $run
  echo "# load after: $(uptime)"
done
