/*
 * Goes through the instance's clauses once, skips the hard ones and those the model satisfies, and
 * formats the rest into a buffer written out in pieces. A running count of soft clauses ties each
 * one to its entry in positions, which must therefore come from reading this same instance.
 */
#include "molvane/falsified_clauses.h"

#include <string>

#include "maxsat_core/answer_writer.h"

namespace molvane {

namespace {

// A variable past the end of the model counts as false: with a model of size 3, literal -5 holds
// and 5 does not.
bool holds(const maxsat::Instance& instance, std::size_t clause, const maxsat::Assignment& model) {
  for (int lit : instance.clause(clause)) {
    const auto var = static_cast<std::size_t>(lit < 0 ? -lit : lit);
    const bool value = var < model.size() && model[var] != 0;
    if (value == (lit > 0)) return true;
  }
  return false;
}

void append_clause_line(std::string& text, const maxsat::Instance& instance, std::size_t clause,
                        std::uint64_t position) {
  text += std::to_string(position);
  text += ' ';
  text += std::to_string(instance.weights[clause]);
  for (int lit : instance.clause(clause)) {
    text += lit < 0 ? " -" : " ";
    text += std::to_string(instance.original_variable(lit < 0 ? -lit : lit));
  }
  text += " 0\n";
}

}  // namespace

bool write_falsified_clauses(int fd, const maxsat::Instance& instance,
                             const maxsat::SoftClausePositions& positions, const maxsat::Assignment& model) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string text;
  std::size_t soft = 0;  // soft clauses seen so far
  for (std::size_t clause = 0; clause < instance.num_clauses(); ++clause) {
    if (instance.is_hard(clause)) continue;
    // Counted before the model is checked, since a satisfied soft clause takes up an entry in
    // positions too.
    const std::size_t k = soft++;
    if (holds(instance, clause, model)) continue;
    append_clause_line(text, instance, clause, k < positions.size() ? positions[k] : 0);
    if (text.size() >= kPiece) {
      if (!maxsat::write_fully(fd, text)) return false;
      text.clear();
    }
  }
  return maxsat::write_fully(fd, text);
}

}  // namespace molvane
