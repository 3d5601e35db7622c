#include "exact_solver/clique/clique_shape.h"

#include <cstdlib>
#include <span>

namespace molvane {

namespace {

// First pass: every soft clause must be a unit, and no variable may have soft units of both signs.
bool read_soft_units(const maxsat::Instance& instance, CliqueShape& shape) {
  for (std::size_t c = 0; c < instance.num_clauses(); ++c) {
    if (instance.is_hard(c)) continue;
    const std::span<const int> clause = instance.clause(c);
    if (clause.size() != 1) return false;
    const int lit = clause[0];
    int& chosen = shape.chosen_literal[static_cast<std::size_t>(std::abs(lit))];
    if (chosen != 0 && chosen != lit) return false;
    chosen = lit;
    shape.weight[static_cast<std::size_t>(std::abs(lit))] += instance.weights[c];
  }
  return true;
}

// Second pass: every hard clause negates the chosen literals of one or two vertices.
bool read_hard_clauses(const maxsat::Instance& instance, CliqueShape& shape) {
  const auto negates_chosen = [&shape](int lit) {
    return shape.chosen_literal[static_cast<std::size_t>(std::abs(lit))] == -lit;
  };
  for (std::size_t c = 0; c < instance.num_clauses(); ++c) {
    if (!instance.is_hard(c)) continue;
    const std::span<const int> clause = instance.clause(c);
    if (clause.empty() || clause.size() > 2) return false;
    for (int lit : clause)
      if (!negates_chosen(lit)) return false;
    if (clause.size() == 1)
      shape.fixed_out[static_cast<std::size_t>(std::abs(clause[0]))] = 1;
    else
      shape.conflicts.emplace_back(std::abs(clause[0]), std::abs(clause[1]));
  }
  return true;
}

}  // namespace

maxsat::Assignment CliqueShape::model(const std::vector<char>& in) const {
  maxsat::Assignment values(static_cast<std::size_t>(vertices) + 1, 0);
  for (int v = 1; v <= vertices; ++v) {
    const auto i = static_cast<std::size_t>(v);
    values[i] = chosen_literal[i] != 0 && (chosen_literal[i] > 0) == (in[i] != 0);
  }
  return values;
}

std::optional<CliqueShape> clique_shape_of(const maxsat::Instance& instance) {
  CliqueShape shape;
  shape.vertices = instance.num_vars;
  const auto size = static_cast<std::size_t>(instance.num_vars) + 1;
  shape.chosen_literal.assign(size, 0);
  shape.weight.assign(size, 0);
  shape.fixed_out.assign(size, 0);
  if (!read_soft_units(instance, shape)) return std::nullopt;
  // A variable without a soft unit may occur in no clause at all: a vertex that is never worth choosing.
  // Should it occur in a hard clause, that clause does not negate a chosen literal and is refused below.
  for (std::size_t v = 1; v < size; ++v)
    if (shape.chosen_literal[v] == 0) shape.fixed_out[v] = 1;
  if (!read_hard_clauses(instance, shape)) return std::nullopt;
  return shape;
}

}  // namespace molvane
