#include "maxsat_core/option_table.h"

#include <algorithm>

namespace maxsat {

namespace {

constexpr std::size_t kDocColumn = 24;    // where the entries' descriptions start
constexpr std::size_t kLineWidth = 104;   // where they are wrapped
constexpr std::size_t kChoiceIndent = 2;  // choices stand this much further in than the description

// Appends `text` wrapped into lines that start at `column` (the first one after `first`, which is padded
// to it or, when longer, stands on a line of its own).
void put_wrapped(std::string& out, std::string first, std::string_view text, std::size_t column) {
  if (text.empty()) {
    out += first + "\n";
    return;
  }
  const std::string indent(column, ' ');
  if (first.size() + 2 > column) {
    out += first + "\n";
    first = indent;
  }
  first.resize(column, ' ');
  std::string line = first;
  bool line_has_words = false;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (line_has_words && line.size() + 1 + word.size() > kLineWidth) {
      out += line + "\n";
      line = indent;
      line_has_words = false;
    }
    if (line_has_words) line += ' ';
    line += word;
    line_has_words = true;
    start = end + 1;
  }
  out += line + "\n";
}

std::string joined_names(std::span<const OptionChoice> choices) {
  std::string names;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) names += i + 1 == choices.size() ? " or " : ", ";
    names += choices[i].name;
  }
  return names;
}

bool choices_have_docs(std::span<const OptionChoice> choices) {
  return std::any_of(choices.begin(), choices.end(), [](const OptionChoice& c) { return !c.doc.empty(); });
}

// What the value may be and what holds without it, after the description.
void put_values(std::string& out, const OptionDoc& option) {
  if (option.argument.empty()) return;
  const std::string defaulted =
      option.default_value.empty() ? "" : " (default: " + std::string(option.default_value) + ")";
  const std::string head = std::string(option.argument) + ": ";
  if (option.choices.empty() || !choices_have_docs(option.choices)) {
    const std::string values =
        option.choices.empty() ? std::string(option.range) : joined_names(option.choices);
    put_wrapped(out, "",
                head + (option.list_of_choices ? "a comma-separated list of " : "") + values + defaulted,
                kDocColumn);
    return;
  }
  put_wrapped(
      out, "",
      head + (option.list_of_choices ? "a comma-separated list of these" : "one of these") + defaulted,
      kDocColumn);
  std::size_t widest = 0;
  for (const OptionChoice& choice : option.choices) widest = std::max(widest, choice.name.size());
  const std::size_t choice_column = kDocColumn + kChoiceIndent;
  for (const OptionChoice& choice : option.choices)
    put_wrapped(out, std::string(choice_column, ' ') + std::string(choice.name), choice.doc,
                choice_column + widest + 2);
}

}  // namespace

std::string option_synopsis(const OptionDoc& option) {
  if (option.argument.empty()) return std::string(option.name);
  return std::string(option.name) + "=" + std::string(option.argument);
}

std::string help_entries(std::span<const OptionDoc> table) {
  std::string out;
  for (const OptionDoc& option : table) {
    put_wrapped(out, "  " + option_synopsis(option), option.doc, kDocColumn);
    put_values(out, option);
  }
  return out;
}

}  // namespace maxsat
