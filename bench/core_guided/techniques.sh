#!/usr/bin/env bash
# What a core-guided technique earns: runs one molvane build as it is and with techniques switched off
# (MOLVANE_CORE_GUIDED_OFF), one run at a time, interleaved per instance (the order of the variants
# rotates, so that none always runs on a warmer or quieter machine). Prints per instance and variant the
# status, the cost (with "!" when it differs from the known optimum), CPU seconds, wall seconds, the
# 1-minute load average before the run, and the cores found and literals minimisation dropped ("-" when the
# core-guided engine did not run).
#
# Usage: bench/core_guided/techniques.sh [OPTION]... MOLVANE [INSTANCE...]
#   --limit SECONDS   each run is stopped (SIGTERM) after this long (default 60)
#   --engine NAME     molvane's --engine (default auto, which runs branch and bound on many small instances;
#                     core-guided shows the techniques at work everywhere)
#   --generated DIR   also generate the structured family set (families.txt) into DIR and run it
#   --variants LIST   comma-separated: all (nothing off) and the names MOLVANE_CORE_GUIDED_OFF takes
#                     (default all,minimisation; an unknown name is refused before any run)
# Without instances (or with --generated alone) it runs the shared industrial instances and the application
# instances that are not plain CNF; known optima are read from their MANIFEST.tsv files.
set -euo pipefail
REPO=$(cd "$(dirname "$0")/../.." && pwd)
source "$REPO/bench/bench_build.sh"
SHARED=${SHARED_BENCH:-$(realpath "$REPO/../shared/bench" 2> /dev/null || echo /work/shared/bench)}
LIMIT=60
ENGINE=auto
GENERATED=
VARIANTS=all,minimisation
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --limit) LIMIT=$2; shift 2 ;;
    --engine) ENGINE=$2; shift 2 ;;
    --generated) GENERATED=$2; shift 2 ;;
    --variants) VARIANTS=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -ge 1 ]] || { sed -n 9,17p "$0" >&2; exit 2; }
MOLVANE=$(realpath "$1")
shift
IFS=, read -r -a variants <<< "$VARIANTS"
# A name molvane does not know would run with nothing off, as a second copy of "all": refused here, by the
# program's own check of the variable (molvane --help lists the names).
for variant in "${variants[@]}"; do
  [[ $variant == all ]] && continue
  checked=$(MOLVANE_CORE_GUIDED_OFF=$variant "$MOLVANE" "$REPO/examples/small.wcnf" || true)
  if grep -q '^c MOLVANE_CORE_GUIDED_OFF names' <<< "$checked"; then
    echo "unknown variant '$variant': not a technique molvane can switch off (molvane --help)" >&2
    exit 2
  fi
done

bench_build generate_structured measure
MEASURE=$BUILD/bench-bin/measure

declare -A optimum
read_manifest() {  # file name -> known optimum (column 11), for every row whose category passes the filter
  local manifest=$1 filter=$2
  [[ -f $manifest ]] || return 0
  # Tabs become another separator: read would merge the empty fields between tabs.
  while IFS=$'\x1f' read -r file category _ _ _ _ _ _ _ _ known _; do
    [[ $file == file ]] && continue
    optimum[$(basename "$file")]=$known
    if [[ $category =~ $filter ]]; then listed+=("$(dirname "$manifest")/$file"); fi
  done < <(tr '\t' '\037' < "$manifest")
}
listed=()
read_manifest "$SHARED/instances/MANIFEST.tsv" '^industrial$'
read_manifest "$SHARED/apps/MANIFEST.tsv" '^(synplicate|pseudoBoolean-factor)$'

instances=("$@")
if [[ ${#instances[@]} -eq 0 ]]; then instances=("${listed[@]}"); fi
if [[ -n $GENERATED ]]; then
  mkdir -p "$GENERATED"
  while read -r family size weights seed; do
    file=$GENERATED/$family-$size-w$weights-s$seed.wcnf
    [[ -s $file ]] || "$BUILD/bench-bin/generate_structured" "$family" "$size" "$weights" "$seed" > "$file"
    instances+=("$file")
  done < "$REPO/bench/core_guided/families.txt"
fi

status_of() {
  case $1 in
    30) echo optimum ;; 20) echo unsat ;; 10) echo sat ;; 0) echo unknown ;; *) echo "exit$1" ;;
  esac
}

# Prints "status cost cpu wall load cores minimized" for one run.
run_one() {
  local variant=$1 instance=$2 known=$3 out load cpu wall code cost stats
  local off=
  [[ $variant == all ]] || off=$variant
  load=$(cut -d' ' -f1 /proc/loadavg)
  out=$(mktemp)
  MOLVANE_CORE_GUIDED_OFF=$off timeout -s TERM "$((LIMIT + 5))" "$MEASURE" timeout -s TERM "$LIMIT" \
    "$MOLVANE" --engine="$ENGINE" "$instance" > "$out" 2> "$out.err" || true
  read -r cpu wall _ code < <(tail -n 1 "$out.err")
  cost=$(grep '^o ' "$out" | tail -n 1 | cut -d' ' -f2)
  cost=${cost:--}
  if [[ -n $known && $cost != - && $cost != "$known" ]]; then cost="$cost!"; fi
  stats=$(grep '^c core-guided:' "$out" | tail -n 1 || true)
  local cores=- minimized=-
  if [[ -n $stats ]]; then
    cores=$(sed -E 's/.* cores ([0-9]+).*/\1/' <<< "$stats")
    minimized=$(sed -E 's/.* minimized ([0-9]+).*/\1/' <<< "$stats")
  fi
  printf '%s %s %s %s %s %s %s' "$(status_of "$code")" "$cost" "$cpu" "$wall" "$load" "$cores" "$minimized"
  rm -f "$out" "$out.err"
}

printf '%-44s %12s' instance known
for variant in "${variants[@]}"; do
  printf ' | %-10s %-8s %12s %7s %7s %5s %6s %4s' off:"$variant" status cost cpu wall load core min
done
printf '\n'
rotation=0
for instance in "${instances[@]}"; do
  name=$(basename "$instance")
  known=${optimum[$name]:-}
  declare -A result=()
  for ((k = 0; k < ${#variants[@]}; ++k)); do
    variant=${variants[$(((k + rotation) % ${#variants[@]}))]}
    result[$variant]=$(run_one "$variant" "$instance" "$known")
  done
  rotation=$((rotation + 1))
  printf '%-44.44s %12s' "$name" "${known:--}"
  for variant in "${variants[@]}"; do
    # shellcheck disable=SC2086
    printf ' | %-10s %-8s %12s %7s %7s %5s %6s %4s' "" ${result[$variant]}
  done
  printf '\n'
done
