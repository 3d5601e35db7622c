// Stochastic local search for weighted partial MaxSAT with dynamic clause weights.
//
// Every clause carries a dynamic weight next to its original one. A variable's score is the drop in the
// total dynamic weight of falsified clauses its flip would bring; scores are kept up to date on each flip
// from per-clause counts of true literals (and the XOR of the true literals' variables, which names the one
// true variable of a critical clause without a scan). Each step flips the best of a few variables sampled
// among those with a positive score; when there is none, the weights of the falsified clauses grow (hard
// clauses without bound, soft clauses up to a limit, now and then all weights are smoothed back instead)
// and a variable of a random falsified clause, hard ones first, is flipped.
//
// References: clause weighting to escape local minima, P. Morris, "The Breakout Method for Escaping from
// Local Minima", AAAI 1993, and B. Selman and H. Kautz, "Domain-Independent Extensions to GSAT: Solving
// Large Structured Satisfiability Problems", IJCAI 1993; smoothing the weights now and then, F. Hutter,
// D. A. D. Tompkins and H. H. Hoos, "Scaling and Probabilistic Smoothing: Efficient Dynamic Local Search
// for SAT", CP 2002; hard weights without bound and soft weights up to a limit, Z. Lei and S. Cai,
// "Solving (Weighted) Partial MaxSAT by Dynamic Local Search for SAT", IJCAI 2018; the best of a few
// sampled variables, S. Cai, "Balance between Complexity and Quality: Local Search for Minimum Vertex
// Cover in Massive Graphs", IJCAI 2015.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "greedy_start/clause_formula.h"
#include "greedy_start/greedy_assignment.h"
#include "greedy_start/rng.h"
#include "maxsat_core/instance.h"

namespace truvik {

// The search runs on the greedy start's formula and starts from its pass.
using greedy::Formula;
using greedy::initial_assignment;
using greedy::is_negated;
using greedy::Lit;
using greedy::Occurrence;
using greedy::Rng;
using greedy::SetUpStopped;
using greedy::StartingPoint;
using greedy::var_of;

struct SearchParams {
  std::uint32_t pick_samples = 15;       // variables sampled among those with a positive score
  std::uint32_t soft_unit_samples = 15;  // soft unit clauses sampled by the initial assignment
  std::int64_t hard_init = 1;            // dynamic weight of a hard clause at the start
  std::int64_t hard_step = 3;            // its growth when it is falsified at a weighting step
  // Soft clauses are measured in units: a soft clause of average original weight has unit_resolution
  // units, heavier ones more (up to max_soft_units times that), lighter ones fewer but at least one. A soft
  // clause starts at its units and grows by them up to soft_limit times its units. Hard weights are in
  // the same scale: hard_init and hard_step count average soft clauses.
  std::int64_t unit_resolution = 8;
  // Without hard clauses nothing needs to outweigh the soft clauses, and they may grow further.
  std::int64_t max_soft_units = 100;
  std::int64_t soft_limit = 10;
  std::int64_t soft_limit_without_hard = 1000;
  std::uint32_t smooth_chance = 1 << 12;  // out of 2^20: probability that a weighting step smooths instead
  std::uint32_t walk_chance = 0;          // out of 2^20: probability of a random pick in a stuck clause
  // Stagnation: the search ends after max(floor, stall_factor * steps to the last progress) steps without
  // progress, the floor being stall_base_steps plus stall_steps_per_clause per clause still to satisfy (the
  // soft clauses; every clause while no model of the hard clauses is known), at most stall_max_floor. On
  // easy instances the best comes within a few hundred flips and the exact stage proves it in
  // milliseconds, where a floor of millions of flips would cost more than everything else. How long the
  // last progress took stretches the span on instances where progress comes late. The search goes back
  // to its best assignment every restart_steps steps without progress.
  std::uint64_t stall_base_steps = 5'000;
  std::uint64_t stall_steps_per_clause = 100;
  std::uint64_t stall_max_floor = 100'000;
  double stall_factor = 1.0;
  std::uint64_t restart_steps = 500'000;
  // For tests, in any build: every this many flips (0: never) the incrementally kept state (clause counts,
  // falsified lists, scores) is compared with a recount, and each mismatch counted (state_mismatches()).
  // Debug builds also assert it every 4096 flips.
  std::uint64_t flips_between_state_checks = 0;
};

enum class StopReason {
  lower_bound,         // the best cost equals the formula's lower bound: nothing better exists
  hard_unsatisfiable,  // an empty hard clause: no assignment satisfies the hard clauses
  time,
  interrupt,
  stagnation,
  step_limit,  // the budget's flips are made (run() may be called again to go on)
};

const char* stop_reason_text(StopReason reason);

struct Improvement {
  maxsat::Cost cost;
  std::uint64_t step;
  // The improved assignment (value[v] for v in 1..num_vars), valid during the call only: the best model
  // is kept as a snapshot and the flips since (see best_model()), settled when run() returns.
  const std::vector<std::uint8_t>* model;
};

struct Budget {
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* interrupt = nullptr;  // polled on every step; the search ends once it is true
  std::uint64_t step_limit = UINT64_MAX;         // the search ends when it has made this many flips in all

