// The weight of each objective literal of the core-guided search, in a table indexed by literal: on
// instances with millions of soft clauses nearly every variable has one, and a table costs a fraction of
// the memory and time of a hash map.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
    return i < weight_.size() ? weight_[i] : 0;
  }
  Cost& operator[](int lit) {
    grow_to(literal_index(lit));
    return weight_[literal_index(lit)];
  }
  // Adds to the literal's weight; true when it was not listed before (it becomes listed).
  bool add(int lit, Cost weight) {
    const std::size_t i = literal_index(lit);
    grow_to(i);
    weight_[i] += weight;
    const bool was_listed = listed_[i] != 0;
    listed_[i] = 1;
    return !was_listed;
  }
  void erase(int lit) {
    const std::size_t i = literal_index(lit);
    if (i >= weight_.size()) return;
    weight_[i] = 0;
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

  std::vector<Cost> weight_;
  std::vector<std::uint8_t> listed_;
};

}  // namespace molvane
