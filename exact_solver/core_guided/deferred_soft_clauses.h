// Soft clauses kept out of the SAT solver until a model needs them. On instances with millions of soft
// clauses, the selector and the clause each one gets are most of the SAT solver's memory, while the known
// model already satisfies most of them. Those wait here; each model of the solver that falsifies some of them
// brings those in. A core over the clauses loaded is a core of the whole instance, so every lower bound stays
// valid; and a model ends a weight level only once it falsifies no waiting clause, so no level is closed, and
// no optimum claimed, on clauses the solver has not seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "exact_solver/sat/solver_room.h"
#include "maxsat_core/instance.h"

namespace molvane {

class DeferredSoftClauses {
 public:
  struct Held {
    std::size_t clause;      // index in the instance
    std::size_t first_copy;  // the first soft clause with the same literals: copies share a selector
  };

  void hold(Held held) { held_.push_back(held); }
  bool empty() const { return held_.empty(); }
  std::size_t size() const { return held_.size(); }

  // Removes the held clauses whose literals are all false (as `is_true` says) and returns them, in the
  // order they were held (a first copy before its copies).
  std::vector<Held> take_falsified(const maxsat::Instance& instance, const std::function<bool(int)>& is_true);
  std::vector<Held> take_all() { return std::exchange(held_, {}); }

  const std::vector<Held>& held() const { return held_; }

  // After the rounds allowed, the clauses that still wait are in the solver behind this literal, which
  // every solve of the search assumes; 0 while there is none.
  int guard() const { return guard_; }
  void guard_with(int guard) { guard_ = guard; }

  // Counts a model that brought some in; `cores`: the cores found so far. Returns how many such models
  // came one after the other with no core between them, this one included.
  std::uint64_t count_round(std::uint64_t cores) {
    rounds_in_a_row_ = cores == cores_at_last_round_ ? rounds_in_a_row_ + 1 : 1;
    cores_at_last_round_ = cores;
    return rounds_in_a_row_;
  }

 private:
  std::vector<Held> held_;
  int guard_ = 0;
  std::uint64_t rounds_in_a_row_ = 0;
  std::uint64_t cores_at_last_round_ = 0;
};

// Whether the soft clauses that `model` satisfies wait outside the SAT solver: on instances with at least
// `from` soft clauses of two literals or more (each of which would get a selector). If so, the room the
// solver needs for the instance's variables and the selectors of the clauses `model` falsifies.
std::optional<SearchRoom> room_when_deferring(const maxsat::Instance& instance,
                                              const maxsat::Assignment& model, std::size_t from);

}  // namespace molvane
