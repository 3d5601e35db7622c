/*
 * Finds further models in order of cost by searching again from the start, each time with one more
 * hard clause that rules out the last proven model. A call to next builds a fresh round from a
 * copy of the instance and the clauses gathered so far, runs it through search, and extends the
 * list only when an optimum was proven.
 */
#include "molvane/next_models.h"

#include <memory>
#include <utility>

#include "exact_solver/shared_state/answer_status.h"

namespace molvane {

// A search of the instance with the models found so far excluded.
struct NextModels::Round {
  Round(const Instance& original, const std::vector<std::vector<int>>& excluded,
        const std::atomic<bool>& stop_requested)
      : instance(with_clauses(original, excluded)),
        incumbent(instance, [&stop_requested] { return stop_requested.load(std::memory_order_relaxed); }),
        context(instance, incumbent, stop_requested) {}

  static Instance with_clauses(Instance instance, const std::vector<std::vector<int>>& clauses) {
    for (const std::vector<int>& clause : clauses) instance.add_clause(clause, maxsat::kHardWeight);
    return instance;
  }

  // The order matters: the incumbent is built from the instance and the context from both, so
  // moving one up would use a member not yet constructed.
  Instance instance;
  Incumbent incumbent;
  SearchContext context;
};

namespace {

// The hard clause every assignment but `model` satisfies (empty when the instance has no variables).
std::vector<int> clause_excluding(const Assignment& model, int num_vars) {
  // With two variables, 1 true and 2 false, the clause is (-1 2), which only that assignment
  // falsifies.
  std::vector<int> clause;
  clause.reserve(static_cast<std::size_t>(num_vars));
  for (int var = 1; var <= num_vars; ++var) {
    const bool value = static_cast<std::size_t>(var) < model.size() && model[var] != 0;
    clause.push_back(value ? -var : var);
  }
  return clause;
}

}  // namespace

NextModels::NextModels(const Instance& instance, const Assignment& first, Engine engine,
                       const EngineOptions& options, const std::atomic<bool>& stop_requested)
    : instance_(instance), engine_(std::move(engine)), options_(options), stop_requested_(stop_requested) {
  excluded_.push_back(clause_excluding(first, instance.num_vars));
}

NextModels::~NextModels() = default;  // the stopped rounds are left to the end of the program, as above

bool NextModels::next(Assignment& model, Cost& cost, std::string& why_not) {
  if (stop_requested_.load(std::memory_order_relaxed)) {
    why_not = "stopped before the next model was searched";
    return false;
  }
  auto round = std::make_unique<Round>(instance_, excluded_, stop_requested_);
  const bool proven = search(*round, why_not);
  if (proven) {
    model = round->incumbent.model();
    cost = round->incumbent.cost();
    excluded_.push_back(clause_excluding(model, instance_.num_vars));
  }
  // After a stop request the round is released rather than destroyed, since work still running may
  // use it. Otherwise it is freed on return, so the model has to be copied out above.
  if (stop_requested_.load(std::memory_order_relaxed)) stopped_rounds_.push_back(round.release());
  return proven;
}

bool NextModels::search(Round& round, std::string& why_not) {
  SearchContext& context = round.context;
  context.options = options_;
  EngineResult result = EngineResult::gave_up;
  try {
    result = settle_and_search(context, &round.instance, engine_);
  } catch (const std::exception& error) {
    why_not = std::string("search stopped: ") + error.what();
    return false;
  }
  std::string problem;
  const maxsat::Status status = answer_status(result, context, problem);
  // A model without proof does not count: a cheaper one may remain, and returning it could break
  // the order of cost.
  if (status == maxsat::Status::optimum) return true;
  if (status == maxsat::Status::unsatisfiable)
    why_not = "no further model";
  else if (!problem.empty())
    why_not = "internal inconsistency: " + problem;
  else
    why_not = "stopped before the next model was proven";
  return false;
}

}  // namespace molvane
