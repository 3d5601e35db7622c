/*
 * Solves an instance of the independent-set shape by turning it into a clique search and turning
 * the results back into models and cost bounds. The shape is recognised, its usable vertices are
 * renumbered densely, and the conflicts become the non-edges given to the search. Weights and
 * costs mirror each other around the total soft weight, so a heavier clique is a cheaper model.
 * Hooks carry each improvement to the shared incumbent and each bound to the shared bounds while
 * the search runs.
 */
#include "exact_solver/clique/clique_engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exact_solver/clique/clique_search.h"
#include "exact_solver/clique/clique_shape.h"
#include "exact_solver/shared_state/engines.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

namespace {

// The vertices that may be chosen, numbered 0.. for the search, and which pairs of them conflict.
struct ConflictGraph {
  std::vector<int> variable;    // search vertex -> variable
  std::vector<Cost> weight;     // search vertex -> weight
  CliqueSearch::Rows conflict;  // the non-edges of the graph whose heaviest clique is sought
};

// Vertices fixed out get no search number and keep -1 in the map. With variables 1 to 3 and 2
// fixed out, variable 3 becomes search vertex 1.
ConflictGraph conflict_graph(const CliqueShape& shape) {
  ConflictGraph graph;
  std::vector<int> vertex_of(static_cast<std::size_t>(shape.vertices) + 1, -1);
  for (int v = 1; v <= shape.vertices; ++v) {
    if (shape.fixed_out[static_cast<std::size_t>(v)]) continue;
    vertex_of[static_cast<std::size_t>(v)] = static_cast<int>(graph.variable.size());
    graph.variable.push_back(v);
    graph.weight.push_back(shape.weight[static_cast<std::size_t>(v)]);
  }
  // Rounded up to whole words: 65 vertices need 2.
  const std::size_t words = (graph.variable.size() + 63) / 64;
  graph.conflict.assign(graph.variable.size(), std::vector<std::uint64_t>(words, 0));
  for (const auto& [a, b] : shape.conflicts) {
    const int u = vertex_of[static_cast<std::size_t>(a)], v = vertex_of[static_cast<std::size_t>(b)];
    if (u < 0 || v < 0) continue;
    // Both directions are set because the search expects symmetric rows; a repeated pair sets the
    // same bits again.
    graph.conflict[static_cast<std::size_t>(u)][static_cast<std::size_t>(v) >> 6] |= std::uint64_t{1}
                                                                                     << (v & 63);
    graph.conflict[static_cast<std::size_t>(v)][static_cast<std::size_t>(u) >> 6] |= std::uint64_t{1}
                                                                                     << (u & 63);
  }
  return graph;
}

// The fixed_out figure also counts variables without a soft unit, and conflicts counts repeats and
// pairs dropped from the graph.
std::string statistics_line(const CliqueShape& shape, const ConflictGraph& graph, const CliqueSearch& search,
                            std::uint64_t improvements) {
  return "clique: vertices " + std::to_string(graph.variable.size()) + " fixed_out " +
         std::to_string(static_cast<std::size_t>(shape.vertices) - graph.variable.size()) + " conflicts " +
         std::to_string(shape.conflicts.size()) + " nodes " + std::to_string(search.nodes()) +
         " improvements " + std::to_string(improvements);
}

EngineResult solve_shaped(SearchContext& context, const CliqueShape& shape) {
  maxsat::enter_phase("clique search");
  const ConflictGraph graph = conflict_graph(shape);
  CliqueSearch search(graph.weight, graph.conflict);
  context.wait_for_turn();
  if (context.stopping()) return EngineResult::interrupted;
  const Cost total = context.bounds.soft_weight_total();
  // Choosing nothing is always a model: from here on the incumbent has one.
  if (!context.incumbent.has_model())
    context.incumbent.offer(shape.model(std::vector<char>(shape.vertices + 1u, 0)));
  if (context.incumbent.check_cut_short()) return EngineResult::interrupted;
  if (!context.incumbent.has_model()) {
    context.failure = "clique: choosing no vertex is not a model";
    return EngineResult::gave_up;
  }
  std::uint64_t improvements = 0;
  bool rejected = false;
  const CliqueSearch::Hooks hooks{
      .stopping =
          [&context] {
            context.wait_for_turn();
            return context.stopping();
          },
      .improved =
          [&](const std::vector<int>& clique) {
            // Indexed by variable, with slot 0 unused; vertices fixed out never enter the graph,
            // so they stay 0.
            std::vector<char> in(shape.vertices + 1u, 0);
            for (int v : clique)
              in[static_cast<std::size_t>(graph.variable[static_cast<std::size_t>(v)])] = 1;
            ++improvements;
            if (context.incumbent.offer(shape.model(in))) return true;
            // Not kept: its weight must not become a bound.
            if (!context.incumbent.check_cut_short()) rejected = true;
            return false;
          },
      .bound = [&](Cost heaviest) { context.bounds.raise_lower_bound(total - heaviest); },
  };
  // The floor is the weight the incumbent already achieves: with total 10 and cost 4, only cliques
  // heavier than 6 are reported.
  const bool finished = search.run(total - context.incumbent.cost(), hooks);
  context.statistics = statistics_line(shape, graph, search, improvements);
  // Tested before finished, since a refusal also makes run return false and would otherwise pass
  // for an interruption.
  if (rejected) {
    context.failure = "clique: the checker refused the model of a clique";
    return EngineResult::gave_up;
  }
  if (!finished) return EngineResult::interrupted;
  // When nothing beat the floor, best_weight() is still the floor, so the equality covers that
  // case too.
  if (context.incumbent.cost() != total - search.best_weight()) {
    context.failure = "clique: the heaviest clique's weight disagrees with the checked model's cost";
    return EngineResult::gave_up;
  }
  // The bound hook may never have run, as with an empty graph or a root whose colouring cannot
  // beat the floor.
  context.bounds.raise_lower_bound(context.incumbent.cost());
  return EngineResult::optimum_proved;
}

}  // namespace

bool clique_engine_applies(const maxsat::Instance& instance) {
  constexpr double kFewestConflictsPerPair = 0.05;
  if (instance.num_vars > kMaxCliqueVertices) return false;
  const std::optional<CliqueShape> shape = clique_shape_of(instance);
  if (!shape) return false;
  const double vertices = shape->vertices;
  // For 101 vertices there are 5050 pairs, so at least 253 conflicts are needed. Vertices fixed
  // out and repeated conflicts count here.
  return static_cast<double>(shape->conflicts.size()) >=
         kFewestConflictsPerPair * vertices * (vertices - 1) / 2;
}

// Applies neither the size limit nor the density threshold; only the shape is required.
EngineResult solve_clique(SearchContext& context) {
  const std::optional<CliqueShape> shape = clique_shape_of(context.instance);
  if (!shape) {
    context.failure =
        "clique: the instance is not an independent-set problem (soft units, hard \"not both\")";
    return EngineResult::gave_up;
  }
  return solve_shaped(context, *shape);
}

}  // namespace molvane
