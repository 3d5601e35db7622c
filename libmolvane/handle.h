// What the C interface's void* handle points to: the solver, and the texts the functions that return a
// string hand out (valid until the next call on the solver).
#pragma once

#include <string>

#include "libmolvane/incremental_solver.h"

namespace molvane::library {

struct Handle {
  IncrementalSolver solver;
  std::string text;
};

inline Handle* handle_of(void* solver) { return static_cast<Handle*>(solver); }

}  // namespace molvane::library
