#!/usr/bin/env bash
# Measures the front-end against the least any front-end can cost, then its peak memory, then runs it
# under valgrind.
#   bench/front_end/run.sh [BUILD_DIR] [PAIRS]
# BUILD_DIR (default build/) must hold a release build of bin/truvik_to_molvane. Both stages are no-op
# programs, so the timings are the front-end's own cost: a full run against a tiny program that only
# spawns the two stages the same way (output redirection included) and waits. Goal: median ratio <= 1.05.
# The helper programs are built in release mode into a build directory of the benchmarks' own
# ($BENCH_BUILD_DIR, default build-bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "${1:-$root/build}" && pwd)
pairs=${2:-400}
front_end=$build_dir/bin/truvik_to_molvane
[[ -x $front_end ]] || { echo "no $front_end: build first (scripts/setup.sh)" >&2; exit 1; }
for tool in /usr/bin/time valgrind; do
  command -v "$tool" >/dev/null || { echo "needs $tool (Debian packages: time, valgrind)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bench_build=${BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON >/dev/null
cmake --build "$bench_build" -j2 --target noop_stage minimal_spawner paired_timer truvik_to_molvane_dynamic >/dev/null
cp "$bench_build"/bench-bin/{noop_stage,minimal_spawner,paired_timer,truvik_to_molvane_dynamic} "$scratch/"
mkdir "$scratch/work"
cp "$scratch/noop_stage" "$scratch/work/TRUVIK2014"
cp "$scratch/noop_stage" "$scratch/work/molvane"
cd "$scratch/work"

echo "== time: A = truvik_to_molvane, B = minimal spawner, no-op stages"
"$scratch/paired_timer" "$pairs" "$front_end" instance.wcnf -- "$scratch/minimal_spawner" instance.wcnf
rm -f truvik_res_*

echo "== peak memory of the front-end (/usr/bin/time -v)"
/usr/bin/time -v "$front_end" instance.wcnf 2>&1 >/dev/null | grep -E "Maximum resident set size"

echo "== valgrind on a full run (dynamically linked build, as valgrind needs)"
valgrind --quiet --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=99 \
  --child-silent-after-fork=yes "$scratch/truvik_to_molvane_dynamic" instance.wcnf >/dev/null &&
  echo "valgrind: no error, no leak"
