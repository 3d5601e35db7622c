#include "command_line.h"

#include <charconv>
#include <cmath>

namespace truvik {
namespace {

template <typename Number>
bool parse_whole(const std::string& text, Number& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

std::variant<Options, std::string> parse_command_line(const std::vector<std::string>& args) {
  if (args.size() != 3) return std::string("expected 3 arguments, got ") + std::to_string(args.size());
  Options options;
  options.instance_path = args[0];
  if (options.instance_path.empty()) return std::string("the instance path is empty");
  if (!parse_whole(args[1], options.seed)) {
    return "SEED must be a non-negative integer below 2^64, got '" + args[1] + "'";
  }
  // Only plain decimal numbers: from_chars would also take "inf" and "nan".
  const bool plain = args[2].find_first_not_of("0123456789.") == std::string::npos;
  if (!plain || !parse_whole(args[2], options.seconds) || !std::isfinite(options.seconds)) {
    return "SECONDS must be a non-negative decimal number, got '" + args[2] + "'";
  }
  if (options.seconds > kMaxSeconds) options.seconds = kMaxSeconds;
  return options;
}

}  // namespace truvik
