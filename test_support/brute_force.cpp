/*
 * Judges assignments clause by clause and searches small instances exhaustively. The three
 * searches share one loop: start with all variables false, judge with check_model(), and step with
 * next_assignment() until it wraps around. A full search thus makes 2^num_vars passes over the
 * clauses.
 */
#include "test_support/brute_force.h"

#include <cstdlib>

namespace test_support {
namespace {

// Literal 3 is true when model[3] is nonzero, literal -3 when it is zero; entry 0 of a model is
// unused.
bool literal_true(int lit, const maxsat::Assignment& model) {
  const bool value = model[static_cast<std::size_t>(std::abs(lit))] != 0;
  return lit > 0 ? value : !value;
}

// Walks all assignments of num_vars variables in binary order.
bool next_assignment(maxsat::Assignment& model) {
  // A flip to 1 ends the step, a flip to 0 carries into the next variable. Two variables go 00,
  // 10, 01, 11, then back to 00 with false.
  for (std::size_t var = 1; var < model.size(); ++var) {
    model[var] ^= 1;
    if (model[var]) return true;
  }
  return false;
}

maxsat::Assignment all_false(const maxsat::Instance& instance) {
  return maxsat::Assignment(static_cast<std::size_t>(instance.num_vars) + 1, 0);
}

}  // namespace

Check check_model(const maxsat::Instance& instance, const maxsat::Assignment& model) {
  Check check;
  // Rejected before literal_true() could index past the end.
  if (model.size() != static_cast<std::size_t>(instance.num_vars) + 1) return {false, 0};
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    bool satisfied = false;
    for (int lit : instance.clause(i)) satisfied = satisfied || literal_true(lit, model);
    if (satisfied) continue;
    if (instance.is_hard(i))
      check.hard_satisfied = false;
    else
      check.cost += instance.weights[i];
  }
  return check;
}

std::optional<BruteForce> brute_force(const maxsat::Instance& instance) {
  std::optional<BruteForce> best;
  maxsat::Assignment model = all_false(instance);
  do {
    const Check check = check_model(instance, model);
    // The strict comparison keeps the first of several models of equal cost.
    if (check.hard_satisfied && (!best || check.cost < best->optimum)) best = BruteForce{check.cost, model};
  } while (next_assignment(model));
  return best;
}

std::optional<maxsat::Assignment> worse_model(const maxsat::Instance& instance, maxsat::Cost optimum) {
  maxsat::Assignment model = all_false(instance);
  do {
    const Check check = check_model(instance, model);
    if (check.hard_satisfied && check.cost > optimum) return model;
  } while (next_assignment(model));
  return std::nullopt;
}

std::optional<maxsat::Assignment> invalid_model(const maxsat::Instance& instance) {
  maxsat::Assignment model = all_false(instance);
  do {
    if (!check_model(instance, model).hard_satisfied) return model;
  } while (next_assignment(model));
  return std::nullopt;
}

}  // namespace test_support
