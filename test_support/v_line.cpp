/*
 * Turns one line into an assignment indexed by variable number, with slot 0 unused. The 0/1 form
 * is tried first, and anything that does not fit it is read as a list of literals.
 */
#include "test_support/v_line.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace test_support {

std::optional<maxsat::Assignment> parse_v_line(const std::string& line, int num_vars) {
  if (line.rfind("v ", 0) != 0 && line != "v") return std::nullopt;
  maxsat::Assignment model(static_cast<std::size_t>(num_vars) + 1, 0);
  // The guard is for a bare "v", where substr(2) would start past the end and throw.
  const std::string body = line.size() > 2 ? line.substr(2) : "";
  // The length settles the form: "101" with three variables sets 1 and 3, but with five it is the
  // literal 101 and is refused as out of range.
  const bool bits = !body.empty() && body.find_first_not_of("01") == std::string::npos &&
                    body.size() == static_cast<std::size_t>(num_vars);
  if (bits) {
    for (int var = 1; var <= num_vars; ++var) model[var] = body[var - 1] == '1';
    return model;
  }
  // In place: a literal list of a million variables is read in linear time.
  const char* next = body.data();
  const char* const end = body.data() + body.size();
  while (next != end) {
    while (next != end && *next == ' ') ++next;
    if (next == end) break;
    int lit = 0;
    const auto [after, error] = std::from_chars(next, end, lit);
    // Covers text that is not a number as well as one too large for int.
    if (error != std::errc()) return std::nullopt;
    next = after;
    if (lit == 0) break;
    if (std::abs(lit) > num_vars) return std::nullopt;
    model[static_cast<std::size_t>(std::abs(lit))] = lit > 0;
  }
  return model;
}

}  // namespace test_support
