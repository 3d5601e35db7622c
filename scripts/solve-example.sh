#!/usr/bin/env bash
# Quick start: set everything up, build, and solve a bundled example (or the instance given) through the
# front-end.
# The stages are looked up in the working directory, so the front-end is run from build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Setting up and building (the first time installs packages and takes a few minutes)..." >&2
"$root/scripts/setup.sh" >/dev/null
echo "Solving $(basename "${1:-small.wcnf}") through the front-end, from build/bin:" >&2
# Made absolute here, since the front-end runs from build/bin.
example=$(realpath "${1:-$root/examples/small.wcnf}")
cd "$root/build/bin"
exec ./truvik_to_molvane "$example"
