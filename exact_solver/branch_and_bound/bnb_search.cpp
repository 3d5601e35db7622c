#include "exact_solver/branch_and_bound/bnb_search.h"

#include <algorithm>
#include <optional>

#include "exact_solver/branch_and_bound/bnb_resolution.h"
#include "exact_solver/branch_and_bound/bnb_symmetry.h"
#include "exact_solver/shared_state/common_weight_part.h"
#include "exact_solver/shared_state/model_exchange.h"
#include "maxsat_core/checker.h"

namespace molvane::bnb {

Search::Search(SearchContext& context, SearchOptions options, ModelExchange* outside_models)
    : context_(context),
      options_(options),
      formula_(context.instance),
      finder_(formula_),
      heuristic_(formula_),
      outside_models_(outside_models),
      unit_of_(2 * static_cast<std::size_t>(formula_.num_vars()), -1) {
  if (options_.ignore_residue_pieces)
    if (const std::optional<Weight> common = common_weight_part(context.instance))
      finder_.ignore_pieces_below(*common);
  Cost total_weight = 0;
  std::size_t soft = 0;
  std::size_t binary = 0;
  for (int c = 0; c < formula_.num_clauses(); ++c) {
    if (formula_.is_hard(c)) continue;
    total_weight += formula_.weight(c);
    ++soft;
    if (formula_.literals(c).size() == 2) ++binary;
  }
  no_model_bound_ = formula_.constant_cost() + total_weight + 1;
  if (soft > 0) {
    const int gap =
        2 * binary >= soft ? options_.failed_literal_gap_when_binary : options_.failed_literal_gap;
    probing_gap_ = Cost{static_cast<unsigned>(gap)} * (total_weight / soft);
  }
}

// The root: the incumbent's cost as the upper bound, propagation, the mirror fix and the assumptions. False
// when nothing below it can beat the incumbent.
bool Search::start(std::span<const Lit> assumptions) {
  upper_bound_ = context_.incumbent.has_model() ? context_.incumbent.cost() : no_model_bound_;
  cost_ = formula_.constant_cost();
  if (formula_.has_empty_hard_clause()) return false;
  const int mirror_var = mirror_fixable_variable(formula_);
  bool alive = propagate_root();
  // Every model's mirror image costs the same, so the search may keep to those where this variable is true.
  if (alive && mirror_var >= 0 && formula_.value(mirror_var) == Value::unassigned) {
    alive = assign_and_propagate(positive_lit(mirror_var));
  }
  for (const Lit lit : assumptions) {
    if (alive) alive = assign_and_propagate(lit);
  }
  return alive;
}

Cost Search::bound_root() {
  const bool alive = start({});
  Cost bound = upper_bound_;  // set by start()
  if (alive) {
    ++statistics_.nodes;
    if (bound_node()) bound = std::min(node_bound_, upper_bound_);
  }
  return bound >= no_model_bound_ ? kInfiniteCost : bound;
}

EngineResult Search::run(std::span<const Lit> assumptions) {
  std::vector<Frame> frames;
  bool alive = start(assumptions);
  bool at_root = true;
  while (true) {
    context_.wait_for_turn();
    if (context_.stopping() || !take_up_outside_model()) return EngineResult::interrupted;
    if (alive) {
      ++statistics_.nodes;
      depth_ = frames.size();
      alive = bound_node();
      if (at_root && alive && node_bound_ < no_model_bound_)
        context_.bounds.raise_lower_bound(std::min(node_bound_, upper_bound_));
      at_root = false;
    }
    if (alive) {
      const Lit branch = heuristic_.choose();
      if (branch >= 0) {
        frames.push_back({branch, false, formula_.trail_size(), finder_.mark(), cost_});
        alive = assign_and_propagate(branch);
        continue;
      }
      // A leaf whose model was not kept: no claim may follow, even from a search that ends with it.
      if (!record_leaf()) return EngineResult::interrupted;
    }
    while (!frames.empty() && frames.back().second_branch) {
      undo_to(frames.back());
      frames.pop_back();
    }
    if (frames.empty()) return finish_exhausted();
    Frame& frame = frames.back();
    undo_to(frame);
    frame.second_branch = true;
    alive = assign_and_propagate(negate(frame.decision));
  }
}

EngineResult Search::finish_exhausted() {
  if (inconsistent_) return EngineResult::gave_up;
  if (!context_.incumbent.has_model()) return EngineResult::hard_unsatisfiable;
  context_.bounds.raise_lower_bound(context_.incumbent.cost());
  return EngineResult::optimum_proved;
}

// A soft clause that would alone lift the cost to the upper bound is as good as hard: no model that
// falsifies it can improve on the incumbent.
bool Search::acts_as_hard(int clause) const {
  return formula_.is_hard(clause) || cost_ + formula_.weight(clause) >= upper_bound_;
}

bool Search::propagate_root() {
  for (int c = 0; c < formula_.num_clauses(); ++c) {
    if (formula_.free_count(c) != 1 || formula_.true_count(c) > 0 || !acts_as_hard(c)) continue;
    if (!assign_and_propagate(formula_.free_literal(c))) return false;
  }
  return cost_ < upper_bound_;
}

// Makes `lit` true and propagates the clauses that act as hard. False when the node is dead: a hard
// clause is false or the cost reached the upper bound.
bool Search::assign_and_propagate(Lit lit) {
  std::vector<Lit> queue{lit};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Lit next = queue[head];
    if (formula_.is_true(next)) continue;
    if (formula_.is_false(next)) return false;
    bool conflict = false;
    formula_.assign(next, [&](int c) {
      if (formula_.free_count(c) == 0) {
        if (formula_.is_hard(c)) {
          conflict = true;
        } else {
          cost_ += formula_.weight(c);
        }
      } else if (formula_.free_count(c) == 1 && acts_as_hard(c)) {
        unit_queue_.push_back(c);
      }
    });
    if (conflict || cost_ >= upper_bound_) {
      unit_queue_.clear();
      return false;
    }
    for (const int c : unit_queue_) {
      if (formula_.true_count(c) > 0) continue;
      const Lit unit = formula_.free_literal(c);
      if (unit >= 0) queue.push_back(unit);
    }
    unit_queue_.clear();
  }
  return true;
}

