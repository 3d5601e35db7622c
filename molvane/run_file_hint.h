// The first stage's run file as a head start: its last model, checked here, becomes the first incumbent.
// The file may be missing, empty, truncated, garbled or from any program; its `o` figures are ignored.
#pragma once

#include <string>
#include <vector>

#include "exact_solver/shared_state/search_context.h"
#include "maxsat_core/reader.h"

namespace molvane {

// Offers the run file's last model to the incumbent; returns an account of what came of it, one line each
// (without the "c "). A file that cannot be read, or a stop request while reading it, leaves no model.
// `should_stop` is asked while reading; the model's check is the incumbent's, which asks its own.
std::vector<std::string> offer_run_file_model(const std::string& path, const Instance& instance,
                                              Incumbent& incumbent,
                                              const maxsat::StopCheck& should_stop = {});

}  // namespace molvane
