#!/usr/bin/env bash
# The Python module's cost over the molvane program's on bundled industrial instances (overhead.py), and
# how fast its solves stop at a time limit or a Ctrl-C (stop_latency.py). The program and the module are
# built in release mode into $BENCH_BUILD_DIR (default build-bench/), the module installed into a virtual
# environment there. Branch and bound runs on one thread (MOLVANE_THREADS=1) unless the variable is set.
# The instances are those of $BENCH_INSTANCES (default ../shared/bench/instances).
#
# Usage: bench/python/run.sh [SECONDS [INSTANCE...]]
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
bench_build molvane
venv=$BUILD/python-venv
[[ -x $venv/bin/python ]] || /usr/bin/python3 -m venv --system-site-packages "$venv"
(cd "$REPO" && MOLVANE_PYTHON_BUILD_DIR=$BUILD/python-module CMAKE_BUILD_PARALLEL_LEVEL=2 \
  "$venv/bin/pip" install --no-build-isolation --no-index --quiet --force-reinstall . > /dev/null)
export MOLVANE_THREADS=${MOLVANE_THREADS:-1}

seconds=${1:-60}
shift || true
INSTANCES=${BENCH_INSTANCES:-$REPO/../shared/bench/instances}/industrial
if [[ $# -eq 0 ]]; then
  set -- "$INSTANCES"/{414.wcsp.dir,archlinux.dimacs,staff-scheduling_wt-instance1,satellite02ac.wcsp,f49-DC_TotalLoss.seq-A-2-2-EDCBAir,synthetic-20,WCNF_pathways_p02}.wcnf
fi
echo "# load before: $(uptime)"
"$venv/bin/python" "$REPO/bench/python/overhead.py" "$BUILD/bin/molvane" "$seconds" "$@"
"$venv/bin/python" "$REPO/bench/python/stop_latency.py" 3
echo "# load after: $(uptime)"