bool Search::bound_node() {
  std::vector<Lit> fixed;
  while (true) {
    if (cost_ >= upper_bound_) return false;
    fixed.clear();
    const Bounding bounding = bound_once(fixed);
    if (bounding == Bounding::cut) return false;
    if (bounding == Bounding::again) continue;
    if (fixed.empty()) return true;
    for (const Lit lit : fixed) {
      ++statistics_.fixed_literals;
      if (!assign_and_propagate(lit)) return false;
    }
  }
}

// One round of bounding; literals it finds must hold go to `fixed`.
Bounding Search::bound_once(std::vector<Lit>& fixed) {
  const std::size_t mark = finder_.mark();
  finder_.start();
  finder_.release_broken();
  Bounding bounding = add_unit_subsets() ? Bounding::settled : Bounding::cut;
  if (bounding == Bounding::settled && worth_probing()) bounding = add_failed_literal_subsets(fixed);
  if (bounding == Bounding::settled) add_unit_fixings(fixed);
  node_bound_ = cost_ + finder_.kept_weight();
  if (!options_.keep_subsets) finder_.undo_to(mark);
  return bounding;
}

void Search::undo_to(const Frame& frame) {
  formula_.undo_to(frame.trail_mark);
  finder_.undo_to(frame.finder_mark);
  cost_ = frame.cost_mark;
}

// Complementary soft units {l} and {¬l}: one of them is false under every extension, so the smaller
// remaining weight moves to the cost for good (MaxSAT resolution with an empty resolvent), without a
// propagation to find them.
void Search::resolve_complementary_units() {
  for (const int c : finder_.unit_clauses()) unit_of_[formula_.free_literal(c)] = c;
  for (const int c : finder_.unit_clauses()) {
    const Lit lit = formula_.free_literal(c);
    const int other = unit_of_[negate(lit)];
    if (other < 0 || (lit & 1) != 0) continue;
    const Weight weight = std::min(finder_.usable(c), finder_.usable(other));
    if (weight == 0) continue;
    formula_.change_weight(c, formula_.weight(c) - weight);
    formula_.change_weight(other, formula_.weight(other) - weight);
    cost_ += weight;
    ++statistics_.resolved_subsets;
  }
  for (const int c : finder_.unit_clauses()) unit_of_[formula_.free_literal(c)] = -1;
}

