// The flips each turn of the local search in turns with the cores gets (local_search_take_turns.cpp): a
// number that follows the work the cut-short core solve did, so that both grow together and the search
// returns to the cores as often as before (a solver that gives up at once gets turns as short).
#pragma once

#include <algorithm>
#include <cstdint>

namespace molvane {

class LocalSearchShare {
 public:
  // `solve_work`: what the core solve that ran out of budget did (SatOracle::work_done()).
  std::uint64_t flips_for(std::int64_t solve_work) const {
    return std::max<std::uint64_t>((kFlipsPerWork * static_cast<std::uint64_t>(solve_work)) >> halvings_, 1);
  }

  // A turn that does not lower the incumbent halves the next one's share, one that does doubles it.
  void after_turn(bool improved) {
    halvings_ = improved ? std::max(halvings_ - 1, 0) : std::min(halvings_ + 1, kMostHalvings);
  }

 private:
  // A flip costs far less than a unit of the SAT solver's work (about a conflict) on the formulas whose
  // solves run out of budget (thousands of conflicts a second against millions of flips): the turns take a
  // share of the time, not most of it.
  static constexpr std::uint64_t kFlipsPerWork = 250;
  // The share is kFlipsPerWork halved this many times (down to kMostHalvings, up to the full share). The
  // first turn has an eighth: where the SAT solver finds the models, the flips cost little (a full first
  // turn could nearly double the time of such a proof), and where the flips find them the share grows
  // within a few turns.
  static constexpr int kFirstHalvings = 3;
  static constexpr int kMostHalvings = 6;

  int halvings_ = kFirstHalvings;
};

}  // namespace molvane
