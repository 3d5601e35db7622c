#include "exact_solver/pre_search/settled_components.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/stop_poll.h"

namespace molvane {

namespace {

using maxsat::Assignment;
using maxsat::Cost;
using maxsat::Instance;

// A pass over millions of clauses or variables asks this often whether to stop: milliseconds apart.

// What the passes learn per variable.
enum VariableFlag : std::uint8_t {
  kHardUnit = 1,       // a hard unit clause is on it
  kBroken = 2,         // some clause of it costs the known model more than the free bound allows
  kUnsettledRoot = 4,  // the representative of a component the known model does not solve
  kInUnsettled = 8,    // in such a component: kept for the engines
};

int variable(int lit) { return std::abs(lit); }

// Union-find over the variables: union by rank, path halving.
class Partition {
 public:
  bool init(std::size_t vars, const std::function<bool()>& stopping) {
    if (!maxsat::assign_in_pieces(rank_, vars + 1, std::uint8_t{0}, stopping)) return false;
    parent_.reserve(vars + 1);
    maxsat::StopPoll stop_poll(maxsat::poll_interval::kVariableRead, std::cref(stopping));
    for (std::size_t v = 0; v <= vars; ++v) {
      if (stop_poll()) return false;
      parent_.push_back(static_cast<int>(v));
    }
    return true;
  }
  int find(int v) {
    while (parent_[v] != v) {
      parent_[v] = parent_[parent_[v]];
      v = parent_[v];
    }
    return v;
  }
  void unite(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    if (rank_[a] < rank_[b]) std::swap(a, b);
    parent_[b] = a;
    if (rank_[a] == rank_[b]) ++rank_[a];
  }
  // The parent array, for reuse once the components are known.
  std::vector<int> release() {
    rank_ = {};
    return std::move(parent_);
  }

 private:
  std::vector<int> parent_;
  std::vector<std::uint8_t> rank_;
};

class Splitter {
 public:
  Splitter(const Instance& instance, const Assignment& known, const std::function<bool()>& stopping)
      : instance_(instance), known_(known), stopping_(stopping) {}

  std::optional<SettledSplit> run() {
    if (!find_settled_components() || !any_settled_ || !count_kept_clauses() || !worth_copying_the_rest())
      return std::nullopt;
    SettledSplit split;
    if (!copy_rest(split)) return std::nullopt;
    split.whole_model = known_;
    split.settled_cost = settled_cost_;
    split.counts = counts_;
    return split;
  }

 private:
  // What the known model gains from a variable's soft unit clauses (their weight when it satisfies them,
  // minus it when not): below zero it pays more than the lighter side.
  using Balance = __int128;

  // A pass over the clauses or the variables: looks for a stop request every so many of them.
  maxsat::StopPoll<std::reference_wrapper<const std::function<bool()>>> clause_poll() const {
    return {maxsat::poll_interval::kClauseRead, std::cref(stopping_)};
  }
  maxsat::StopPoll<std::reference_wrapper<const std::function<bool()>>> variable_poll() const {
    return {maxsat::poll_interval::kVariableRead, std::cref(stopping_)};
  }

  // False when stopped, or when an empty hard clause leaves no model to settle anything with.
  bool find_settled_components() {
    const auto vars = static_cast<std::size_t>(instance_.num_vars);
    return known_.size() > vars && partition_.init(vars, stopping_) &&
           maxsat::assign_in_pieces(flags_, vars + 1, std::uint8_t{0}, stopping_) &&
           maxsat::assign_in_pieces(unit_balance_, vars + 1, Balance{0}, stopping_) &&
           join_and_judge_clauses() && !no_model_ && judge_soft_units() && mark_unsettled_components();
  }

  // The copy costs a few dozen bytes per kept clause, the SAT solver about a hundred per clause it holds:
  // with at least half as many clauses settled as kept, the split saves memory, and the search has less
  // to go through.
  bool worth_copying_the_rest() const {
    const std::size_t settled = counts_.all_clauses - counts_.kept_clauses;
    return 2 * settled >= counts_.kept_clauses;
  }

  bool holds(std::span<const int> clause) const {
    for (int lit : clause)
      if ((known_[variable(lit)] != 0) == (lit > 0)) return true;
    return false;
  }

  // Joins the variables of every clause and notes what the known model pays for, beyond the free bound:
  // a false hard clause or a false soft clause of more than one literal. Soft unit clauses are weighed per
  // variable (judge_soft_units).
  bool join_and_judge_clauses() {
    auto stop_poll = clause_poll();
    for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
      if (stop_poll()) return false;
      const std::span<const int> clause = instance_.clause(i);
      if (clause.empty()) {
        no_model_ = no_model_ || instance_.is_hard(i);
        continue;
      }
      const int first = variable(clause[0]);
      for (int lit : clause.subspan(1)) partition_.unite(first, variable(lit));
      const bool satisfied = holds(clause);
      if (clause.size() == 1 && !instance_.is_hard(i)) {
        const auto weight = static_cast<Balance>(instance_.weights[i]);
        unit_balance_[first] += satisfied ? weight : -weight;
        continue;
      }
      if (clause.size() == 1) flags_[first] |= kHardUnit;
      if (!satisfied) flags_[first] |= kBroken;
    }
    return true;
  }

