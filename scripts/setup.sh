#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds in release
# mode into build/ (or into $BUILD_DIR). Extra arguments go to the cmake configure step; $EXTRA_PACKAGES
# names more packages to install when missing; $BUILD_TARGETS, when set, the only targets built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The Python module (setup.py) is built from the python3-* packages and Debian's own Python.
packages=(cmake g++ make libgtest-dev libcadical-dev libbliss-dev libgmp-dev coinor-libcbc-dev libgfortran-12-dev pkgconf zlib1g-dev liblzma-dev
  python3-dev python3-pybind11 python3-venv python3-setuptools python3-wheel ${EXTRA_PACKAGES:-})
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build_dir=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
