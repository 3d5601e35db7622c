// The clique engine: instances of the independent-set shape (clique_shape.h) solved as a heaviest clique
// of the complement of their conflict graph (clique_search.h). The unconditional form, solve_clique, is
// with the other engines in engines.h.
#pragma once

#include "exact_solver/shared_state/search_context.h"

namespace molvane {

// The most vertices the automatic choice gives the clique engine: its adjacency takes vertices^2 / 8
// bytes, eight megabytes here.
inline constexpr int kMaxCliqueVertices = 8192;

// Whether the automatic choice gives the instance to the clique engine: it has the shape, at most
// kMaxCliqueVertices variables, and conflicts between at least one pair of vertices in twenty. With fewer,
// the cliques are large and the colour classes many, the clique search's bound is loose, and branch and
// bound or core-guided search did better (measurements: bench/pipeline/report/tuning-notes.md).
bool clique_engine_applies(const maxsat::Instance& instance);

}  // namespace molvane