  // The deadline passed or a stop requested: for the set-up, which looks far less often than the search.
  bool spent() const {
    return (interrupt != nullptr && interrupt->load(std::memory_order_relaxed)) ||
           std::chrono::steady_clock::now() >= deadline;
  }
};

class LocalSearch {
 public:
  // With a budget, a start assignment that takes too long to build greedily is finished at random (see
  // initial_assignment); run() then stops at once, with that assignment as its best when it is feasible.
  // `spare` is memory for the start to reuse (see Formula::spare).
  LocalSearch(const Formula& formula, const SearchParams& params, std::uint64_t seed,
              const Budget* set_up_budget = nullptr, std::vector<std::size_t> spare = {});
  // Starts from `value` (value[v] for v in 1..num_vars) instead of a greedy start.
  LocalSearch(const Formula& formula, const SearchParams& params, std::uint64_t seed,
              std::vector<std::uint8_t> value);

  // Takes `value`, a model of the hard clauses found elsewhere, as the best and goes on from it when it
  // costs less than the best so far; the clause weights stay as they are. Between runs only.
  void adopt(const std::vector<std::uint8_t>& value);

  // Searches until the budget runs out, the stagnation rule fires or the best cost reaches the formula's
  // lower bound. `on_improvement` is called for each new best hard-feasible assignment. Called again, it
  // goes on where the last call stopped, with the same clause weights (a step limit makes turns of it).
  StopReason run(const Budget& budget, const std::function<void(const Improvement&)>& on_improvement);

  bool found_feasible() const { return found_feasible_; }
  // value[v] for v in 1..num_vars (index 0 unused); meaningful once found_feasible().
  const std::vector<std::uint8_t>& best_model() const { return best_model_; }
  maxsat::Cost best_cost() const { return best_cost_; }
  std::uint64_t steps() const { return step_; }
  // Checks of the incremental state that found it off (see SearchParams::flips_between_state_checks).
  std::uint64_t state_mismatches() const { return state_mismatches_; }

 private:
  struct ClauseState {
    std::int64_t weight;       // dynamic weight
    std::uint32_t true_count;  // true literals
    std::uint32_t true_xor;    // XOR of the variables of the true literals
  };

  void set_up();
  StopReason begin(const Budget& budget, const std::function<void(const Improvement&)>& on_improvement);
  bool start_is_optimal(const std::function<void(const Improvement&)>& on_improvement);
  StopReason stop_with_start(const Budget& budget,
                             const std::function<void(const Improvement&)>& on_improvement);
  void set_up_weights();
  void reset_weights();
  void load_assignment(const std::vector<std::uint8_t>& value);
  void recount();
  bool incremental_state_holds() const;
  void flip(std::uint32_t var);
  std::uint32_t pick_variable();
  std::uint32_t best_of_good_sample();
  std::uint32_t best_in_clause(std::uint32_t c);
  void update_weights();
  void bump_falsified(std::vector<std::uint32_t>& list, bool hard);
  void smooth_weights();
  void note_progress(const std::function<void(const Improvement&)>& on_improvement);
  void record_flip(std::uint32_t var);
  void settle_best_model();
  StopReason search(const Budget& budget, const std::function<void(const Improvement&)>& on_improvement);
  bool stalled() const;
  std::uint64_t stall_floor(std::uint64_t clauses) const;
  // How often a Debug build checks the incrementally kept state against a recount.
  static constexpr std::uint64_t kFlipsBetweenStateChecks = 4096;

