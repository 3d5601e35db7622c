#include "greedy_start/greedy_assignment.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>
#include <utility>

#include "maxsat_core/huge_pages.h"
#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"

namespace greedy {
namespace {

constexpr std::uint8_t kUnassigned = 2;

// Asks `abandon` (may be empty) every so many clauses or assignments.
auto abandon_poll_of(const std::function<bool()>& abandon) {
  return maxsat::StopPoll(maxsat::poll_interval::kSearchStep, [&abandon] { return abandon && abandon(); });
}

// What the pass keeps per clause, packed in one word so that a visit costs one cache miss: how many
// literals are unassigned (or that the clause is satisfied), whether it is hard, and the XOR of its
// unassigned literals, which is the open literal itself once the clause is unit.
using ClauseWord = std::size_t;
static_assert(sizeof(ClauseWord) >= 2 * sizeof(std::uint32_t), "a clause word holds two 32-bit halves");

class ClauseState {
 public:
  ClauseState(std::span<const Lit> clause, bool hard)
      : open_(static_cast<std::uint32_t>(clause.size()) | (hard ? kHardBit : 0)) {
    for (Lit lit : clause) open_xor_ ^= lit;
  }
  explicit ClauseState(ClauseWord word)
      : open_(static_cast<std::uint32_t>(word)), open_xor_(static_cast<Lit>(word >> 32)) {}
  ClauseWord word() const { return ClauseWord{open_xor_} << 32 | open_; }

  bool unit() const { return (open_ & kCountMask) == 1; }
  bool hard() const { return (open_ & kHardBit) != 0; }
  Lit open_literal() const { return open_xor_; }
  // The literal got a value: true satisfies the clause, false leaves one literal fewer open. Returns the
  // number of literals left open (1: now unit, 0: now false for good), kSatisfied for a satisfied clause.
  std::uint32_t take_literal(Lit lit, bool made_true) {
    const std::uint32_t count = open_ & kCountMask;
    const bool satisfied = count == kSatisfied;
    const bool falsified = !satisfied && !made_true;
    const std::uint32_t hard = open_ & kHardBit;
    open_ = made_true && !satisfied ? hard | kSatisfied : open_ - (falsified ? 1 : 0);
    open_xor_ ^= falsified ? lit : 0;
    return open_ & kCountMask;
  }

  // A clause has fewer literals than the formula has variables, so fewer than 2^31 - 1 (see take_formula):
  // the top bit and the all-ones count are free.
  static constexpr std::uint32_t kHardBit = 1u << 31;
  static constexpr std::uint32_t kCountMask = kHardBit - 1;
  static constexpr std::uint32_t kSatisfied = kCountMask;

 private:
  std::uint32_t open_ = 0;
  Lit open_xor_ = 0;
};

class Decimation {
 public:
  Decimation(const Formula& f, Rng& rng, std::uint32_t samples, const std::function<bool()>& hurry,
             std::vector<ClauseWord> storage, const std::function<bool()>& abandon)
      : f_(f),
        rng_(rng),
        hurry_(hurry),
        abandon_(abandon),
        samples_(samples == 0 ? 1 : samples),
        value_(f.num_vars + 1, kUnassigned),
        clauses_(std::move(storage)),
        cost_(f.constant_cost) {
    clauses_.clear();
    // Read at random throughout: 2 MB pages spare most address-translation misses.
    maxsat::reserve_with_huge_pages(clauses_, f.num_clauses());
    auto abandon_poll = abandon_poll_of(abandon_);
    for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
      if (abandon_poll()) throw SetUpStopped();
      const bool hard = f.is_hard(c);
      if (!hard) {
        heaviest_soft_ = std::max(heaviest_soft_, f.weights[c]);
        lightest_soft_ = std::min(lightest_soft_, f.weights[c]);
      }
      clauses_.push_back(ClauseState(f.clause(c), hard).word());
      if (state(c).unit()) note_unit(c, false);
    }
    weighted_ = heaviest_soft_ != lightest_soft_;
    if (!weighted_) std::vector<maxsat::Weight>().swap(soft_unit_weights_);
    sample_size_ = weighted_ ? samples_ : 1;
    ahead_.resize(kAhead * sample_size_);
    sample_.resize(sample_size_);
  }

