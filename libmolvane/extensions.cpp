// molvane's own functions beside the IPAMIR set (molvane/ipamir.h): exact values as text, the failed
// assumptions, the proven lower bound, and excluding a model for the next best one.
#include <new>
#include <optional>
#include <string>

#include "libmolvane/handle.h"
#include "molvane/ipamir.h"

namespace {

using maxsat::Cost;
using molvane::library::Handle;
using molvane::library::handle_of;
using molvane::library::IncrementalSolver;

// Hands out a value as decimal text, kept in the handle; the empty string when there is none (or no room).
const char* decimal_text(Handle& handle, const std::optional<Cost>& value) {
  try {
    handle.text = value ? maxsat::to_decimal(*value) : std::string();
  } catch (const std::bad_alloc&) {
    handle.text.clear();
  }
  return handle.text.c_str();
}

uint64_t saturated(Cost value) { return value >= UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(value); }

}  // namespace

extern "C" {

const char* molvane_val_obj_decimal(void* solver) {
  if (solver == nullptr) return "";
  Handle& handle = *handle_of(solver);
  return decimal_text(handle, handle.solver.objective());
}

int molvane_failed(void* solver, int32_t lit) {
  if (solver == nullptr) return 0;
  return handle_of(solver)->solver.failed(lit) ? 1 : 0;
}

uint64_t molvane_lower_bound(void* solver) {
  if (solver == nullptr) return 0;
  const std::optional<Cost> bound = handle_of(solver)->solver.lower_bound();
  return bound ? saturated(*bound) : UINT64_MAX;
}

const char* molvane_lower_bound_decimal(void* solver) {
  if (solver == nullptr) return "";
  Handle& handle = *handle_of(solver);
  return decimal_text(handle, handle.solver.lower_bound());
}

int molvane_block_model(void* solver) {
  if (solver == nullptr) return 0;
  IncrementalSolver& incremental = handle_of(solver)->solver;
  try {
    return incremental.block_last_model() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    incremental.mark_misused();  // the clause may be half added
    return 0;
  }
}

}  // extern "C"
