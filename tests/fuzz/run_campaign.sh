#!/usr/bin/env bash
# The long differential fuzz campaign: molvane alone on every family, then the whole pipeline, each failure
# shrunk to a fixture under OUT/failures. Builds first (release, build/) unless BUILD=0.
#
#   tests/fuzz/run_campaign.sh [OUT] [COUNT] [SEED]
#
# COUNT instances per family for molvane (default 400); the pipeline gets a tenth of that, and the
# pathological-size family (sparse: up to ~1-2 s per instance) a sixth. Extra settings through the
# environment: TIME_LIMIT (s, default 5), MEMORY_MB (default 1024), SHRINK_SECONDS (default 90).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/fuzz-campaign}
count=${2:-400}
seed=${3:-1000}
build_dir=${BUILD_DIR:-$root/build}
[[ ${BUILD:-1} == 0 ]] || "$root/scripts/setup.sh" > /dev/null

fuzz=("$build_dir/tests/fuzz/maxsat_fuzz" --bin "$build_dir/bin" --seed "$seed"
  --time-limit "${TIME_LIMIT:-5}" --memory-mb "${MEMORY_MB:-1024}" --shrink-seconds "${SHRINK_SECONDS:-90}")
status=0
"${fuzz[@]}" --out "$out/molvane" --family quick --count "$count" || status=1
"${fuzz[@]}" --out "$out/molvane-sparse" --family sparse --count $((count / 6 + 1)) || status=1
# The pipeline lists every variable twice over (run file and answer): indices kept to 10^6 there.
"${fuzz[@]}" --out "$out/pipeline" --pipeline --family all --count $((count / 10 + 1)) \
  --max-index 1000000 --max-listed 1000000 || status=1

echo
echo "summaries: $out/*/summary-*.txt; fixtures: $out/*/failures/"
exit $status
