// Writing an instance back out as text, in the format it was read from (classic `p wcnf` with a top weight,
// or the 2022 format). Reading the text again gives the same instance.
#pragma once

#include <string>

#include "instance.h"

namespace maxsat {

std::string instance_text(const Instance& instance);

}  // namespace maxsat
