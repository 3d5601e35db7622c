/*
 * Builds a full assignment one variable at a time while tracking which clauses shrink to a single
 * open literal. assign() updates the clause counters and queues new units; run() serves a hard
 * unit, else a soft one, else the next free variable in shuffled order, and starts again from the
 * hard units after each assignment. Queued entries can go out of date, so they are checked when
 * taken up.
 */
#include "initial_assignment.h"

#include <numeric>
#include <utility>

namespace truvik {
namespace {

constexpr std::uint8_t kUnassigned = 2;

class Decimation {
 public:
  Decimation(const Formula& f, Rng& rng, std::uint32_t samples, const std::function<bool()>& hurry)
      : f_(f),
        rng_(rng),
        hurry_(hurry),
        samples_(samples == 0 ? 1 : samples),
        value_(f.num_vars + 1, kUnassigned),
        open_(f.num_clauses()),
        satisfied_(f.num_clauses(), 0) {
    for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
      open_[c] = static_cast<std::uint32_t>(f.clause(c).size());
      if (open_[c] == 1) note_unit(c);
    }
  }

  // Call once only: the result is moved out of value_.
  std::vector<std::uint8_t> run() {
    std::vector<std::uint32_t> order(f_.num_vars);
    std::iota(order.begin(), order.end(), 1u);
    for (std::size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[rng_.below(static_cast<std::uint32_t>(i))]);
    }
    // Only moves forward, since an assigned variable never becomes free again; all the skipping
    // together costs one pass over order.
    std::size_t next_free = 0;
    for (std::uint64_t assigned = 1;; ++assigned) {
      // The counter starts at 1, so the first look comes after 4095 assignments.
      if (assigned % kAssignmentsBetweenLooks == 0 && hurry_ && hurry_()) {
        assign_the_rest_at_random(order);
        break;
      }
      if (assign_hard_unit() || assign_soft_unit()) continue;
      while (next_free < order.size() && value_[order[next_free]] != kUnassigned) ++next_free;
      if (next_free == order.size()) break;
      assign(order[next_free], rng_.coin());
    }
    // Index 0 belongs to no variable and would otherwise keep kUnassigned.
    value_[0] = 0;
    return std::move(value_);
  }

 private:
  static constexpr std::uint64_t kAssignmentsBetweenLooks = 4096;

  void assign_the_rest_at_random(const std::vector<std::uint32_t>& order) {
    for (std::uint32_t var : order) {
      if (value_[var] == kUnassigned) value_[var] = rng_.coin() ? 1 : 0;
    }
  }

  // A queued clause may since have been satisfied, or have lost its last open literal, which
  // leaves open_ at 0.
  bool is_unit(std::uint32_t c) const { return !satisfied_[c] && open_[c] == 1; }

  void note_unit(std::uint32_t c) { (f_.is_hard(c) ? hard_units_ : soft_units_).push_back(c); }

  bool assign_hard_unit() {
    while (!hard_units_.empty()) {
      const std::uint32_t c = hard_units_.back();
      hard_units_.pop_back();
      if (is_unit(c)) {
        satisfy_unit(c);
        return true;
      }
    }
    return false;
  }

  // Best of a few sampled soft units (by weight); stale entries met on the way are dropped, so the loop
  // ends once a live unit is sampled or the list runs empty.
  bool assign_soft_unit() {
    while (!soft_units_.empty()) {
      std::uint32_t best = UINT32_MAX;
      for (std::uint32_t s = 0; s < samples_ && !soft_units_.empty(); ++s) {
        const std::uint32_t i = rng_.below(static_cast<std::uint32_t>(soft_units_.size()));
        const std::uint32_t c = soft_units_[i];
        if (!is_unit(c)) {
          // Filling the gap with the last entry removes in constant time; the list's order does
          // not matter because picks are random.
          soft_units_[i] = soft_units_.back();
          soft_units_.pop_back();
        } else if (best == UINT32_MAX || f_.weights[c] > f_.weights[best]) {
          best = c;
        }
      }
      if (best != UINT32_MAX) {
        satisfy_unit(best);
        return true;
      }
    }
    return false;
  }

  void satisfy_unit(std::uint32_t c) {
    for (Lit lit : f_.clause(c)) {
      if (value_[var_of(lit)] == kUnassigned) {
        assign(var_of(lit), !is_negated(lit));
        return;
      }
    }
  }

  // Relies on a clause holding a variable at most once, which build_formula ensures, so one
  // decrement per occurrence is exact. With x false, the clause (x or not y) drops from 2 open
  // literals to 1 and is queued; a drop to 0 means it is falsified, and it stays so. Satisfied
  // clauses are skipped, so their open_ is no longer kept up to date.
  void assign(std::uint32_t var, bool value) {
    value_[var] = value ? 1 : 0;
    for (Occurrence occ : f_.occurrences(var)) {
      const std::uint32_t c = occ >> 1;
      if (satisfied_[c]) continue;
      if (((occ & 1) != 0) == value) {
        satisfied_[c] = 1;
      } else if (--open_[c] == 1) {
        note_unit(c);
      }
    }
  }

  const Formula& f_;
  Rng& rng_;
  const std::function<bool()>& hurry_;
  // At least 1: with 0, assign_soft_unit would neither pick nor drop an entry and would loop
  // forever.
  const std::uint32_t samples_;
  std::vector<std::uint8_t> value_;
  std::vector<std::uint32_t> open_;  // unassigned literals of each clause not yet satisfied
  std::vector<std::uint8_t> satisfied_;
  std::vector<std::uint32_t> hard_units_;
  std::vector<std::uint32_t> soft_units_;
};

}  // namespace

std::vector<std::uint8_t> initial_assignment(const Formula& formula, Rng& rng,
                                             std::uint32_t soft_unit_samples,
                                             const std::function<bool()>& hurry) {
  return Decimation(formula, rng, soft_unit_samples, hurry).run();
}

}  // namespace truvik
