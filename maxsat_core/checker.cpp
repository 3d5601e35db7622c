#include "maxsat_core/checker.h"

#include <cstdlib>

#include "maxsat_core/stop_poll.h"

namespace maxsat {
namespace {

bool satisfied(std::span<const int> clause, const Assignment& model) {
  for (int lit : clause) {
    const bool value = model[static_cast<std::size_t>(std::abs(lit))] != 0;
    if (value == (lit > 0)) return true;
  }
  return false;
}

}  // namespace

Evaluation evaluate(const Instance& instance, const Assignment& model) {
  return *evaluate(instance, model, {});
}

std::optional<Evaluation> evaluate(const Instance& instance, const Assignment& model,
                                   const std::function<bool()>& should_stop) {
  Evaluation result;
  const std::size_t n = instance.num_clauses();
  if (model.size() < static_cast<std::size_t>(instance.num_vars) + 1) {
    // Not a model of this instance at all: nothing holds.
    for (std::size_t i = 0; i < n; ++i) {
      if (instance.is_hard(i) && !result.violated_hard) result.violated_hard = i;
    }
    result.cost = instance.total_soft_weight();
    return result;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Not before the first piece: a small instance is always checked in full, even once a stop is asked.
    if (i % poll_interval::kClauseRead == 0 && i != 0 && should_stop && should_stop()) return std::nullopt;
    if (satisfied(instance.clause(i), model)) continue;
    if (instance.is_hard(i)) {
      if (!result.violated_hard) result.violated_hard = i;
    } else {
      result.cost += instance.weights[i];
    }
  }
  result.hard_satisfied = !result.violated_hard.has_value();
  return result;
}

}  // namespace maxsat
