// Depth-first branch and bound over the variables (the engine behind solve_branch_and_bound).
//
// Each node: propagate the hard clauses (and the soft ones heavy enough to act as hard, see below), bound,
// then branch on the variable the heuristic picks. Bounding (bound_node) in order:
//   1. inconsistent subsets from unit propagation; those whose resolution adds only short clauses are
//      resolved away (the node's cost rises, children inherit it), the others are set aside for this node;
//   2. failed literals: a short refutation of a probed x becomes the unit {¬x}; otherwise, when both
//      signs of a variable lead to a subset, their union is one more subset; when one sign alone reaches
//      the upper bound the variable takes the other;
//   3. a soft unit clause whose remaining weight would lift cost + bound to the upper bound becomes true.
// Anything fixed by 2 or 3 is propagated and the bound starts again.
//
// Every bound is relative to the incumbent: a node is cut when no model below it can be strictly cheaper
// than the incumbent, and a soft clause of weight >= upper bound - cost is treated as hard. So when the
// tree is exhausted, the incumbent is optimal (or, without one, the hard clauses have no model).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "exact_solver/branch_and_bound/bnb_branching.h"
#include "exact_solver/branch_and_bound/bnb_formula.h"
#include "exact_solver/branch_and_bound/bnb_subsets.h"
#include "exact_solver/shared_state/model_exchange.h"
#include "exact_solver/shared_state/search_context.h"

namespace molvane::bnb {

// How far the bounding goes; the defaults are what the benchmark favoured (measurements:
// bench/pipeline/report/tuning-notes.md).
struct SearchOptions {
  bool resolve_subsets = true;  // turn subsets into the empty clause (MaxSAT resolution)
  // Largest compensation clause a resolution of a subset may add. Backward resolution of a Max-2-SAT
  // refutation needs three-literal clauses; allowing them resolves many more subsets.
  int max_resolved_clause = 3;
  // The same for the refutation of a probed literal. Its unit {¬x} is propagated at every later probe, and
  // three-literal clauses left on that path cost more than they bring.
  int max_resolved_probe_clause = 2;
  bool failed_literals = true;
  // Probing costs two propagations per variable: only near the root (depth below failed_literal_depth) and
  // where the gap, upper bound - bound, is at most failed_literal_gap times the mean soft weight (0:
  // always). Probes fail far more often when most clauses are binary, so the gap allowed is then wider.
  int failed_literal_gap = 4;
  int failed_literal_gap_when_binary = 16;
  std::size_t failed_literal_depth = 8;
  // Beyond that depth only this many variables are probed, those occurring most in both signs in short
  // clauses: probing all saves few nodes for the time it takes.
  std::size_t probes_beyond_depth = 25;
  // Turn refutations of a probed x into the unit {¬x}: a large gain on some instances outweighs a loss on
  // a few.
  bool resolve_failed_literals = true;
  // Children inherit the subsets set aside instead of finding them again (incremental bounding). Faster per
  // node on Max-2-SAT, but the weaker bound makes the tree larger, hence off.
  bool keep_subsets = false;
  // Where the soft weights share a dominant common part, what kept subsets leave of a clause's weight
  // below it is not used by further subsets (SubsetFinder::ignore_pieces_below). Off only in tests.
  bool ignore_residue_pieces = true;
};

struct SearchStatistics {
  std::uint64_t nodes = 0;
  std::uint64_t subsets = 0;           // inconsistent subsets found by propagation
  std::uint64_t resolved_subsets = 0;  // of which turned into the empty clause
  std::uint64_t failed_literal_subsets = 0;
  std::uint64_t fixed_literals = 0;  // literals fixed by bounding
  std::uint64_t leaves = 0;
  std::uint64_t outside_models_taken_up = 0;  // outside models that became the incumbent
};

// How a round of bounding ended: the node is cut, the bound is final for the node (literals may have been
// fixed), or the formula changed so that unit propagation may find more.
enum class Bounding { cut, settled, again };

class Search {
 public:
  // `outside_models` (may be null): models a search beside it publishes, each cheaper one taken up as the
  // incumbent at the next node.
  Search(SearchContext& context, SearchOptions options = {}, ModelExchange* outside_models = nullptr);
  // Searches the whole tree, or only the part where the `assumptions` hold (a cube: the search is then
  // exhaustive for that part alone, and so is what it returns).
  EngineResult run(std::span<const Lit> assumptions = {});
  // Only bounds the root, for a lower bound on the whole tree before it is searched in parts: the bound,
  // or the upper bound when the root is cut (kInfiniteCost without an incumbent). Use instead of run().
  Cost bound_root();
  const SearchStatistics& statistics() const { return statistics_; }

 private:
  struct Frame {
    Lit decision;
    bool second_branch;
    std::size_t trail_mark;
    std::size_t finder_mark;
    Cost cost_mark;
  };

  bool start(std::span<const Lit> assumptions);
  bool propagate_root();
  bool assign_and_propagate(Lit lit);
  bool acts_as_hard(int clause) const;
  bool bound_node();
  Bounding bound_once(std::vector<Lit>& fixed);
  void resolve_complementary_units();
  bool add_unit_subsets();
  Bounding add_failed_literal_subsets(std::vector<Lit>& fixed);
  bool worth_probing() const;
  void choose_variables_to_probe();
  bool resolve_probe(Lit probed, const InconsistentSubset& subset);
  void add_unit_fixings(std::vector<Lit>& fixed);
  void undo_to(const Frame& frame);
  // Whether cost + kept subsets + `extra` reaches the upper bound.
  bool reaches_upper_bound(Cost extra) const { return cost_ + finder_.kept_weight() + extra >= upper_bound_; }
  // False when a stop request cut the check of the leaf's model short (the model is not kept).
  bool record_leaf();
  // Takes up the model found beside the search when it changed since the last look (and is cheaper).
  // False as record_leaf.
  bool take_up_outside_model();
  bool keep_offered(const maxsat::Assignment& model);
  EngineResult finish_exhausted();

  SearchContext& context_;
  SearchOptions options_;
  Formula formula_;
  SubsetFinder finder_;
  BranchingHeuristic heuristic_;
  Cost cost_ = 0;                     // weight of the node's false soft clauses (and empty clauses)
  Cost upper_bound_ = kInfiniteCost;  // the incumbent's cost, or no_model_bound_ without one
  // Above what any model of the hard clauses costs: with no incumbent it still bounds the search, so that
  // hard clauses without a model end it (their refutations would otherwise raise the bound forever).
  Cost no_model_bound_ = kInfiniteCost;
  Cost node_bound_ = 0;        // cost + lower bound of the last bounded node
  std::size_t depth_ = 0;      // decisions above the current node
  Cost probing_gap_ = 0;       // see SearchOptions::failed_literal_gap
  bool inconsistent_ = false;  // a leaf's cost disagreed with the checker: no proof
  std::vector<int> unit_queue_;
  std::vector<int> to_probe_;  // scratch of add_failed_literal_subsets
  std::vector<std::pair<int, int>> probe_scores_;
  ModelExchange* const outside_models_;
  std::uint64_t outside_version_ = 0;  // of the last outside model looked at
  maxsat::Assignment outside_model_;   // scratch of take_up_outside_model
  std::vector<int> unit_of_;  // per literal: a unit clause of it, -1 (scratch of resolve_complementary_units)
  SearchStatistics statistics_;
};

}  // namespace molvane::bnb
