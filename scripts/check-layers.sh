#!/bin/sh
# check-layers.sh [SOURCE_TREE]: checks that every include of the solver's code points down its layers
# (README.md, Layout): each folder below names the folders its code may include besides its own. Unit
# tests (x_test.cpp) are left out: a test may take another engine as its reference, and its program's
# link shows what it needs. A folder not in the table fails too, so that a new one is placed on purpose.
# Run by ctest (test exact_solver_layers).
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

may_include() {
  case $1 in
    maxsat_core) echo "" ;;
    greedy_start) echo "maxsat_core" ;;
    local_search) echo "maxsat_core greedy_start" ;;
    exact_solver/sat) echo "maxsat_core" ;;
    exact_solver/symmetry) echo "maxsat_core" ;;
    exact_solver/shared_state) echo "maxsat_core greedy_start local_search exact_solver/sat" ;;
    exact_solver/enumeration | exact_solver/clique | exact_solver/mip)
      echo "maxsat_core exact_solver/shared_state" ;;
    exact_solver/core_guided)
      echo "maxsat_core exact_solver/shared_state exact_solver/sat exact_solver/symmetry" ;;
    exact_solver/branch_and_bound)
      echo "maxsat_core greedy_start local_search exact_solver/shared_state" ;;
    exact_solver/pre_search) echo "maxsat_core greedy_start exact_solver/shared_state exact_solver/sat" ;;
    exact_solver/engine_choice)
      echo "maxsat_core exact_solver/shared_state exact_solver/sat exact_solver/enumeration exact_solver/clique
        exact_solver/core_guided exact_solver/branch_and_bound exact_solver/mip exact_solver/symmetry" ;;
    *) return 1 ;;
  esac
}

# The folder an include names: exact_solver/X for the exact solver's, the top folder otherwise.
folder_of() {
  case $1 in
    exact_solver/*/*) echo "$1" | cut -d/ -f1-2 ;;
    */*) echo "$1" | cut -d/ -f1 ;;
    *) echo "" ;;
  esac
}

found=$(mktemp)
trap 'rm -f "$found"' EXIT
failures=0
for file in $(find maxsat_core greedy_start local_search exact_solver \( -name '*.h' -o -name '*.cpp' \) \
  ! -name '*_test.cpp' | sort); do
  folder=$(folder_of "$file")
  if [ "$(dirname "$file")" = exact_solver ]; then
    echo "$file: the exact solver's code belongs in one of its folders" >&2
    failures=$((failures + 1))
    continue
  fi
  if ! allowed=$(may_include "$folder"); then
    echo "$file: folder $folder has no place in scripts/check-layers.sh" >&2
    failures=$((failures + 1))
    continue
  fi
  grep -n '^#include "' "$file" | while IFS=: read -r line text; do
    included=$(echo "$text" | sed 's/^#include "\([^"]*\)".*/\1/')
    target=$(folder_of "$included")
    [ -z "$target" ] || [ "$target" = "$folder" ] && continue
    case " $(echo $allowed) " in *" $target "*) continue ;; esac
    echo "$file:$line: includes $included, but $folder may include only: ${allowed:-its own headers}"
  done >>"$found"
done
cat "$found" >&2
failures=$((failures + $(wc -l <"$found")))
if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) against the layers" >&2
  exit 1
fi
echo "every include points down the layers"
