#include "maxsat_core/answer_reader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace maxsat {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// The text after "v" when `line` is a v line.
std::optional<std::string_view> v_line_body(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] != 'v') return std::nullopt;
  if (i + 1 < line.size() && !is_blank(line[i + 1])) return std::nullopt;
  return line.substr(i + 1);
}

bool is_bit_string(std::string_view token) {
  return std::all_of(token.begin(), token.end(), [](char c) { return c == '0' || c == '1'; });
}

// One 0/1 string, possibly cut into one piece per v line.
std::optional<Assignment> as_bit_string(const std::vector<std::vector<std::string_view>>& lines,
                                        int num_vars) {
  std::string bits;
  for (const auto& tokens : lines) {
    if (tokens.size() != 1 || !is_bit_string(tokens[0])) return std::nullopt;
    bits += tokens[0];
  }
  if (bits.size() != static_cast<std::size_t>(num_vars)) return std::nullopt;
  Assignment model(bits.size() + 1, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) model[i + 1] = bits[i] == '1';
  return model;
}

// Literals; a 0 may close a line.
std::optional<Assignment> as_literals(const std::vector<std::vector<std::string_view>>& lines, int num_vars) {
  Assignment model(static_cast<std::size_t>(num_vars) + 1, 0);
  std::vector<char> seen(model.size(), 0);
  for (const auto& tokens : lines) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      std::string_view token = tokens[i];
      const bool negative = token.starts_with('-');
      if (negative) token.remove_prefix(1);
      if (token.empty() || token.size() > 10 ||
          !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
      }
      const long long var = std::stoll(std::string(token));
      if (var == 0) {
        if (negative || i + 1 != tokens.size()) return std::nullopt;
        continue;
      }
      if (var > num_vars) return std::nullopt;
      const auto v = static_cast<std::size_t>(var);
      const std::uint8_t value = negative ? 0 : 1;
      if (seen[v] && model[v] != value) return std::nullopt;  // both v and -v
      seen[v] = 1;
      model[v] = value;
    }
  }
  return model;
}

}  // namespace

std::optional<Assignment> parse_answer_model(std::string_view text, int num_vars) {
  if (num_vars < 0) return std::nullopt;
  std::vector<std::string_view> group, last_group;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (const auto body = v_line_body(line)) {
      group.push_back(*body);
    } else if (!group.empty()) {
      last_group = std::move(group);
      group.clear();
    }
  }
  if (!group.empty()) last_group = std::move(group);
  if (last_group.empty()) return std::nullopt;

  std::vector<std::vector<std::string_view>> lines;
  for (std::string_view body : last_group) lines.push_back(tokens_of(body));
  if (auto model = as_bit_string(lines, num_vars)) return model;
  return as_literals(lines, num_vars);
}

std::optional<Assignment> read_answer_model(const std::string& path, int num_vars) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return parse_answer_model(text, num_vars);
}

}  // namespace maxsat
