#!/usr/bin/env bash
# The library's long soak: PROCESSES processes at once (default 4), each SOLVES solves (default 25,000)
# of random call sequences through the C interface (hard clauses, soft literals declared and declared
# again, assumptions, solves stopped at random moments, solvers released), every answer against brute
# force, the threads and resident memory sampled after every solve. Prints each process's line (solves by
# answer, wrong answers, threads, resident MB min/max, wall and CPU time), the totals, and the load before
# and after. Exit status 1 when any process saw a wrong answer or a thread left behind.
#
# Usage: bench/incremental/soak.sh [PROCESSES [SOLVES [FIRST_SEED]]]
# Built into $SOAK_BUILD_DIR (default build-soak/, a release build with the tests' support code); point it
# at a sanitizer build (configured with -DSANITIZE=ON -DTRUVIK_BENCHMARKS=ON) to soak under AddressSanitizer
# and UndefinedBehaviorSanitizer, or at one configured with -DBUILD_TESTING=ON -DTRUVIK_BENCHMARKS=ON
# -DCMAKE_{CXX_FLAGS,EXE_LINKER_FLAGS,SHARED_LINKER_FLAGS}=-fsanitize=thread for ThreadSanitizer.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${SOAK_BUILD_DIR:-$REPO/build-soak}
processes=${1:-4} solves=${2:-25000} first_seed=${3:-1}
if [[ ! -f $BUILD/CMakeCache.txt ]]; then
  cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DTRUVIK_BENCHMARKS=ON > /dev/null
fi
cmake --build "$BUILD" -j4 --target incremental_soak > /dev/null
export MOLVANE_THREADS=${MOLVANE_THREADS:-1}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "# load before: $(uptime)"
echo "# $processes processes of $solves solves, MOLVANE_THREADS=$MOLVANE_THREADS"
pids=()
for ((p = 0; p < processes; ++p)); do
  "$BUILD/bench-bin/incremental_soak" $((first_seed + p)) "$solves" > "$out/$p" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$out"/*
echo "# load after: $(uptime)"
awk '{for (i = 1; i <= NF; ++i) { if ($i == "solves" && $(i+1) ~ /^[0-9]+$/ && !s[NR]++) solves += $(i+1);
      if ($i == "wrong") wrong += $(i+1) } }
     END { printf "# total: %d solves, %d wrong\n", solves, wrong }' "$out"/*
exit $status
