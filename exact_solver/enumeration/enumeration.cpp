#include "exact_solver/enumeration/enumeration.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/stop_poll.h"

namespace molvane {

namespace {

constexpr int kMaxVariables = 30;
// Beyond this many literals even merging the copies of clauses costs more than an engine would.
constexpr std::size_t kMaxLiterals = std::size_t{1} << 22;

// The instance's clauses with copies merged: on few variables there are few distinct clauses, however
// many the file lists, and each step visits every clause of the flipped variable.
struct MergedClauses {
  std::vector<std::vector<int>> lits;  // in normal form
  std::vector<Cost> weight;            // summed over the copies (soft only)
  std::vector<char> hard;

  std::size_t size() const { return lits.size(); }
};

MergedClauses merged_clauses(const Instance& instance) {
  std::vector<std::pair<std::vector<int>, std::size_t>> sorted;
  sorted.reserve(instance.num_clauses());
  for (std::size_t c = 0; c < instance.num_clauses(); ++c) {
    const std::span<const int> clause = instance.clause(c);
    sorted.emplace_back(std::vector<int>(clause.begin(), clause.end()), c);  // in normal form: comparable
  }
  std::sort(sorted.begin(), sorted.end());
  MergedClauses merged;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::size_t c = sorted[i].second;
    if (i == 0 || sorted[i].first != sorted[i - 1].first) {
      merged.lits.push_back(sorted[i].first);
      merged.weight.push_back(0);
      merged.hard.push_back(0);
    }
    if (instance.is_hard(c))
      merged.hard.back() = 1;
    else
      merged.weight.back() += instance.weights[c];
  }
  return merged;
}

// Occurrences (either sign) of each variable.
std::vector<std::uint64_t> occurrences(const MergedClauses& clauses, int num_vars) {
  std::vector<std::uint64_t> count(static_cast<std::size_t>(num_vars) + 1, 0);
  for (const std::vector<int>& lits : clauses.lits)
    for (int lit : lits) ++count[static_cast<std::size_t>(std::abs(lit))];
  return count;
}

// The variables in flipping order: the one flipped most often (every other step) first, so the rarest
// variables take the most frequent flips.
std::vector<int> flip_order(const std::vector<std::uint64_t>& count) {
  std::vector<int> order(count.size() - 1);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] < count[b]; });
  return order;
}

// Clauses with a count of true literals under the current assignment; the cost of the false soft clauses
// and the number of false hard clauses follow every flip.
class GrayWalk {
 public:
  GrayWalk(const MergedClauses& clauses, int num_vars) : clauses_(clauses) {
    const auto n = static_cast<std::size_t>(num_vars);
    positive_.resize(n + 1);
    negative_.resize(n + 1);
    true_count_.assign(clauses.size(), 0);
    for (std::size_t c = 0; c < clauses.size(); ++c) {
      for (int lit : clauses.lits[c]) {
        // Every variable starts false: negative literals are true.
        (lit > 0 ? positive_ : negative_)[static_cast<std::size_t>(std::abs(lit))].push_back(c);
        true_count_[c] += lit < 0;
      }
      if (true_count_[c] == 0) falsify(c);
    }
  }

  void flip(int var, bool now_true) {
    for (std::size_t c : (now_true ? positive_ : negative_)[static_cast<std::size_t>(var)])
      if (true_count_[c]++ == 0) satisfy(c);
    for (std::size_t c : (now_true ? negative_ : positive_)[static_cast<std::size_t>(var)]) {
      assert(true_count_[c] > 0);  // the literal losing its truth was counted
      if (--true_count_[c] == 0) falsify(c);
    }
  }

  bool feasible() const { return false_hard_ == 0; }
  Cost cost() const { return cost_; }

 private:
  // A clause becomes true only after it was false, its weight counted in.
  void satisfy(std::size_t c) {
    if (clauses_.hard[c]) {
      assert(false_hard_ > 0);
      --false_hard_;
    } else {
      assert(cost_ >= clauses_.weight[c]);
      cost_ -= clauses_.weight[c];
    }
  }
  void falsify(std::size_t c) {
    if (clauses_.hard[c])
      ++false_hard_;
    else
      cost_ += clauses_.weight[c];
  }

  const MergedClauses& clauses_;
  std::vector<std::vector<std::size_t>> positive_, negative_;  // clauses of each variable, by sign
  std::vector<std::uint32_t> true_count_;
  std::size_t false_hard_ = 0;
  Cost cost_ = 0;
};

// What an enumeration visits, worked out once: the merged clauses, the flipping order, and the clause
// visits it takes (position i of the order flips once every 2^(i+1) steps).
struct Plan {
  MergedClauses clauses;
  std::vector<int> order;
  std::uint64_t visits = 0;
};

Plan plan_for(const Instance& instance) {
  Plan plan{merged_clauses(instance), {}, instance.literals.size()};
  const std::vector<std::uint64_t> count = occurrences(plan.clauses, instance.num_vars);
  plan.order = flip_order(count);
  const std::uint64_t steps = std::uint64_t{1} << instance.num_vars;
  for (std::size_t i = 0; i < plan.order.size(); ++i)
    plan.visits += (steps >> (i + 1)) * count[plan.order[i]];
  return plan;
}

EngineResult enumerate(SearchContext& context, const Plan& plan) {
  const Instance& instance = context.instance;
  const std::vector<int>& order = plan.order;
  GrayWalk walk(plan.clauses, instance.num_vars);
  std::uint64_t code = 0;  // bit i: the value of order[i]
  std::optional<std::uint64_t> best;
  Cost best_cost = 0;
  const std::uint64_t steps = std::uint64_t{1} << instance.num_vars;
  maxsat::StopPoll stop_poll(maxsat::poll_interval::kSearchStep, [&context] { return context.stopping(); });
  for (std::uint64_t step = 1;; ++step) {
    if (walk.feasible() && (!best || walk.cost() < best_cost)) {
      best = code;
      best_cost = walk.cost();
    }
    if (step == steps) break;
    if (stop_poll()) return EngineResult::interrupted;
    const int position = __builtin_ctzll(step);
    code ^= std::uint64_t{1} << position;
    assert(code == (step ^ (step >> 1)));  // the Gray code of the step: every assignment once
    walk.flip(order[static_cast<std::size_t>(position)], (code >> position) & 1);
  }
  if (!best) return EngineResult::hard_unsatisfiable;
  Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 0);
  for (std::size_t i = 0; i < order.size(); ++i) model[static_cast<std::size_t>(order[i])] = (*best >> i) & 1;
  context.incumbent.offer(model);
  if (context.incumbent.check_cut_short()) return EngineResult::interrupted;
  if (!context.incumbent.has_model() || context.incumbent.cost() != best_cost) {
    context.failure = "enumeration: the best assignment's cost disagrees with the checker";
    return EngineResult::gave_up;
  }
  context.bounds.raise_lower_bound(best_cost);
  return EngineResult::optimum_proved;
}

}  // namespace

std::optional<EngineResult> solve_by_enumeration_within(SearchContext& context, std::uint64_t budget) {
  const Instance& instance = context.instance;
  if (instance.num_vars > kMaxVariables || instance.literals.size() > kMaxLiterals) return std::nullopt;
  const Plan plan = plan_for(instance);
  if (plan.visits > budget) return std::nullopt;
  return enumerate(context, plan);
}

EngineResult solve_by_enumeration(SearchContext& context) {
  if (context.instance.num_vars > kMaxVariables) return EngineResult::gave_up;
  return enumerate(context, plan_for(context.instance));
}

}  // namespace molvane
