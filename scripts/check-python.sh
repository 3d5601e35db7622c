#!/bin/sh
# check-python.sh WORK_DIR: installs the Python module from this source tree as a user would, with
# Debian's Python into a fresh virtual environment and without the network, then runs its tests (pytest).
# Run by ctest (test python_module). The module's own build stays in WORK_DIR/module, so that a later run
# builds only what changed. pytest's exit code 5 (no tests collected) counts as a failure.
set -eu
work=$1
root=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
venv=$work/venv
mkdir -p "$work"
# Beside the other tests ctest runs at once, the module's build takes a share of the machine only.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
cd "$root"
export MOLVANE_PYTHON_BUILD_DIR=$work/module MOLVANE_PYTHON_CMAKE_ARGS=-DTRUVIK_WERROR=ON
"$venv/bin/pip" install --no-build-isolation --no-index --quiet . >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
# From outside the source tree, so that the installed package is the one imported.
cd "$work"
export PYTHONDONTWRITEBYTECODE=1
status=0
"$venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests" || status=$?
if [ "$status" -eq 5 ]; then
  echo "pytest collected no tests" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
echo "== the example"
"$venv/bin/python" "$root/examples/python/top_k.py"
