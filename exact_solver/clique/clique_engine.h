// The clique engine: instances of the independent-set shape (clique_shape.h) solved as a heaviest clique
// of the complement of their conflict graph (clique_search.h). The unconditional form, solve_clique, is
// with the other engines in engines.h.
#pragma once

#include <optional>

#include "exact_solver/search_context.h"

namespace molvane {

// The most vertices the automatic choice gives the clique engine: its adjacency takes vertices^2 / 8
// bytes, eight megabytes here.
inline constexpr int kMaxCliqueVertices = 8192;

// Solves the instance with the clique engine when it has the shape and at most kMaxCliqueVertices
// variables; nothing otherwise.
std::optional<EngineResult> solve_as_clique_when_shaped(SearchContext& context);

}  // namespace molvane
