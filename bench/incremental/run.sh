#!/usr/bin/env bash
# Incremental solving through the library against solving each problem from scratch: sequences of related
# problems on bundled instances in the shapes applications have (20 assumption sets; the hard clauses added
# in 10 batches; a driver that blocks each optimum and solves again; a second objective walked by
# tightening its bound; re-weighting over rounds), with the load average before and after each. Branch and bound runs on one thread
# (MOLVANE_THREADS=1) unless the variable is set, so that CPU and wall time say the same thing.
#
# Usage: bench/incremental/run.sh [INSTANCE assumptions|batches|driver|front|reweight [COUNT [SEED]]]
# The benchmark program is built into $BENCH_BUILD_DIR (default build-bench/).
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
bench_build incremental_bench
export MOLVANE_THREADS=${MOLVANE_THREADS:-1}

# The shared benchmark instances beside the checkout, or where $BENCH_INSTANCES says.
INSTANCES=${BENCH_INSTANCES:-$REPO/../shared/bench/instances}/industrial
if [[ $# -gt 0 ]]; then
  runs=("$*")
else
  runs=("$INSTANCES/414.wcsp.dir.wcnf assumptions 20" "$INSTANCES/staff-scheduling_wt-instance1.wcnf batches 10"
    "$INSTANCES/staff-scheduling_wt-instance1.wcnf driver 20" "$INSTANCES/414.wcsp.dir.wcnf driver 20"
    "$INSTANCES/414.wcsp.dir.wcnf front 20" "$INSTANCES/archlinux.dimacs.wcnf reweight 20"
    "$INSTANCES/414.wcsp.dir.wcnf reweight 20")
fi
for run in "${runs[@]}"; do
  echo "# load before: $(uptime)"
  # shellcheck disable=SC2086 # the run's words are its arguments
  "$BUILD/bench-bin/incremental_bench" $run
  echo "# load after: $(uptime)"
done