bool Search::add_unit_subsets() {
  resolve_complementary_units();
  InconsistentSubset subset;
  while (!reaches_upper_bound(0)) {
    context_.wait_for_turn();
    if (context_.stopping() || !finder_.find(subset)) return true;
    ++statistics_.subsets;
    const std::vector<int> clauses = clauses_of(subset);
    const Weight weight = finder_.weight_of(clauses);
    if (weight == kHard) return false;
    const std::optional<Derivation> derivation =
        options_.resolve_subsets ? derive(formula_, subset, -1, options_.max_resolved_clause) : std::nullopt;
    if (derivation) {
      finder_.forget_prefix();
      ++statistics_.resolved_subsets;
      apply_derivation(formula_, subset, *derivation, weight);
      cost_ += weight;
    } else {
      finder_.keep(clauses, weight);
    }
  }
  return false;
}

bool Search::worth_probing() const {
  if (!options_.failed_literals) return false;
  return options_.failed_literal_gap == 0 || depth_ < options_.failed_literal_depth ||
         reaches_upper_bound(probing_gap_);
}

// Every variable near the root; deeper, those with the most short clauses in both signs, where a probe
// is likeliest to fail (binary clauses count four times a three-literal one).
void Search::choose_variables_to_probe() {
  to_probe_.clear();
  if (depth_ < options_.failed_literal_depth) {
    for (int var = 0; var < formula_.num_vars(); ++var) to_probe_.push_back(var);
    return;
  }
  probe_scores_.clear();
  for (int var = 0; var < formula_.num_vars(); ++var) {
    if (formula_.value(var) != Value::unassigned) continue;
    int count[2] = {0, 0};
    for (int sign = 0; sign < 2; ++sign) {
      for (const int c : formula_.occurrences(positive_lit(var) + sign)) {
        if (formula_.true_count(c) > 0 || finder_.usable(c) == 0) continue;
        const int free = formula_.free_count(c);
        count[sign] += free == 2 ? 4 : free == 3 ? 1 : 0;
      }
    }
    probe_scores_.push_back({-(count[0] * count[1] * 16 + count[0] + count[1]), var});
  }
  const std::size_t chosen = std::min(probe_scores_.size(), options_.probes_beyond_depth);
  std::partial_sort(probe_scores_.begin(), probe_scores_.begin() + static_cast<std::ptrdiff_t>(chosen),
                    probe_scores_.end());
  for (std::size_t i = 0; i < chosen; ++i) to_probe_.push_back(probe_scores_[i].second);
}

// Probes both signs of the chosen variables on top of the units' consequences.
Bounding Search::add_failed_literal_subsets(std::vector<Lit>& fixed) {
  InconsistentSubset when_true;
  InconsistentSubset when_false;
  finder_.settle();
  choose_variables_to_probe();
  for (const int var : to_probe_) {
    context_.wait_for_turn();
    if (context_.stopping()) break;
    const Lit lit = positive_lit(var);
    const bool true_fails = finder_.probe(lit, when_true);
    const bool false_fails = finder_.probe(negate(lit), when_false);
    if (!true_fails && !false_fails) continue;
    const std::vector<int> true_clauses = true_fails ? clauses_of(when_true) : std::vector<int>{};
    const std::vector<int> false_clauses = false_fails ? clauses_of(when_false) : std::vector<int>{};
    const Weight true_weight = true_fails ? finder_.weight_of(true_clauses) : 0;
    const Weight false_weight = false_fails ? finder_.weight_of(false_clauses) : 0;
    // One sign alone reaching the upper bound fixes the other.
    const bool true_cut = true_fails && (true_weight == kHard || reaches_upper_bound(true_weight));
    const bool false_cut = false_fails && (false_weight == kHard || reaches_upper_bound(false_weight));
    if (true_cut && false_cut) {
      finder_.unsettle();
      return Bounding::cut;
    }
    if (true_cut || false_cut) {
      fixed.push_back(true_cut ? negate(lit) : lit);
      continue;
    }
    if (options_.resolve_failed_literals) {
      const bool true_resolved = true_fails && resolve_probe(lit, when_true);
      const bool false_resolved = false_fails && resolve_probe(negate(lit), when_false);
      if (true_resolved || false_resolved) {
        if (finder_.settle()) {
          finder_.unsettle();
          return Bounding::again;
        }
        continue;
      }
      finder_.settle();
    }
    if (!true_fails || !false_fails) continue;
    std::vector<int> both = true_clauses;
    both.insert(both.end(), false_clauses.begin(), false_clauses.end());
    std::sort(both.begin(), both.end());
    both.erase(std::unique(both.begin(), both.end()), both.end());
    const Weight weight = finder_.weight_of(both);
    ++statistics_.failed_literal_subsets;
    finder_.keep(both, weight);
    if (reaches_upper_bound(0)) {
      finder_.unsettle();
      return Bounding::cut;
    }
    finder_.settle();  // the kept clauses may have been reasons of the base
  }
  finder_.unsettle();
  return Bounding::settled;
}

