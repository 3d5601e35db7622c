#!/bin/sh
# Builds the three programs of a commit (default HEAD) in release mode, from a clean export of that commit,
# so that a benchmark measures committed code and not whatever is half-edited in the working tree.
# Prints the bin directory to pass as --bin-dir.
#   bench/pipeline/build_commit.sh [COMMIT [DIR]]
set -eu
commit=${1:-HEAD}
checkout=$(cd "$(dirname "$0")/../.." && pwd)
hash=$(git -C "$checkout" rev-parse --short "$commit")
dir=${2:-/tmp/truvik-bench-$hash}
if [ ! -x "$dir/build/bin/molvane" ]; then
  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  git -C "$checkout" archive "$hash" | tar -x -C "$dir/src"
  cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release >"$dir/cmake.log" 2>&1 ||
    { echo "configure failed, see $dir/cmake.log" >&2; exit 1; }
  cmake --build "$dir/build" -j2 --target truvik_to_molvane TRUVIK2014 molvane >"$dir/build.log" 2>&1 ||
    { echo "build failed, see $dir/build.log" >&2; exit 1; }
fi
echo "$dir/build/bin"
