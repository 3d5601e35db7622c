// Intrinsic at-most-one constraints [5]: objective literals that the hard clauses forbid pairwise (a hard
// clause "not l or not m") can hold at most one at a time, so of k such literals at least k - 1 are false
// in every model. The whole group is paid for at once (k - 1 times its lightest weight) and replaced in the
// objective by one literal "one of them holds", where core-guided search would need a core per pair and a
// totalizer over each. Groups are grown greedily from the pairwise conflicts, heaviest literals first.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

// Detection stays cheap: the pairs are read from the binary hard clauses alone, and instances with very
// many objective literals (where each group would be found among millions) are left alone.
constexpr std::size_t kMaxObjectiveLiterals = 1 << 16;
constexpr std::size_t kMaxConflictPairs = 1 << 22;
constexpr int kMaxRounds = 64;

using Neighbours = std::unordered_map<int, std::vector<int>>;

// For each objective literal, the objective literals it cannot hold together with, sorted.
Neighbours conflicting_pairs(const Instance& instance, const LiteralWeights& weights) {
  Neighbours neighbours;
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < instance.num_clauses() && pairs < kMaxConflictPairs; ++i) {
    if (!instance.is_hard(i) || instance.clause(i).size() != 2) continue;
    const int l = -instance.clause(i)[0], m = -instance.clause(i)[1];
    if (l == m || weights.at(l) == 0 || weights.at(m) == 0) continue;
    neighbours[l].push_back(m);
    neighbours[m].push_back(l);
    ++pairs;
  }
  for (auto& [lit, list] : neighbours) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return neighbours;
}

bool adjacent(const Neighbours& neighbours, int l, int m) {
  const auto found = neighbours.find(l);
  return found != neighbours.end() && std::binary_search(found->second.begin(), found->second.end(), m);
}

}  // namespace

// With weights, a group leaves its heavier members a remainder, and the remainders form new groups: rounds
// go on while they find any.
void CoreGuidedSearch::replace_at_most_ones() {
  if (at_most_ones_sought_ || !options_.at_most_ones || objective_.literals.size() > kMaxObjectiveLiterals)
    return;
  at_most_ones_sought_ = true;
  for (int round = 0; round < kMaxRounds && !context_.stopping(); ++round)
    if (!find_at_most_ones()) break;
  report_lower_bound();
}

// One round over the pairwise conflicts: false when no group was found.
bool CoreGuidedSearch::find_at_most_ones() {
  const Neighbours neighbours = conflicting_pairs(instance_, objective_.weights);
  if (neighbours.empty()) return false;
  bool found = false;
  std::vector<int> order;
  for (int lit : objective_.literals)
    if (neighbours.contains(lit)) order.push_back(lit);
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return objective_.weights.at(a) > objective_.weights.at(b); });
  std::vector<std::uint8_t> grouped(order.size() == 0 ? 0
                                                      : 2 * static_cast<std::size_t>(oracle_.max_var()) + 2);
  std::vector<int> group;
  for (int seed : order) {
    if (grouped[literal_index(seed)]) continue;
    group.assign(1, seed);
    for (int candidate : neighbours.at(seed)) {
      if (grouped[literal_index(candidate)]) continue;
      const bool fits = std::all_of(group.begin(), group.end(),
                                    [&](int member) { return adjacent(neighbours, member, candidate); });
      if (fits) group.push_back(candidate);
    }
    if (group.size() < 2) continue;
    for (int member : group) grouped[literal_index(member)] = 1;
    pay_at_most_one(group);
    found = true;
  }
  return found;
}

// Of the group's literals at most one holds: k - 1 of them are false in any model. Each gives up the
// lightest weight, paid k - 1 times, and a new literal "one of them holds" costs it once more when false.
void CoreGuidedSearch::pay_at_most_one(const std::vector<int>& group) {
  ++statistics_.at_most_ones;
  Cost weight = objective_.weights.at(group[0]);
  for (int lit : group) weight = std::min(weight, objective_.weights.at(lit));
  cost_ += weight * static_cast<Cost>(group.size() - 1);
  std::vector<int> one_holds;
  for (int lit : group) {
    objective_.weights.subtract(lit, weight);
    one_holds.push_back(lit);
  }
  const int any = oracle_.new_var();
  one_holds.push_back(-any);
  oracle_.add_clause(one_holds);
  add_objective_term(any, weight);
}

}  // namespace molvane
