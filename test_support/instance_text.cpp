/*
 * Appends to a single string clause by clause, in the order the instance stores them. The format
 * decides whether a p line comes first and whether a hard clause starts with h or with the top
 * weight; soft clauses look the same in both. note_lines stands apart and turns the reader's notes
 * into comment lines.
 */
#include "test_support/instance_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace test_support {

using maxsat::Cost;
using maxsat::Format;
using maxsat::Instance;
using maxsat::kHardWeight;
using maxsat::Weight;

namespace {

// A 64-bit value has at most 20 digits, so the buffer always suffices. to_chars writes no
// terminator, which is why the append stops at the pointer it returns.
void append_number(std::string& text, std::uint64_t value) {
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// In the file's numbering, so that reading the text again numbers the variables the same way.
void append_literals(std::string& text, const Instance& instance, std::span<const int> clause) {
  for (int lit : clause) {
    // The sign is written apart because the variable is looked up by its absolute value: -3 with
    // original variable 7 becomes "-7 ".
    if (lit < 0) text += '-';
    append_number(text, static_cast<std::uint64_t>(instance.original_variable(std::abs(lit))));
    text += ' ';
  }
  text += "0\n";
}

}  // namespace

std::string instance_text(const Instance& instance) {
  std::string text;
  text.reserve(instance.literals.size() * 6 + instance.num_clauses() * 8 + 64);
  const bool modern = instance.format == Format::modern;
  // Top: above every soft weight, and above their sum when that fits, as older readers expect.
  const Weight top = static_cast<Weight>(std::min<Cost>(instance.total_soft_weight() + 1, kHardWeight));
  if (!modern) {
    text += "p wcnf ";
    append_number(text, static_cast<std::uint64_t>(instance.model_width()));
    text += ' ';
    append_number(text, instance.num_clauses());
    text += ' ';
    // Soft weights adding up to 9 give 10 here. The same number must open each hard clause below,
    // since that is how a classic reader recognises them.
    append_number(text, top);
    text += '\n';
  }
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (instance.is_hard(i)) {
      if (modern) {
        text += "h";
      } else {
        append_number(text, top);
      }
    } else {
      append_number(text, instance.weights[i]);
    }
    text += ' ';
    append_literals(text, instance, instance.clause(i));
  }
  return text;
}

std::string note_lines(const Instance& instance) {
  std::string text;
  for (const std::string& note : instance.notes) text += "c " + note + "\n";
  return text;
}

}  // namespace test_support