  void add_score(std::uint32_t var, std::int64_t delta) {
    const std::int64_t s = (score_[var] += delta);
    if (s > 0) {
      if (good_pos_[var] < 0) {
        good_pos_[var] = static_cast<std::int32_t>(good_.size());
        good_.push_back(var);
      }
    } else if (good_pos_[var] >= 0) {
      const std::uint32_t last = good_.back();
      good_[good_pos_[var]] = last;
      good_pos_[last] = good_pos_[var];
      good_.pop_back();
      good_pos_[var] = -1;
    }
  }
  void mark_falsified(std::uint32_t c);
  void mark_satisfied(std::uint32_t c);
  bool older_or_better(std::uint32_t a, std::uint32_t b) const {
    return score_[a] > score_[b] || (score_[a] == score_[b] && stamp_[a] < stamp_[b]);
  }

  const Formula& f_;
  const SearchParams params_;
  Rng rng_;
  StartingPoint start_;
  const std::atomic<bool>* interrupt_ = nullptr;  // the budget's, for the passes over all clauses

  std::vector<std::uint8_t> value_;
  std::vector<std::int64_t> score_;
  std::vector<std::uint64_t> stamp_;  // step of the variable's last flip
  std::vector<std::int32_t> good_pos_;
  std::vector<std::uint32_t> good_;  // variables with a positive score

  std::vector<ClauseState> clauses_;
  std::vector<std::uint8_t> hard_;
  std::vector<std::uint32_t> soft_units_;  // per clause; 0 for hard clauses
  std::int64_t soft_limit_ = 0;            // in units
  std::int64_t hard_init_ = 0;             // hard_init and hard_step in units
  std::int64_t hard_step_ = 0;
  std::vector<std::uint32_t> false_pos_;
  std::vector<std::uint32_t> false_hard_;
  std::vector<std::uint32_t> false_soft_;
  std::vector<std::uint8_t> in_raised_;  // per clause: listed in raised_
  std::vector<std::uint32_t> raised_;    // clauses whose weight may be above where they started
  maxsat::Cost soft_cost_ = 0;           // original weight of falsified soft clauses, constant cost included

  bool searching_ = false;  // set up, and the start's progress noted: a new run() goes on
  std::uint64_t step_ = 0;
  std::uint64_t state_mismatches_ = 0;
  std::uint64_t progress_step_ =
      0;  // step of the last new best (or, before any, of the fewest hard falsified)
  std::uint64_t restart_step_ = 0;
  std::uint64_t stall_floor_ = 0;                // with a model of the hard clauses
  std::uint64_t stall_floor_without_model_ = 0;  // until there is one
  std::size_t fewest_false_hard_ = SIZE_MAX;
  bool found_feasible_ = false;
  // The best assignment is kept as a snapshot plus the flips made since: best_model_ with the first
  // best_trail_size_ entries of trail_ applied. Copying the whole assignment on each of thousands of
  // improvements in a row would cost more than the search on large instances; a snapshot is taken only
  // when the trail has grown past trail_limit_ and been dropped.
  std::vector<std::uint8_t> best_model_;
  std::vector<std::uint32_t> trail_;
  std::size_t best_trail_size_ = 0;
  std::size_t trail_limit_ = 0;
  bool trail_valid_ = false;  // best_model_ plus all of trail_ is the current assignment
  maxsat::Cost best_cost_ = 0;
};

}  // namespace truvik