// A refutation of `probed` with short enough compensation clauses becomes the unit clause {¬probed} by MaxSAT
// resolution. Leaves the finder unsettled.
bool Search::resolve_probe(Lit probed, const InconsistentSubset& subset) {
  finder_.unsettle();
  const Weight weight = finder_.weight_of(clauses_of(subset));  // another resolution may have taken some
  if (weight == 0 || weight == kHard) return false;
  const std::optional<Derivation> derivation =
      derive(formula_, subset, probed, options_.max_resolved_probe_clause);
  if (!derivation) return false;
  ++statistics_.resolved_subsets;
  apply_derivation(formula_, subset, *derivation, weight);
  finder_.add_unit(formula_.num_clauses() - 1);
  return true;
}

void Search::add_unit_fixings(std::vector<Lit>& fixed) {
  for (const int c : finder_.unit_clauses()) {
    const Weight rest = finder_.usable(c);
    if (rest > 0 && reaches_upper_bound(rest)) fixed.push_back(formula_.free_literal(c));
  }
}

// Every clause that matters is decided: the cost is that of any completion, so complete with false.
bool Search::record_leaf() {
  ++statistics_.leaves;
  maxsat::Assignment model(static_cast<std::size_t>(formula_.num_vars()) + 1, 0);
  for (int var = 0; var < formula_.num_vars(); ++var) {
    model[static_cast<std::size_t>(var) + 1] = formula_.value(var) == Value::true_value ? 1 : 0;
  }
  const std::optional<maxsat::Evaluation> checked = maxsat::evaluate(context_.instance, model, [this] {
    context_.wait_for_turn();
    return context_.stopping();
  });
  if (!checked) return false;
  const maxsat::Evaluation& evaluation = *checked;
  if (!evaluation.hard_satisfied || evaluation.cost != cost_) {
    inconsistent_ = true;
    context_.failure = "branch and bound: a leaf's cost disagrees with the checker; no optimum claimed";
    return true;
  }
  keep_offered(model);
  return !context_.incumbent.check_cut_short();
}

// A cheaper model lowers the upper bound from the next node on. The nodes above were bounded against a
// higher one: what they cut or fixed holds all the more.
bool Search::take_up_outside_model() {
  ModelExchange* const exchange = outside_models_;
  if (exchange == nullptr || exchange->version() == outside_version_) return true;
  outside_version_ = exchange->take(outside_model_);
  if (!keep_offered(outside_model_)) return !context_.incumbent.check_cut_short();
  ++statistics_.outside_models_taken_up;
  exchange->note_taken_up(outside_version_);
  return true;
}

// Offers `model` to the incumbent and bounds the search by the incumbent; true when the model was kept.
bool Search::keep_offered(const maxsat::Assignment& model) {
  const bool kept = context_.incumbent.offer(model);
  if (context_.incumbent.has_model()) upper_bound_ = std::min(upper_bound_, context_.incumbent.cost());
  return kept;
}

}  // namespace molvane::bnb