  StartingPoint run() {
    maxsat::enter_phase("greedy start");
    std::vector<std::uint32_t> order(f_.num_vars);
    std::iota(order.begin(), order.end(), 1u);
    for (std::size_t i = order.size(); i > 1; --i) {
      std::swap(order[i - 1], order[rng_.below(static_cast<std::uint32_t>(i))]);
    }
    std::size_t next_free = 0;
    for (std::uint64_t assigned = 1;; ++assigned) {
      if (assigned % maxsat::poll_interval::kSearchStep == 0) {
        check_abandon();
        if (hurry_ && hurry_()) {
          assign_the_rest_at_random(order);
          break;
        }
      }
      if (assign_hard_unit() || assign_soft_unit()) continue;
      while (next_free < order.size() && value_[order[next_free]] != kUnassigned) ++next_free;
      if (next_free == order.size()) break;
      assign(order[next_free], rng_.coin());
    }
    value_[0] = 0;
    return StartingPoint{std::move(value_), falsified_hard_, cost_};
  }

 private:
  void assign_the_rest_at_random(const std::vector<std::uint32_t>& order) {
    auto abandon_poll = abandon_poll_of(abandon_);
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (abandon_poll()) throw SetUpStopped();
      if (value_[order[i]] == kUnassigned) assign(order[i], rng_.coin());
    }
  }

  void check_abandon() const {
    if (abandon_ && abandon_()) throw SetUpStopped();
  }

  // During the pass a new hard unit is satisfied soon, and the units one after the other: its variable's
  // occurrences are fetched at once.
  void note_unit(std::uint32_t c, bool during_pass) {
    if (state(c).hard()) {
      hard_units_.push_back(c);
      if (during_pass) __builtin_prefetch(&f_.occs[f_.occ_begin[var_of(state(c).open_literal())]]);
    } else {
      soft_unit_lits_.push_back(state(c).open_literal());
      if (weighted_) soft_unit_weights_.push_back(f_.weights[c]);
    }
  }

  void note_falsified(std::uint32_t c) {
    if (state(c).hard()) {
      ++falsified_hard_;
    } else {
      cost_ += f_.weights[c];
    }
  }

  bool assign_hard_unit() {
    while (!hard_units_.empty()) {
      const std::uint32_t c = hard_units_.back();
      hard_units_.pop_back();
      if (state(c).unit()) {
        satisfy_unit(c);
        return true;
      }
    }
    return false;
  }

  // The heaviest of a few sampled soft units (the first sampled among equals). Only the chosen one is
  // looked at: when it is no longer unit it is dropped and a new sample drawn, so stale entries cost
  // nothing until they are picked. A unit clause changes only when its open literal gets a value, so the
  // variable's value tells whether it still is unit, without a look at the clause.
  bool assign_soft_unit() {
    while (!soft_unit_lits_.empty()) {
      const auto size = static_cast<std::uint32_t>(soft_unit_lits_.size());
      const std::uint32_t best = heaviest_of(next_sample(size), size);
      const Lit lit = soft_unit_lits_[best];
      drop_soft_unit(best);
      if (value_[var_of(lit)] == kUnassigned) {
        assign(var_of(lit), !is_negated(lit));
        return true;
      }
    }
    return false;
  }

  void drop_soft_unit(std::uint32_t index) {
    soft_unit_lits_[index] = soft_unit_lits_.back();
    soft_unit_lits_.pop_back();
    if (weighted_) {
      soft_unit_weights_[index] = soft_unit_weights_.back();
      soft_unit_weights_.pop_back();
    }
  }

  // The first index below `size` that holds the heaviest unit; `size` when there is none.
  std::uint32_t heaviest_of(std::span<const std::uint32_t> sample, std::uint32_t size) const {
    std::uint32_t best = size;
    for (std::uint32_t i : sample) {
      if (i < size && (best == size || (weighted_ && soft_unit_weights_[i] > soft_unit_weights_[best]))) {
        best = i;
      }
    }
    return best;
  }

