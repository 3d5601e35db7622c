// Reading back an answer another program printed (the run file the first stage leaves for the second).
// Nothing in it is trusted: callers check the model against the instance before using it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instance.h"

namespace maxsat {

// The last model in the text: `v` lines in either form (literal list or 0/1 string); consecutive `v` lines
// are joined into one model, and a later group of `v` lines replaces an earlier one. Variables it does not
// mention are false. Any other line is ignored. Returns nothing when there is no usable model (missing,
// empty or garbled file, a literal beyond num_vars, a 0/1 string of the wrong length).
std::optional<Assignment> parse_answer_model(std::string_view text, int num_vars);
std::optional<Assignment> read_answer_model(const std::string& path, int num_vars);

}  // namespace maxsat
