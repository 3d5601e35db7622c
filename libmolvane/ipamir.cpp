// The C functions of molvane/ipamir.h over IncrementalSolver. No exception crosses into the caller's C
// code: an allocation that fails leaves the call without effect, reported as a misuse would be.
#include "molvane/ipamir.h"

#include <new>

#include "libmolvane/handle.h"

namespace {

using molvane::library::Handle;
using molvane::library::handle_of;
using molvane::library::IncrementalSolver;

// Runs a call that adds to the problem; a failed allocation leaves it out and spoils later solves.
template <typename Call>
void add_to(void* solver, Call call) {
  if (solver == nullptr) return;
  IncrementalSolver& incremental = handle_of(solver)->solver;
  try {
    call(incremental);
  } catch (const std::bad_alloc&) {
    incremental.mark_misused();
  }
}

}  // namespace

extern "C" {

const char* ipamir_signature(void) { return "molvane " MOLVANE_VERSION; }

void* ipamir_init(void) { return new (std::nothrow) Handle; }

void ipamir_release(void* solver) { delete handle_of(solver); }

void ipamir_add_hard(void* solver, int32_t lit_or_zero) {
  add_to(solver, [=](IncrementalSolver& incremental) { incremental.add_hard(lit_or_zero); });
}

void ipamir_add_soft_lit(void* solver, int32_t lit, uint64_t weight) {
  add_to(solver, [=](IncrementalSolver& incremental) { incremental.add_soft_literal(lit, weight); });
}

void ipamir_assume(void* solver, int32_t lit) {
  add_to(solver, [=](IncrementalSolver& incremental) { incremental.assume(lit); });
}

int ipamir_solve(void* solver) {
  if (solver == nullptr) return static_cast<int>(molvane::library::SolveCode::unsupported);
  return static_cast<int>(handle_of(solver)->solver.solve());
}

uint64_t ipamir_val_obj(void* solver) {
  if (solver == nullptr) return UINT64_MAX;
  const std::optional<maxsat::Cost> cost = handle_of(solver)->solver.objective();
  if (!cost || *cost >= UINT64_MAX) return UINT64_MAX;
  return static_cast<uint64_t>(*cost);
}

int32_t ipamir_val_lit(void* solver, int32_t lit) {
  if (solver == nullptr) return 0;
  return handle_of(solver)->solver.value(lit);
}

void ipamir_set_terminate(void* solver, void* state, int (*terminate)(void* state)) {
  if (solver == nullptr) return;
  if (terminate == nullptr) {
    handle_of(solver)->solver.set_terminate({});
    return;
  }
  handle_of(solver)->solver.set_terminate([state, terminate] { return terminate(state) != 0; });
}

}  // extern "C"