  // Samples are drawn kAhead picks early, and what a pick will touch is fetched in stages on the way, so
  // that a pick waits for no miss of its own: picks follow one another, and their misses would otherwise
  // add up. The list entries are fetched when drawn; half-way the heaviest is chosen and its variable's
  // value and offset fetched; two picks ahead the variable's occurrences, one pick ahead the
  // clauses they name. An index that the shrinking list has left behind is drawn again.
  std::span<const std::uint32_t> next_sample(std::uint32_t size) {
    if (!ahead_drawn_) {
      for (std::uint32_t& index : ahead_) index = rng_.below(size);
      ahead_drawn_ = true;
    }
    const auto slot = std::span(ahead_).subspan(ahead_next_ * sample_size_, sample_size_);
    for (std::size_t i = 0; i < sample_size_; ++i) {
      sample_[i] = slot[i] < size ? slot[i] : rng_.below(size);
      slot[i] = rng_.below(size);
      __builtin_prefetch(&soft_unit_lits_[slot[i]]);
      if (weighted_) __builtin_prefetch(&soft_unit_weights_[slot[i]]);
    }
    const std::size_t half_way_slot = (ahead_next_ + kAhead / 2) % kAhead;
    const std::uint32_t half_way =
        heaviest_of(std::span(ahead_).subspan(half_way_slot * sample_size_, sample_size_), size);
    ahead_var_[half_way_slot] = 0;
    if (half_way < size) {
      const std::uint32_t var = var_of(soft_unit_lits_[half_way]);
      ahead_var_[half_way_slot] = var;
      __builtin_prefetch(&value_[var]);
      __builtin_prefetch(&f_.occ_begin[var]);
    }
    if (const std::uint32_t var = ahead_var_[(ahead_next_ + 2) % kAhead]; var != 0) {
      __builtin_prefetch(&f_.occs[f_.occ_begin[var]]);
    }
    if (const std::uint32_t var = ahead_var_[(ahead_next_ + 1) % kAhead]; var != 0) {
      const auto occurrences = f_.occurrences(var);
      for (Occurrence occ : occurrences.first(std::min(occurrences.size(), kClausesFetchedAhead))) {
        __builtin_prefetch(&clauses_[occ >> 1]);
      }
    }
    ahead_next_ = (ahead_next_ + 1) % kAhead;
    return sample_;
  }

  ClauseState state(std::uint32_t c) const { return ClauseState(clauses_[c]); }

  void satisfy_unit(std::uint32_t c) {
    const Lit lit = state(c).open_literal();
    assign(var_of(lit), !is_negated(lit));
  }

  // Per occurrence: a satisfied clause stays so, a matching literal satisfies the clause, any other is
  // made false. Written without branches on the clause's state, which is as good as random here.
  void assign(std::uint32_t var, bool value) {
    value_[var] = value ? 1 : 0;
    const Lit false_lit = 2 * var + (value ? 1 : 0);
    const std::uint32_t satisfying_polarity = value ? 1 : 0;
    for (Occurrence occ : f_.occurrences(var)) {
      const std::uint32_t c = occ >> 1;
      ClauseState clause(clauses_[c]);
      const std::uint32_t open = clause.take_literal(false_lit, (occ & 1) == satisfying_polarity);
      clauses_[c] = clause.word();
      if (open == 1) {
        note_unit(c, true);
      } else if (open == 0) {
        note_falsified(c);
      }
    }
  }

  const Formula& f_;
  Rng& rng_;
  const std::function<bool()>& hurry_;
  const std::function<bool()>& abandon_;
  const std::uint32_t samples_;
  std::vector<std::uint8_t> value_;
  std::vector<ClauseWord> clauses_;
  maxsat::Weight heaviest_soft_ = 0;
  maxsat::Weight lightest_soft_ = maxsat::kMaxSoftWeight;
  std::size_t falsified_hard_ = 0;
  maxsat::Cost cost_;
  std::vector<std::uint32_t> hard_units_;
  // Soft unit clauses by their open literal, and by their weight in a list of its own when the soft
  // weights differ (the first clauses are noted before that is known).
  std::vector<Lit> soft_unit_lits_;
  std::vector<maxsat::Weight> soft_unit_weights_;
  bool weighted_ = true;
  static constexpr std::size_t kAhead = 8;
  // Enough for the clauses of a typical variable; a pick that turns out stale must not cost a long list.
  static constexpr std::size_t kClausesFetchedAhead = 32;
  std::size_t sample_size_;           // soft units sampled per pick: one when all weigh the same
  std::vector<std::uint32_t> ahead_;  // the samples of the next kAhead picks, slot after slot
  std::vector<std::uint32_t> sample_;
  std::array<std::uint32_t, kAhead> ahead_var_{};  // per slot: the variable of its heaviest unit, 0 if none
  std::size_t ahead_next_ = 0;
  bool ahead_drawn_ = false;
};

}  // namespace

StartingPoint initial_assignment(const Formula& formula, Rng& rng, std::uint32_t soft_unit_samples,
                                 const std::function<bool()>& hurry, std::vector<std::size_t> storage,
                                 const std::function<bool()>& abandon) {
  maxsat::enter_phase("setting up the greedy start");
  return Decimation(formula, rng, soft_unit_samples, hurry, std::move(storage), abandon).run();
}

}  // namespace greedy
