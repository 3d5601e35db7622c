// The first stage's run file as a head start: its last model, checked here, becomes the first incumbent.
// The file may be missing, empty, truncated, garbled or from any program; its `o` figures are ignored.
#pragma once

#include <string>

#include "search_context.h"

namespace molvane {

// Offers the run file's last model to the incumbent; returns a one-line account of what came of it.
std::string offer_run_file_model(const std::string& path, const Instance& instance, Incumbent& incumbent);

}  // namespace molvane
