// What the program may claim once the search has ended: an optimum only when the lower bound meets the cost
// of a checked model (however the engine ended, a stop request included), unsatisfiability only without
// one. An engine claim that these checks contradict is reported as unknown, with the reason.
#pragma once

#include <string>

#include "exact_solver/shared_state/search_context.h"
#include "maxsat_core/answer_writer.h"

namespace molvane {

// `problem` is set when the engine's claim was contradicted (or it reported an internal failure).
maxsat::Status answer_status(EngineResult result, const SearchContext& context, std::string& problem);

}  // namespace molvane
