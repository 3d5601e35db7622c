# Sourced by the benchmark scripts (REPO set to the checkout): the build of the benchmarks' programs, and
# the folder of the instances a benchmark generates.

# bench_build TARGET...: builds TARGETs in Release into BUILD ($BENCH_BUILD_DIR, default build-bench/); the
# generators and measuring programs are then in $BUILD/bench-bin.
bench_build() {
  BUILD=${BENCH_BUILD_DIR:-$REPO/build-bench}
  cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTRUVIK_BENCHMARKS=ON > /dev/null
  cmake --build "$BUILD" -j2 --target "$@" > /dev/null
}

# generated_folder NAME: DIR as given, or else a new temporary folder named after NAME, removed when the
# script ends (so the script must not `exec` its last command).
generated_folder() {
  if [[ -z $DIR ]]; then
    DIR=$(mktemp -d "/tmp/$1.XXXXXX")
    trap 'rm -rf "$DIR"' EXIT
  fi
  mkdir -p "$DIR"
}
