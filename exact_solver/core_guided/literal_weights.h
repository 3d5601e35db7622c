// The weight of each objective literal of the core-guided search, in a table indexed by literal: on
// instances with millions of soft clauses nearly every variable has one, and a table costs a fraction of
// the memory and time of a hash map.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane {

// A literal's place in tables indexed by literal: 2|lit|, plus one when negative.
inline std::size_t literal_index(int lit) {
  assert(lit != 0);
  return 2 * static_cast<std::size_t>(std::abs(lit)) + (lit < 0);
}

class LiteralWeights {
 public:
  using Cost = maxsat::Cost;

  // 0 for a literal that is not (or no longer) an objective literal.
  Cost at(int lit) const {
    const std::size_t i = literal_index(lit);
    if (i >= weight_.size()) return 0;
    return weight_[i] == kHeavy ? heavy_.at(i) : weight_[i];
  }
  void set(int lit, Cost weight) {
    const std::size_t i = literal_index(lit);
    grow_to(i);
    if (weight_[i] == kHeavy) heavy_.erase(i);
    if (weight >= kHeavy) {
      weight_[i] = kHeavy;
      heavy_[i] = weight;
    } else {
      weight_[i] = static_cast<std::uint64_t>(weight);
    }
  }
  // Requires: weight <= at(lit).
  void subtract(int lit, Cost weight) {
    assert(weight <= at(lit));
    set(lit, at(lit) - weight);
  }
  // Adds to the literal's weight; true when it was not listed before (it becomes listed).
  bool add(int lit, Cost weight) {
    set(lit, at(lit) + weight);
    const std::size_t i = literal_index(lit);
    const bool was_listed = listed_[i] != 0;
    listed_[i] = 1;
    return !was_listed;
  }
  void erase(int lit) {
    const std::size_t i = literal_index(lit);
    if (i >= weight_.size()) return;
    set(lit, 0);
    listed_[i] = 0;
  }

  // Makes the tables cover variables 1..max_var at once, a piece at a time with a look at `stopping`
  // between pieces: on millions of variables the doublings as literals come in copy hundreds of megabytes
  // in calls no stop request ends. False when a stop came first (the tables still work, just smaller).
  bool make_room(int max_var, const std::function<bool()>& stopping) {
    const std::size_t size = literal_index(-std::max(max_var, 1)) + 1;
    if (size <= weight_.size()) return true;
    weight_.reserve(size);
    listed_.reserve(size);
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    while (weight_.size() < size) {
      if (stopping()) return false;
      const std::size_t next = std::min(size, weight_.size() + kPiece);
      weight_.resize(next, 0);
      listed_.resize(next, 0);
    }
    return true;
  }

 private:
  void grow_to(std::size_t i) {
    if (i < weight_.size()) return;
    const std::size_t size = std::max(i + 1, weight_.size() + weight_.size() / 2);
    weight_.resize(size, 0);
    listed_.resize(size, 0);
  }

  // Weights of 2^64 - 1 or more (sums of copies of a soft clause, of the heaviest weights) are kept aside:
  // a table of 128-bit weights for every literal cost 144 MB on 4.5 million variables.
  static constexpr std::uint64_t kHeavy = UINT64_MAX;
  std::vector<std::uint64_t> weight_;  // kHeavy: the weight is in heavy_
  std::unordered_map<std::size_t, Cost> heavy_;
  std::vector<std::uint8_t> listed_;
};

}  // namespace molvane
