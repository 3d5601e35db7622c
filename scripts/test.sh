#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
#   scripts/test.sh             release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   scripts/test.sh --debug     Debug build (asserts on) with both sanitizers in build-debug/
#   scripts/test.sh --tsan      ThreadSanitizer build in build-tsan/ of the programs and tests that run
#                               threads (ctest label `threads`), and only those tests
# Here warnings are errors, and the benchmark programs are built too so that they keep compiling. Python 3
# runs the pipeline benchmark's own tests, pytest the Python module's, pkg-config and man the installed
# tree's (all installed when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export EXTRA_PACKAGES="python3 pkgconf man-db python3-pytest"
checked=(-DTRUVIK_WERROR=ON -DTRUVIK_BENCHMARKS=ON)
only=()
case ${1:-} in
  --sanitize)
    export BUILD_DIR=$root/build-sanitize
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON "${checked[@]}"
    ;;
  --debug)
    export BUILD_DIR=$root/build-debug
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON "${checked[@]}"
    ;;
  --tsan)
    # CaDiCaL and bliss come uninstrumented from Debian: each of their solvers is used by one thread at a
    # time, handed on under the project's own locks and joins, which ThreadSanitizer sees. It has reported
    # nothing there, so no suppressions file is needed.
    export BUILD_DIR=$root/build-tsan
    export BUILD_TARGETS="exact_solver_tests libmolvane_tests ipamir_soak_tests molvane maxsat_fuzz"
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSAN=ON "${checked[@]}"
    only=(-L threads)
    ;;
  *)
    export BUILD_DIR=${BUILD_DIR:-$root/build}
    "$root/scripts/setup.sh" "${checked[@]}"
    ;;
esac
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "${only[@]}"
