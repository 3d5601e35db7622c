// Reading MaxSAT instances: `p wcnf N M TOP`, `p wcnf N M` (all soft), `p cnf N M` (all soft, weight 1) and
// the header-less 2022 format (`h LITS 0` hard, `W LITS 0` soft). Plain, gzip or xz, recognised by content.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "instance.h"

namespace maxsat {

// What is wrong with an input, as "FILE:LINE: message" (or "FILE: message" when no line applies).
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and decompresses the file, then parses it. Throws ParseError on unreadable or malformed input.
Instance read_instance(const std::string& path);

// Parses already decompressed text; `name` is used in error messages.
Instance parse_instance(std::string_view text, const std::string& name);

// Like read_instance, for the bytes of a file already in memory (plain, gzip or xz).
Instance parse_instance_data(std::string_view bytes, const std::string& name);

}  // namespace maxsat
