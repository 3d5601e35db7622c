// Symmetries of a MaxSAT formula: permutations of its literals (a variable may go to another variable or
// to its own negation) that map the hard clauses onto the hard clauses and each soft clause onto a soft
// clause of the same weight. Each maps every model onto a model of the same cost, so a search may keep,
// of each set of models the symmetries map onto each other, only one (lex_leader.h): on formulas built of
// interchangeable parts (pigeons and holes, the vertices of a graph mapped into another) that prunes most
// of what a refutation would otherwise go through again and again.
//
// They are found as the automorphisms of a coloured graph of the formula (bliss): a vertex per literal,
// joined to its negation; a vertex per clause, joined to its literals, coloured hard or by its soft weight.
// The graph search may take long on some formulas: it runs on a thread of its own, at the lowest
// priority, which the caller waits for only as long as it likes; a search left unfinished is abandoned,
// and ends within a step of its refinement.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane {

// Where a permutation of literals sends each variable it moves: (variable, image literal), sorted by
// variable; the negation of the variable goes to the negation of the image. Fixed variables are left out.
struct LiteralPermutation {
  std::vector<std::pair<int, int>> images;
};

struct SymmetryLimits {
  // Formulas whose graph has more edges (literal occurrences plus variables) are not searched: the graph
  // would cost more memory than the search is likely to pay back. bliss holds about 140 bytes per edge,
  // and the instances whose search symmetries shortened have a few tens of thousands.
  std::size_t max_graph_edges = 500'000;
  // Generators kept beyond this many are dropped (the search still goes on to its end).
  std::size_t max_generators = 20'000;
};

class SymmetrySearch {
 public:
  // Builds the formula's graph and starts the search on a thread of its own. Null when the graph would
  // be larger than the limits allow, when no thread can be had, or when `stopping` answered true while the
  // graph was built (it is asked every thousand clauses).
  static std::unique_ptr<SymmetrySearch> start(const maxsat::Instance& instance, const SymmetryLimits& limits,
                                               const std::function<bool()>& stopping);
  // Abandons a search still running, and joins its thread.
  ~SymmetrySearch();
  SymmetrySearch(const SymmetrySearch&) = delete;
  SymmetrySearch& operator=(const SymmetrySearch&) = delete;

  // The search has ended: generators() may be read.
  bool done() const;
  // Waits until the search ends, `deadline` passes or `stopping` answers true (asked every few
  // milliseconds). True when the search has ended.
  bool wait_until(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& stopping) const;
  // Requires done(): generators of the formula's symmetry group (none when it has no symmetry).
  const std::vector<LiteralPermutation>& generators() const;

  struct Shared;  // what the search's thread owns with it

 private:
  explicit SymmetrySearch(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace molvane