  // The free bound counts per variable the lighter side of its soft unit clauses, or with a hard unit
  // clause on it the side that clause falsifies (a false hard unit clause is already noted as broken).
  bool judge_soft_units() {
    auto stop_poll = variable_poll();
    for (std::size_t v = 1; v < flags_.size(); ++v) {
      if (stop_poll()) return false;
      if (!(flags_[v] & kHardUnit) && unit_balance_[v] < 0) flags_[v] |= kBroken;
    }
    unit_balance_ = {};
    return true;
  }

  bool mark_unsettled_components() {
    auto stop_poll = variable_poll();
    for (std::size_t v = 1; v < flags_.size(); ++v) {
      if (stop_poll()) return false;
      if (flags_[v] & kBroken) flags_[partition_.find(static_cast<int>(v))] |= kUnsettledRoot;
    }
    auto second_stop_poll = variable_poll();
    for (std::size_t v = 1; v < flags_.size(); ++v) {
      if (second_stop_poll()) return false;
      const int root = partition_.find(static_cast<int>(v));
      const bool unsettled = (flags_[root] & kUnsettledRoot) != 0;
      if (root == static_cast<int>(v)) {
        ++counts_.components;
        counts_.settled_components += !unsettled;
      }
      if (unsettled)
        flags_[v] |= kInUnsettled;
      else
        any_settled_ = true;
    }
    return true;
  }

  bool kept(std::span<const int> clause) const {
    return clause.empty() || (flags_[variable(clause[0])] & kInUnsettled) != 0;
  }

  // Counts the clauses kept, and adds up what the settled ones cost the known model.
  bool count_kept_clauses() {
    counts_.all_clauses = instance_.num_clauses();
    auto stop_poll = clause_poll();
    for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
      if (stop_poll()) return false;
      const std::span<const int> clause = instance_.clause(i);
      if (kept(clause)) {
        ++counts_.kept_clauses;
        kept_literals_ += clause.size();
      } else if (!instance_.is_hard(i) && !holds(clause)) {
        settled_cost_ += instance_.weights[i];
      }
    }
    return true;
  }

  // The kept clauses over the kept variables renumbered in their order, which keeps every clause in
  // normal form.
  bool copy_rest(SettledSplit& split) {
    std::vector<int> rest_index = partition_.release();
    split.rest_to_whole.push_back(0);
    auto stop_poll = variable_poll();
    for (std::size_t v = 1; v < flags_.size(); ++v) {
      if (stop_poll()) return false;
      if (!(flags_[v] & kInUnsettled)) continue;
      rest_index[v] = static_cast<int>(split.rest_to_whole.size());
      split.rest_to_whole.push_back(static_cast<int>(v));
    }
    Instance& rest = split.rest;
    rest.format = instance_.format;
    rest.num_vars = static_cast<int>(split.rest_to_whole.size() - 1);
    rest.declared_width = rest.num_vars;
    rest.literals.reserve(kept_literals_);
    rest.clause_begin.reserve(counts_.kept_clauses + 1);
    rest.weights.reserve(counts_.kept_clauses);
    auto clause_stop_poll = clause_poll();
    for (std::size_t i = 0; i < instance_.num_clauses(); ++i) {
      if (clause_stop_poll()) return false;
      const std::span<const int> clause = instance_.clause(i);
      if (!kept(clause)) continue;
      for (int lit : clause) rest.literals.push_back(lit > 0 ? rest_index[lit] : -rest_index[-lit]);
      rest.clause_begin.push_back(rest.literals.size());
      rest.weights.push_back(instance_.weights[i]);
    }
    return true;
  }

  const Instance& instance_;
  const Assignment& known_;
  const std::function<bool()>& stopping_;
  Partition partition_;
  std::vector<std::uint8_t> flags_;
  std::vector<Balance> unit_balance_;
  bool no_model_ = false;
  bool any_settled_ = false;
  ComponentCounts counts_;
  std::size_t kept_literals_ = 0;
  Cost settled_cost_ = 0;
};

}  // namespace

Assignment SettledSplit::rest_values_of(const Assignment& whole) const {
  Assignment values(rest_to_whole.size(), 0);
  for (std::size_t v = 1; v < rest_to_whole.size(); ++v) values[v] = whole[rest_to_whole[v]];
  return values;
}

Assignment SettledSplit::whole_from(const Assignment& rest_model) const {
  Assignment whole = whole_model;
  for (std::size_t v = 1; v < rest_to_whole.size(); ++v) whole[rest_to_whole[v]] = rest_model[v];
  return whole;
}

std::string SettledSplit::statistics() const {
  return "components: " + std::to_string(counts.components) + ", settled " +
         std::to_string(counts.settled_components) + " (cost " + maxsat::to_decimal(settled_cost) +
         "), clauses kept " + std::to_string(counts.kept_clauses) + " of " +
         std::to_string(counts.all_clauses);
}

std::optional<SettledSplit> split_off_settled_components(const Instance& instance, const Assignment& known,
                                                         const std::function<bool()>& stopping) {
  return Splitter(instance, known, stopping).run();
}

}  // namespace molvane
