// What the user sets for the engines: read from the environment in one place, by the program and by the
// library (each when it starts a solver), and passed down to the engines in the SearchContext.
#pragma once

#include <string>
#include <vector>

#include "exact_solver/shared_state/core_guided_options.h"
#include "maxsat_core/option_table.h"

namespace molvane {

struct EngineOptions {
  // Branch and bound's worker threads; 0: one per core, at most four. Other than 1, core-guided search may
  // run a linear search beside it.
  unsigned threads = 0;
  CoreGuidedOptions core_guided;
  // The automatic engine choice may run the MIP engine beside core-guided search.
  bool mip = true;

  bool operator==(const EngineOptions&) const = default;
};

inline constexpr const char* kThreadsVariable = "MOLVANE_THREADS";
inline constexpr const char* kCoreGuidedOffVariable = "MOLVANE_CORE_GUIDED_OFF";
inline constexpr const char* kMipOffVariable = "MOLVANE_MIP_OFF";

// The engines' environment variables as --help and the manual page describe them.
std::vector<maxsat::OptionDoc> engine_environment_docs();

// The defaults, changed by what the environment's variables set. A value that is not valid (a thread count
// out of range, an unknown technique) is left out, with a line in `warnings` saying so.
EngineOptions engine_options_from(const maxsat::Environment& environment, std::vector<std::string>& warnings);

}  // namespace molvane
