#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
#   scripts/test.sh             release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --sanitize ]]; then
  export BUILD_DIR=$root/build-sanitize
  "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
else
  export BUILD_DIR=${BUILD_DIR:-$root/build}
  "$root/scripts/setup.sh"
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
