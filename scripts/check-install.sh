#!/bin/sh
# check-install.sh BUILD_DIR WORK_DIR: installs a built tree into WORK_DIR/prefix and uses it as a user
# would: the programs' --help and --version, the manual pages, the front-end from a folder of links, and
# the embedding example of examples/embedding built against the shared library and the static archive,
# through CMake and pkg-config, the shared library's exports, and the shared library loaded by Python's
# ctypes.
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

echo "== the shared library"
libdir=$(dirname "$(find "$prefix" -name libmolvane.a)")
test -f "$libdir/libmolvane.so.1" || { echo "missing libmolvane.so.1" >&2; exit 1; }
soname=$(readelf -d "$libdir/libmolvane.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
test "$soname" = libmolvane.so.1 || { echo "soname '$soname', not libmolvane.so.1" >&2; exit 1; }
# Only the C interface is exported: no C++ symbol, nothing of CaDiCaL's.
exported=$(nm -D --defined-only "$libdir/libmolvane.so" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//')
stray=$(printf '%s\n' "$exported" | grep -Ev '^(ipamir|molvane)_' || true)
test -z "$stray" || { printf 'exported beyond the C interface:\n%s\n' "$stray" >&2; exit 1; }
printf '%s\n' "$exported" | grep -qx ipamir_solve || { echo "ipamir_solve is not exported" >&2; exit 1; }

for linkage in shared static; do
  echo "== the example through CMake ($linkage)"
  static=OFF
  [ "$linkage" = static ] && static=ON
  cmake -S "$root/examples/embedding" -B "$work/example-cmake-$linkage" -DCMAKE_PREFIX_PATH="$prefix" \
    -DMOLVANE_STATIC=$static >"$work/example.log"
  cmake --build "$work/example-cmake-$linkage" >>"$work/example.log" || { cat "$work/example.log" >&2; exit 1; }
  "$work/example-cmake-$linkage/feature_choice"
done
# The CMake build's program found the shared library through its run path: it is the one it loaded; the
# static one loads none.
ldd "$work/example-cmake-shared/feature_choice" | grep -q "$libdir/libmolvane.so.1" ||
  { echo "the CMake example does not load the installed libmolvane.so.1" >&2; exit 1; }
if ldd "$work/example-cmake-static/feature_choice" | grep -q libmolvane; then
  echo "the static CMake example loads libmolvane" >&2
  exit 1
fi

if command -v pkg-config >/dev/null 2>&1; then
  pc_dir=$(dirname "$(find "$prefix" -name molvane.pc)")
  for module in molvane molvane-static; do
    echo "== the example through pkg-config ($module)"
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs $module)
    # shellcheck disable=SC2086 # the flags are words
    cc "$root/examples/embedding/feature_choice.c" $flags -o "$work/feature_choice_$module"
    LD_LIBRARY_PATH=$libdir "$work/feature_choice_$module"
  done
else
  echo "== pkg-config is not installed: the pkg-config builds are left out"
fi

if command -v python3 >/dev/null 2>&1; then
  echo "== the shared library through Python's ctypes"
  python3 - "$libdir/libmolvane.so.1" <<'PYTHON'
import ctypes
import sys

lib = ctypes.CDLL(sys.argv[1])
lib.ipamir_signature.restype = ctypes.c_char_p
lib.ipamir_init.restype = ctypes.c_void_p
for name in ("ipamir_add_hard", "ipamir_assume"):
    getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.ipamir_add_soft_lit.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_uint64]
lib.ipamir_solve.argtypes = [ctypes.c_void_p]
lib.ipamir_val_obj.argtypes = [ctypes.c_void_p]
lib.ipamir_val_obj.restype = ctypes.c_uint64
lib.ipamir_val_lit.argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.ipamir_release.argtypes = [ctypes.c_void_p]

solver = lib.ipamir_init()
for lit in (1, 2, 0):  # x1 or x2
    lib.ipamir_add_hard(solver, lit)
lib.ipamir_add_soft_lit(solver, 1, 3)
lib.ipamir_add_soft_lit(solver, 2, 5)
answers = [(lib.ipamir_solve(solver), lib.ipamir_val_obj(solver), lib.ipamir_val_lit(solver, 1))]
lib.ipamir_assume(solver, -1)
lib.ipamir_assume(solver, -2)
answers.append((lib.ipamir_solve(solver), lib.ipamir_val_obj(solver), lib.ipamir_val_lit(solver, 1)))
lib.ipamir_release(solver)
print(lib.ipamir_signature().decode(), answers)
expected = [(30, 3, 1), (20, 2**64 - 1, 0)]
sys.exit(0 if answers == expected else f"expected {expected}")
PYTHON
else
  echo "== python3 is not installed: the ctypes load is left out"
fi
