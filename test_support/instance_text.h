// Writing an instance back out as text, in the format it was read from (classic `p wcnf` with a top weight,
// or the 2022 format). Reading the text again gives the same instance. Test-only: the programs never write
// instances.
#pragma once

#include <string>

#include "maxsat_core/instance.h"

namespace test_support {

std::string instance_text(const maxsat::Instance& instance);

// "c NOTE\n" for each of the reader's notes.
std::string note_lines(const maxsat::Instance& instance);

}  // namespace test_support
