// Solution-improving search [7], for instances whose soft clauses all weigh the same: one cardinality
// constraint asks for a model cheaper than the incumbent. Some instances (few soft clauses, a hard
// refutation at the end) are proved much faster this way than by cores, others not at all, so the two take
// turns: each core search gets a conflict budget, and when it runs out, this search gets twice that
// budget; then the budgets double. The cores go first because the counter profits from what they taught
// the SAT solver (measurements: bench/pipeline/report/tuning-notes.md).
//
// The constraint counts the false literals of the reformulated objective, not the violated soft clauses:
// the cores already paid for (cost_) leave only the gap to the incumbent to count, over literals that
// each stand for a violation beyond the unavoidable ones. This is core-boosted linear search [8].
#include "core_guided_search.h"

namespace molvane {

namespace {

// Inputs times bound of the counter: keeps its encoding small (an instance with thousands of soft clauses
// and an incumbent violating thousands of them is left to the cores).
constexpr std::size_t kMaxCounterArea = std::size_t{1} << 20;

}  // namespace

// What the counter counts: one literal per unit of weight above cost_ that a model pays. Each totalizer
// stands in the objective by its lowest output not yet paid for, but a model violating more of its inputs
// pays for every output up to its count, so the counter takes the outputs above that one too (the search
// only adds them to the objective once a core needs them). Empty when the reformulated objective cannot
// be counted this way: a literal weighs other than the unit weight, or the totalizers grow too large.
std::vector<int> CoreGuidedSearch::objective_violations() {
  if (!options_.reformulated_linear_search) return violations_;
  std::vector<int> violations;
  std::vector<int> lowest_output(totalizers_.size(), 0);  // of each totalizer, 0 for none
  const auto count = [&](int lit, Cost weight) {
    if (weight != *unit_weight_) return false;
    const auto sum = sums_.find(lit);
    if (sum == sums_.end()) {
      violations.push_back(-lit);
      return true;
    }
    int& lowest = lowest_output[sum->second.totalizer];
    if (lowest != 0) return false;  // two outputs of one totalizer with weight: not unit-weighted
    lowest = sum->second.k;
    return true;
  };
  for (int lit : objective_)
    if (wght_.at(lit) != 0 && !count(lit, wght_.at(lit))) return {};
  for (const auto& [lit, weight] : delayed_)
    if (!count(lit, weight)) return {};
  std::size_t area = 0;
  for (std::size_t t = 0; t < totalizers_.size(); ++t) {
    const auto size = static_cast<std::size_t>(totalizers_[t]->size());
    if (lowest_output[t] != 0) area += size * size;
  }
  if (area > kMaxCounterArea) return {};
  for (std::size_t t = 0; t < totalizers_.size(); ++t) {
    if (lowest_output[t] == 0) continue;
    Totalizer& totalizer = *totalizers_[t];
    totalizer.extend(oracle_, totalizer.size());
    for (int k = lowest_output[t]; k <= totalizer.size(); ++k) violations.push_back(totalizer.at_least(k));
  }
  return violations;
}

bool CoreGuidedSearch::linear_search_applies(std::size_t inputs) const {
  if (!unit_weight_ || !context_.incumbent.has_model()) return false;
  const int allowed = violations_allowed_below_incumbent();
  return allowed >= 0 && static_cast<std::size_t>(allowed) < inputs &&
         inputs * (static_cast<std::size_t>(allowed) + 1) <= kMaxCounterArea;
}

// How many counted literals a model cheaper than the incumbent may falsify: -1 when no model can be
// cheaper, and capped where it stops mattering (no instance has that many soft clauses).
int CoreGuidedSearch::violations_allowed_below_incumbent() const {
  const Cost paid = options_.reformulated_linear_search ? cost_ : constant_cost_;
  if (context_.incumbent.cost() <= paid) return -1;
  const Cost payable = context_.incumbent.cost() - paid;  // the incumbent pays the constant too
  const Cost violations_at_incumbent = (payable + *unit_weight_ - 1) / *unit_weight_;
  const Cost cap = Cost{INT32_MAX};
  return static_cast<int>(violations_at_incumbent > cap ? cap : violations_at_incumbent) - 1;
}

// Runs until the budget is spent (nothing returned), or the incumbent is proved optimal.
std::optional<EngineResult> CoreGuidedSearch::improve_solution() {
  if (!unit_weight_) return std::nullopt;
  std::vector<int> inputs = objective_violations();
  if (inputs != counted_) {
    counter_.reset();
    counted_ = std::move(inputs);
    if (options_.reformulated_linear_search && !counted_.empty()) ++statistics_.reformulated_counts;
  }
  while (linear_search_applies(counted_.size()) && !context_.stopping()) {
    const int allowed = violations_allowed_below_incumbent();
    if (!counter_)
      counter_ = std::make_unique<Totalizer>(oracle_, counted_, allowed + 1);
    else
      counter_->extend(oracle_, allowed + 1);
    const int at_most_allowed = -counter_->at_least(allowed + 1);
    ++statistics_.improving_solves;
    const auto start = std::chrono::steady_clock::now();
    const SatResult result = oracle_.solve(std::span<const int>(&at_most_allowed, 1), 2 * conflict_budget_);
    statistics_.improving_seconds += seconds_since(start);
    switch (result) {
      case SatResult::satisfiable:
        if (!context_.incumbent.offer(oracle_.model(instance_.num_vars)))
          return inconsistency("a model under the violation bound is no cheaper than the incumbent");
        oracle_.prefer(context_.incumbent.model());
        break;
      case SatResult::unsatisfiable:
        cost_ = context_.incumbent.cost();
        proved_optimal();
        return EngineResult::optimum_proved;
      case SatResult::unknown:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace molvane
