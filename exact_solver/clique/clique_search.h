// Branch and bound for a heaviest clique, on bit sets.
//
// The vertices are numbered in a peeling order (clique_search.cpp). A node holds the clique built so far
// and its candidates (the vertices adjacent to all of it). The candidates are coloured greedily, each
// colour class a set of pairwise non-adjacent vertices taken in vertex order, so that a class holds at most
// one vertex of any clique and its heaviest vertex bounds what the class adds. Listing the candidates
// class by class, the sum of the first weights of the classes up to a candidate bounds every clique among
// the candidates up to it. The node branches on the candidates from the last back: each one joins the
// clique, its neighbours among the earlier candidates are the child's candidates, and then it leaves the
// candidates for good; it stops as soon as the bound of what is left cannot beat the best clique. Greedy
// cliques grown from the first vertices give it a floor to beat from the start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane {

class CliqueSearch {
 public:
  using Cost = maxsat::Cost;

  // Rows of bits, one per vertex: bit v of row u is set when u and v are not adjacent (symmetric).
  using Rows = std::vector<std::vector<std::uint64_t>>;

  // A heaviest clique of the graph on vertices 0..n-1 whose non-edges `non_adjacent` lists; `weight[v]`
  // > 0. Takes time in n * n (about a tenth of a second for 8192 vertices).
  CliqueSearch(const std::vector<Cost>& weight, const Rows& non_adjacent);

  struct Hooks {
    std::function<bool()> stopping;  // asked every few thousand nodes
    // Each clique heavier than all before; false ends the search (as a stop does).
    std::function<bool(const std::vector<int>&)> improved;
    std::function<void(Cost)> bound;  // no clique weighs more (raised as the top level advances)
  };

  // Searches for a clique heavier than `floor`; returns false when stopped. Afterwards best_weight() is
  // the heaviest clique's weight, or `floor` when none is heavier.
  bool run(Cost floor, const Hooks& hooks);

  Cost best_weight() const { return best_; }
  std::uint64_t nodes() const { return nodes_; }

 private:
  using Bits = std::vector<std::uint64_t>;
  // What one level of the search keeps: its candidates and their colouring.
  struct Level {
    Bits candidates;
    std::vector<int> order;   // the candidates class by class
    std::vector<Cost> bound;  // bound[i]: no clique among order[0..i] weighs more
  };

  void colour(Level& level);
  // A clique grown from `start`, each time by the candidate that keeps the most weight in reach; its
  // weight in `weight`.
  std::vector<int> greedy_clique(int start, Cost& weight) const;
  // Greedy cliques from the first vertices, offered before the search to raise the floor it must beat.
  // False when stopped.
  bool start_greedily();
  bool expand(std::size_t depth, Cost weight_so_far);
  Level& level(std::size_t depth);

  std::size_t words_ = 0;
  std::vector<int> vertex_of_;  // bit position -> caller's vertex
  std::vector<Cost> weight_;    // by bit position, heaviest first
  std::vector<Bits> adjacent_;  // by bit position
  std::vector<Level> levels_;
  std::vector<int> clique_;  // bit positions
  Cost best_ = 0;
  std::uint64_t nodes_ = 0;
  bool stopped_ = false;
  const Hooks* hooks_ = nullptr;
};

}  // namespace molvane
