// Reading a program's `v` line back in the tests: strict where the solvers' own reader is lenient, so that a
// malformed line fails the test instead of being read around.
#pragma once

#include <optional>
#include <string>

#include "maxsat_core/instance.h"

namespace test_support {

// The model of one `v` line, either a 0/1 string of exactly num_vars digits or a list of literals (ended
// by the line or a 0); variables it does not name are false. Nothing when the line is malformed or names
// a variable beyond num_vars.
std::optional<maxsat::Assignment> parse_v_line(const std::string& line, int num_vars);

}  // namespace test_support
