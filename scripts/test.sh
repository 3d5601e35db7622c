#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
#   scripts/test.sh             release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
# Here warnings are errors, and the benchmark programs are built too so that they keep compiling. Python 3
# runs the pipeline benchmark's own tests (installed when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export EXTRA_PACKAGES=python3
checked=(-DTRUVIK_WERROR=ON -DTRUVIK_BENCHMARKS=ON)
if [[ ${1:-} == --sanitize ]]; then
  export BUILD_DIR=$root/build-sanitize
  "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON "${checked[@]}"
else
  export BUILD_DIR=${BUILD_DIR:-$root/build}
  "$root/scripts/setup.sh" "${checked[@]}"
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
