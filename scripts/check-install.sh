#!/bin/sh
# check-install.sh BUILD_DIR WORK_DIR: installs a built tree into WORK_DIR/prefix and uses it as a user
# would: the programs' --help and --version, the manual pages, the front-end from a folder of links, and
# the embedding example of examples/embedding built against the library through CMake and pkg-config.
# Run by ctest (test installed_tree_example); WORK_DIR is emptied first.
set -eu
build=$1 work=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

echo "== programs"
for program in truvik_to_molvane TRUVIK2014 molvane; do
  test -x "$prefix/bin/$program" || { echo "missing program $program" >&2; exit 1; }
done
"$prefix/bin/molvane" --version
"$prefix/bin/TRUVIK2014" --version
"$prefix/bin/molvane" --help >/dev/null
"$prefix/bin/TRUVIK2014" --help >/dev/null

echo "== manual pages"
pages=$(find "$prefix" -path '*/man1/*.1')
for program in truvik_to_molvane TRUVIK2014 molvane; do
  printf '%s\n' "$pages" | grep -q "/$program\.1\$" || { echo "missing page $program.1" >&2; exit 1; }
done
if command -v man >/dev/null 2>&1; then
  for page in $pages; do MANWIDTH=80 man -P cat -l "$page" | grep -q '^NAME'; done
fi

echo "== the front-end, run from a folder of links to the installed programs"
mkdir "$work/run"
for program in truvik_to_molvane TRUVIK2014 molvane; do ln -s "$prefix/bin/$program" "$work/run/$program"; done
(cd "$work/run" && ./truvik_to_molvane "$root/examples/small.wcnf") >"$work/run.out"
grep -qx 's OPTIMUM FOUND' "$work/run.out" || { cat "$work/run.out" >&2; exit 1; }

echo "== the example through CMake"
cmake -S "$root/examples/embedding" -B "$work/example-cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$work/example.log"
cmake --build "$work/example-cmake" >>"$work/example.log" || { cat "$work/example.log" >&2; exit 1; }
"$work/example-cmake/feature_choice"

if command -v pkg-config >/dev/null 2>&1; then
  echo "== the example through pkg-config"
  pc_dir=$(dirname "$(find "$prefix" -name molvane.pc)")
  flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs molvane)
  # shellcheck disable=SC2086 # the flags are words
  cc "$root/examples/embedding/feature_choice.c" $flags -o "$work/feature_choice_pc"
  "$work/feature_choice_pc"
else
  echo "== pkg-config is not installed: the pkg-config build is left out"
fi
