/*
 * Turns the variable's text into a thread cap, leaving `warning` untouched when the text is null
 * or valid.
 */
#include "exact_solver/thread_limit.h"

#include <charconv>
#include <string_view>

namespace molvane {

unsigned thread_limit_from(const char* value, std::string& warning) {
  if (value == nullptr) return 0;
  const std::string_view text = value;
  unsigned limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // The end check rejects trailing text such as "8x"; an empty string or "-1" already fails in
  // from_chars.
  if (error != std::errc{} || end != text.data() + text.size() || limit < 1 || limit > 256) {
    warning = std::string(kThreadsVariable) + "='" + std::string(text) +
              "' is not a thread count from 1 to 256; using one per core";
    return 0;
  }
  return limit;
}

}  // namespace molvane
