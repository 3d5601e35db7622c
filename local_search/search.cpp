#include "local_search/search.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"

namespace truvik {
namespace {

constexpr std::uint32_t kNoVariable = UINT32_MAX;
constexpr std::uint64_t kClockEvery = 1024;  // steps between two looks at the clock
// No dynamic weight grows past this, so that a variable's score (a sum over its clauses) stays far from
// overflow even on very long runs.
constexpr std::int64_t kWeightCeiling = std::int64_t{1} << 40;

// For a pass over all clauses: looks at the budget's interrupt (may be null) every so many of them.
auto clause_pass_poll(const std::atomic<bool>* interrupt) {
  return maxsat::StopPoll(maxsat::poll_interval::kClauseRead, [interrupt] {
    return interrupt != nullptr && interrupt->load(std::memory_order_relaxed);
  });
}

}  // namespace

const char* stop_reason_text(StopReason reason) {
  switch (reason) {
    case StopReason::lower_bound:
      return "lower bound reached";
    case StopReason::hard_unsatisfiable:
      return "hard clauses unsatisfiable";
    case StopReason::time:
      return "time budget spent";
    case StopReason::interrupt:
      return "interrupted";
    case StopReason::stagnation:
      return "no progress";
    case StopReason::step_limit:
      return "step limit reached";
  }
  return "?";
}

// Only the starting assignment is made here. The search's own arrays follow in set_up(), once it is known
// that the start leaves something to improve: on large easy instances it often does not, and then they
// would cost more than everything else.
LocalSearch::LocalSearch(const Formula& formula, const SearchParams& params, std::uint64_t seed,
                         const Budget* set_up_budget, std::vector<std::size_t> spare)
    : f_(formula),
      params_(params),
      rng_(seed),
      start_(initial_assignment(
          formula, rng_, params.soft_unit_samples,
          [set_up_budget] { return set_up_budget != nullptr && set_up_budget->spent(); }, std::move(spare),
          [set_up_budget] {
            return set_up_budget != nullptr && set_up_budget->interrupt != nullptr &&
                   set_up_budget->interrupt->load(std::memory_order_relaxed);
          })) {}

namespace {

StartingPoint starting_at(const Formula& formula, std::vector<std::uint8_t> value) {
  StartingPoint start;
  start.cost = formula.constant_cost;
  for (std::uint32_t c = 0; c < formula.num_clauses(); ++c) {
    bool holds = false;
    for (Lit lit : formula.clause(c)) holds = holds || value[var_of(lit)] != is_negated(lit);
    if (holds) continue;
    if (formula.is_hard(c))
      ++start.falsified_hard;
    else
      start.cost += formula.weights[c];
  }
  start.value = std::move(value);
  return start;
}

}  // namespace

LocalSearch::LocalSearch(const Formula& formula, const SearchParams& params, std::uint64_t seed,
                         std::vector<std::uint8_t> value)
    : f_(formula), params_(params), rng_(seed), start_(starting_at(formula, std::move(value))) {}

void LocalSearch::adopt(const std::vector<std::uint8_t>& value) {
  if (!searching_) {
    const StartingPoint start = starting_at(f_, value);
    if (start.falsified_hard == 0 && (start_.falsified_hard != 0 || start.cost < start_.cost)) start_ = start;
    return;
  }
  settle_best_model();
  const StartingPoint start = starting_at(f_, value);
  if (start.falsified_hard != 0 || (found_feasible_ && start.cost >= best_cost_)) return;
  best_model_ = value;
  best_cost_ = start.cost;
  found_feasible_ = true;
  load_assignment(best_model_);
  trail_.clear();
  best_trail_size_ = 0;
  trail_valid_ = true;
  progress_step_ = restart_step_ = step_;
}

void LocalSearch::set_up() {
  const std::size_t vars = std::size_t{f_.num_vars} + 1;
  value_ = std::move(start_.value);
  score_.assign(vars, 0);
  stamp_.assign(vars, 0);
  good_pos_.assign(vars, -1);
  const auto interrupted = [this] {
    return interrupt_ != nullptr && interrupt_->load(std::memory_order_relaxed);
  };
  if (!maxsat::assign_in_pieces(clauses_, f_.num_clauses(), ClauseState{}, interrupted) ||
      !maxsat::assign_in_pieces(hard_, f_.num_clauses(), std::uint8_t{0}, interrupted) ||
      !maxsat::assign_in_pieces(soft_units_, f_.num_clauses(), std::uint32_t{0}, interrupted) ||
      !maxsat::assign_in_pieces(false_pos_, f_.num_clauses(), std::uint32_t{0}, interrupted))
    throw SetUpStopped();
  in_raised_.assign(f_.num_clauses(), 0);
  set_up_weights();
  reset_weights();
  recount();
}

// A start that satisfies the hard clauses at the formula's lower bound is the answer.
bool LocalSearch::start_is_optimal(const std::function<void(const Improvement&)>& on_improvement) {
  if (start_.falsified_hard != 0 || start_.cost > f_.lower_bound) return false;
  found_feasible_ = true;
  best_cost_ = start_.cost;
  best_model_ = std::move(start_.value);
  on_improvement(Improvement{best_cost_, step_, &best_model_});
  return true;
}

// The budget was spent before the search began (reading and building took it): the start, when it
// satisfies the hard clauses, is the best there is.
StopReason LocalSearch::stop_with_start(const Budget& budget,
                                        const std::function<void(const Improvement&)>& on_improvement) {
  if (start_.falsified_hard == 0) {
    found_feasible_ = true;
    best_cost_ = start_.cost;
    best_model_ = std::move(start_.value);
    on_improvement(Improvement{best_cost_, step_, &best_model_});
  }
  const bool interrupted = budget.interrupt != nullptr && budget.interrupt->load(std::memory_order_relaxed);
  return interrupted ? StopReason::interrupt : StopReason::time;
}

// Soft units: the original weight relative to the average soft weight, times the resolution, rounded and
// clamped to [1, resolution * max_soft_units], so that any original weights (up to 2^63-1) give small
// dynamic weights. Hard weights are scaled by the resolution too: a soft clause of average weight stands
// to a hard clause as one to hard_init.
void LocalSearch::set_up_weights() {
  maxsat::Cost total = 0;
  auto stop_poll = clause_pass_poll(interrupt_);
  for (std::uint32_t c = 0; c < f_.num_clauses(); ++c) {
    if (stop_poll()) throw SetUpStopped();
    hard_[c] = f_.is_hard(c) ? 1 : 0;
    if (!hard_[c]) total += f_.weights[c];
  }
  const std::int64_t resolution = std::max<std::int64_t>(1, params_.unit_resolution);
  hard_init_ = resolution * params_.hard_init;
  hard_step_ = resolution * params_.hard_step;
  // Units are stored in 32 bits: more than 2^32 levels of soft weight would tell the search nothing.
  const std::int64_t max_units =
      std::min<std::int64_t>(resolution * std::max<std::int64_t>(1, params_.max_soft_units), UINT32_MAX);
  soft_limit_ =
      std::min(kWeightCeiling / max_units,
               f_.num_soft == f_.num_clauses() ? params_.soft_limit_without_hard : params_.soft_limit);
  const long double average = f_.num_soft == 0 ? 1.0L : static_cast<long double>(total) / f_.num_soft;
  for (std::uint32_t c = 0; c < f_.num_clauses(); ++c) {
    if (stop_poll()) throw SetUpStopped();
    if (hard_[c]) continue;
    const long double units = std::round(resolution * (static_cast<long double>(f_.weights[c]) / average));
    soft_units_[c] = static_cast<std::uint32_t>(std::clamp(units, 1.0L, static_cast<long double>(max_units)));
  }
}

void LocalSearch::reset_weights() {
  auto stop_poll = clause_pass_poll(interrupt_);
  for (std::uint32_t c = 0; c < f_.num_clauses(); ++c) {
    if (stop_poll()) throw SetUpStopped();
    clauses_[c].weight = hard_[c] ? hard_init_ : soft_units_[c];
  }
  for (std::uint32_t c : raised_) in_raised_[c] = 0;
  raised_.clear();
}

void LocalSearch::load_assignment(const std::vector<std::uint8_t>& value) {
  value_ = value;
  recount();
}

// Recomputes every count, score and list from scratch for the current assignment and weights.
void LocalSearch::recount() {
  std::fill(score_.begin(), score_.end(), 0);
  false_hard_.clear();
  false_soft_.clear();
  soft_cost_ = f_.constant_cost;
  auto stop_poll = clause_pass_poll(interrupt_);
  for (std::uint32_t c = 0; c < f_.num_clauses(); ++c) {
    if (stop_poll()) throw SetUpStopped();
    ClauseState& cs = clauses_[c];
    cs.true_count = 0;
    cs.true_xor = 0;
    for (Lit lit : f_.clause(c)) {
      if (value_[var_of(lit)] != is_negated(lit)) {
        ++cs.true_count;
        cs.true_xor ^= var_of(lit);
      }
    }
    if (cs.true_count == 0) {
      mark_falsified(c);
      for (Lit lit : f_.clause(c)) score_[var_of(lit)] += cs.weight;
    } else if (cs.true_count == 1) {
      score_[cs.true_xor] -= cs.weight;
    }
  }
  good_.clear();
  for (std::uint32_t v = 1; v <= f_.num_vars; ++v) {
    good_pos_[v] = -1;
    if (score_[v] > 0) {
      good_pos_[v] = static_cast<std::int32_t>(good_.size());
      good_.push_back(v);
    }
  }
}

// The counts, scores, lists and cost that each flip keeps up to date, worked out afresh and compared (Debug
// builds only: a pass over the whole formula).
bool LocalSearch::incremental_state_holds() const {
  std::vector<std::int64_t> score(score_.size(), 0);
  maxsat::Cost soft_cost = f_.constant_cost;
  std::size_t false_hard = 0, false_soft = 0;
  for (std::uint32_t c = 0; c < f_.num_clauses(); ++c) {
    std::uint32_t true_count = 0, true_xor = 0;
    for (Lit lit : f_.clause(c)) {
      if (value_[var_of(lit)] != is_negated(lit)) {
        ++true_count;
        true_xor ^= var_of(lit);
      }
    }
    const ClauseState& cs = clauses_[c];
    if (cs.true_count != true_count || cs.true_xor != true_xor) return false;
    if (true_count == 0) {
      const auto& list = hard_[c] ? false_hard_ : false_soft_;
      if (false_pos_[c] >= list.size() || list[false_pos_[c]] != c) return false;
      (hard_[c] ? false_hard : false_soft) += 1;
      if (!hard_[c]) soft_cost += f_.weights[c];
      for (Lit lit : f_.clause(c)) score[var_of(lit)] += cs.weight;
    } else if (true_count == 1) {
      score[true_xor] -= cs.weight;
    }
  }
  if (false_hard != false_hard_.size() || false_soft != false_soft_.size() || soft_cost != soft_cost_)
    return false;
  for (std::uint32_t v = 1; v <= f_.num_vars; ++v) {
    if (score[v] != score_[v] || (score[v] > 0) != (good_pos_[v] >= 0)) return false;
    if (good_pos_[v] >= 0 && good_[static_cast<std::size_t>(good_pos_[v])] != v) return false;
  }
  return true;
}

void LocalSearch::mark_falsified(std::uint32_t c) {
  auto& list = hard_[c] ? false_hard_ : false_soft_;
  false_pos_[c] = static_cast<std::uint32_t>(list.size());
  list.push_back(c);
  if (!hard_[c]) soft_cost_ += f_.weights[c];
}

void LocalSearch::mark_satisfied(std::uint32_t c) {
  auto& list = hard_[c] ? false_hard_ : false_soft_;
  const std::uint32_t last = list.back();
  list[false_pos_[c]] = last;
  false_pos_[last] = false_pos_[c];
  list.pop_back();
  if (!hard_[c]) soft_cost_ -= f_.weights[c];
}

// A clause going from 0 to 1 true literals stops rewarding all its variables and starts penalising the
// flipped one; from 1 to 2 it stops penalising its former single true variable; the reverse transitions
// undo these.
void LocalSearch::flip(std::uint32_t var) {
  const std::uint32_t now_true = (value_[var] ^= 1);
  for (Occurrence occ : f_.occurrences(var)) {
    const std::uint32_t c = occ >> 1;
    ClauseState& cs = clauses_[c];
    const std::int64_t w = cs.weight;
    cs.true_xor ^= var;
    if ((occ & 1) == now_true) {
      if (++cs.true_count == 1) {
        mark_satisfied(c);
        for (Lit lit : f_.clause(c)) add_score(var_of(lit), -w);
        add_score(var, -w);
      } else if (cs.true_count == 2) {
        add_score(cs.true_xor ^ var, w);
      }
    } else {
      if (--cs.true_count == 0) {
        mark_falsified(c);
        for (Lit lit : f_.clause(c)) add_score(var_of(lit), w);
        add_score(var, w);
      } else if (cs.true_count == 1) {
        add_score(cs.true_xor, -w);
      }
    }
  }
  stamp_[var] = step_;
}

std::uint32_t LocalSearch::pick_variable() {
  if (!good_.empty()) return best_of_good_sample();
  update_weights();
  const auto& list = false_hard_.empty() ? false_soft_ : false_hard_;
  if (list.empty()) return kNoVariable;
  const std::uint32_t c = list[rng_.below(static_cast<std::uint32_t>(list.size()))];
  if (params_.walk_chance != 0 && rng_.chance(params_.walk_chance)) {
    auto clause = f_.clause(c);
    return var_of(clause[rng_.below(static_cast<std::uint32_t>(clause.size()))]);
  }
  return best_in_clause(c);
}

// Best score among a few sampled variables with a positive score; ties go to the least recently flipped.
std::uint32_t LocalSearch::best_of_good_sample() {
  const auto size = static_cast<std::uint32_t>(good_.size());
  if (size <= params_.pick_samples) {
    std::uint32_t best = good_[0];
    for (std::uint32_t i = 1; i < size; ++i) {
      if (older_or_better(good_[i], best)) best = good_[i];
    }
    return best;
  }
  std::uint32_t best = good_[rng_.below(size)];
  for (std::uint32_t s = 1; s < params_.pick_samples; ++s) {
    const std::uint32_t v = good_[rng_.below(size)];
    if (older_or_better(v, best)) best = v;
  }
  return best;
}

std::uint32_t LocalSearch::best_in_clause(std::uint32_t c) {
  auto clause = f_.clause(c);
  std::uint32_t best = var_of(clause[0]);
  for (std::size_t i = 1; i < clause.size(); ++i) {
    if (older_or_better(var_of(clause[i]), best)) best = var_of(clause[i]);
  }
  return best;
}

void LocalSearch::update_weights() {
  if (rng_.chance(params_.smooth_chance)) {
    smooth_weights();
    return;
  }
  bump_falsified(false_hard_, true);
  bump_falsified(false_soft_, false);
}

void LocalSearch::bump_falsified(std::vector<std::uint32_t>& list, bool hard) {
  for (std::uint32_t c : list) {
    const std::int64_t step = hard ? hard_step_ : soft_units_[c];
    const std::int64_t limit = hard ? kWeightCeiling : soft_units_[c] * soft_limit_;
    if (clauses_[c].weight + step > limit) continue;
    clauses_[c].weight += step;
    for (Lit lit : f_.clause(c)) add_score(var_of(lit), step);
    if (!in_raised_[c]) {
      in_raised_[c] = 1;
      raised_.push_back(c);
    }
  }
}

// Satisfied clauses above their starting weight give one step back; only a clause with a single true
// literal changes a score (its true variable is penalised less). Only raised clauses are visited, so a
// smoothing step costs what the weighting steps before it did, not the size of the formula.
void LocalSearch::smooth_weights() {
  for (std::size_t i = 0; i < raised_.size();) {
    const std::uint32_t c = raised_[i];
    ClauseState& cs = clauses_[c];
    const std::int64_t floor = hard_[c] ? hard_init_ : soft_units_[c];
    const std::int64_t step = hard_[c] ? hard_step_ : soft_units_[c];
    if (cs.true_count != 0 && cs.weight - step >= floor) {
      cs.weight -= step;
      if (cs.true_count == 1) add_score(cs.true_xor, step);
    }
    if (cs.weight - step < floor) {
      in_raised_[c] = 0;
      raised_[i] = raised_.back();
      raised_.pop_back();
    } else {
      ++i;
    }
  }
}

void LocalSearch::note_progress(const std::function<void(const Improvement&)>& on_improvement) {
  if (!false_hard_.empty()) {
    if (!found_feasible_ && false_hard_.size() < fewest_false_hard_) {
      fewest_false_hard_ = false_hard_.size();
      progress_step_ = step_;
    }
    return;
  }
  if (found_feasible_ && soft_cost_ >= best_cost_) return;
  found_feasible_ = true;
  best_cost_ = soft_cost_;
  if (trail_valid_) {
    best_trail_size_ = trail_.size();
  } else {
    best_model_ = value_;
    trail_.clear();
    best_trail_size_ = 0;
    trail_valid_ = true;
  }
  progress_step_ = step_;
  on_improvement(Improvement{best_cost_, step_, &value_});
}

void LocalSearch::record_flip(std::uint32_t var) {
  if (!trail_valid_) return;
  trail_.push_back(var);
  if (trail_.size() > trail_limit_) {
    settle_best_model();
    trail_.clear();
    trail_valid_ = false;
  }
}

// Applies the best part of the trail to the snapshot; the rest of the trail stays valid.
void LocalSearch::settle_best_model() {
  for (std::size_t i = 0; i < best_trail_size_; ++i) best_model_[trail_[i]] ^= 1;
  trail_.erase(trail_.begin(), trail_.begin() + static_cast<std::ptrdiff_t>(best_trail_size_));
  best_trail_size_ = 0;
}

std::uint64_t LocalSearch::stall_floor(std::uint64_t clauses) const {
  const std::uint64_t per_clause = params_.stall_steps_per_clause;
  const std::uint64_t objective = per_clause != 0 && clauses > params_.stall_max_floor / per_clause
                                      ? params_.stall_max_floor
                                      : per_clause * clauses;
  return std::min(params_.stall_max_floor, params_.stall_base_steps + objective);
}

bool LocalSearch::stalled() const {
  const auto allowed = std::max<std::uint64_t>(
      found_feasible_ ? stall_floor_ : stall_floor_without_model_,
      static_cast<std::uint64_t>(params_.stall_factor * static_cast<double>(progress_step_)));
  return step_ - progress_step_ > allowed;
}

StopReason LocalSearch::run(const Budget& budget,
                            const std::function<void(const Improvement&)>& on_improvement) {
  trail_limit_ = std::max<std::size_t>(1024, f_.num_vars);
  stall_floor_ = stall_floor(f_.num_soft);
  stall_floor_without_model_ = stall_floor(f_.num_clauses());
  const StopReason reason = search(budget, on_improvement);
  settle_best_model();
  return reason;
}

// Everything before the first flip; StopReason::step_limit when the search may begin.
StopReason LocalSearch::begin(const Budget& budget,
                              const std::function<void(const Improvement&)>& on_improvement) {
  if (f_.has_empty_hard) return StopReason::hard_unsatisfiable;
  if (start_is_optimal(on_improvement)) return StopReason::lower_bound;
  if (budget.spent()) return stop_with_start(budget, on_improvement);
  interrupt_ = budget.interrupt;
  maxsat::enter_phase("setting up the search");
  try {
    set_up();
  } catch (const SetUpStopped&) {
    start_.value = std::move(value_);  // set_up() took it over
    return stop_with_start(budget, on_improvement);
  }
  maxsat::enter_phase("searching");
  searching_ = true;
  note_progress(on_improvement);
  return StopReason::step_limit;
}

StopReason LocalSearch::search(const Budget& budget,
                               const std::function<void(const Improvement&)>& on_improvement) {
  if (!searching_) {
    const StopReason reason = begin(budget, on_improvement);
    if (reason != StopReason::step_limit) return reason;
  }
  interrupt_ = budget.interrupt;
  for (;;) {
    if (found_feasible_ && best_cost_ <= f_.lower_bound) return StopReason::lower_bound;
    if (budget.interrupt != nullptr && budget.interrupt->load(std::memory_order_relaxed)) {
      return StopReason::interrupt;
    }
    if (step_ % kClockEvery == 0 && std::chrono::steady_clock::now() >= budget.deadline) {
      return StopReason::time;
    }
    if (stalled()) return StopReason::stagnation;
    if (step_ >= budget.step_limit) return StopReason::step_limit;
    if (found_feasible_ && step_ - std::max(progress_step_, restart_step_) >= params_.restart_steps) {
      try {
        reset_weights();
        settle_best_model();
        load_assignment(best_model_);
      } catch (const SetUpStopped&) {
        return StopReason::interrupt;  // the best model is settled or its trail still valid
      }
      trail_.clear();
      trail_valid_ = true;
      restart_step_ = step_;
    }
    const std::uint32_t var = pick_variable();
    if (var == kNoVariable) return StopReason::lower_bound;
    ++step_;
    flip(var);
    record_flip(var);
    assert(step_ % kFlipsBetweenStateChecks != 0 || incremental_state_holds());
    if (params_.flips_between_state_checks != 0 && step_ % params_.flips_between_state_checks == 0 &&
        !incremental_state_holds()) {
      ++state_mismatches_;
    }
    note_progress(on_improvement);
  }
}

}  // namespace truvik
