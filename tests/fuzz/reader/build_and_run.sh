#!/bin/sh
# Builds the reader's libFuzzer target with clang (address and undefined-behaviour sanitizers) and runs it
# on a copy of the seed corpus for SECONDS (default 120). Crashes are left in the work directory it prints.
#
# Usage: tests/fuzz/reader/build_and_run.sh [SECONDS] [extra libFuzzer flags...]
set -eu
SECONDS_TO_RUN=${1:-120}
[ $# -gt 0 ] && shift
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../../.." && pwd)
WORK=${FUZZ_WORK:-/tmp/maxsat_reader_fuzz}
mkdir -p "$WORK/corpus"
cp -n "$HERE"/corpus/* "$WORK/corpus/" 2>/dev/null || true
# Compressed seeds are made here rather than stored.
command -v gzip > /dev/null && gzip -9 -n -c "$HERE/corpus/modern.wcnf" > "$WORK/corpus/modern.wcnf.gz"
command -v xz > /dev/null && xz -0 -c "$HERE/corpus/classic.wcnf" > "$WORK/corpus/classic.wcnf.xz"

SOURCES="$(ls "$REPO"/maxsat_core/*.cpp | grep -v '_test.cpp$') $REPO/test_support/instance_text.cpp"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$REPO" "$HERE/reader_fuzzer.cpp" $SOURCES -lz -llzma -o "$WORK/reader_fuzzer"

echo "work directory: $WORK"
cd "$WORK"
./reader_fuzzer -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=10 "$@" corpus
