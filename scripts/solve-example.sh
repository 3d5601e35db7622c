#!/usr/bin/env bash
# Quick start: set everything up, build, and solve a bundled example through the front-end.
# The stages are looked up in the working directory, so the front-end is run from build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null
example=${1:-$root/examples/small.wcnf}
cd "$root/build/bin"
exec ./truvik_to_molvane "$example"
