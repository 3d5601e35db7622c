#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
#   scripts/test.sh             release build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   scripts/test.sh --debug     Debug build (asserts on) with both sanitizers in build-debug/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  --sanitize)
    export BUILD_DIR=$root/build-sanitize
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
    ;;
  --debug)
    export BUILD_DIR=$root/build-debug
    "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
    ;;
  *)
    export BUILD_DIR=${BUILD_DIR:-$root/build}
    "$root/scripts/setup.sh"
    ;;
esac
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
