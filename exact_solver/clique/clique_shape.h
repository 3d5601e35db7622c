// Instances that are a maximum-weight independent set problem in disguise, recognised exactly.
//
// Each variable is a vertex carrying soft unit clauses on one literal (the vertex is chosen when that
// literal is true, its weight the sum of those clauses); each hard clause is binary and made of the
// negations of two vertices' literals (the two are never both chosen), or a unit negating one vertex's
// literal (the vertex is never chosen). A model then costs the weight of the vertices left out, so an
// optimum is a heaviest set of vertices without a conflict between any two: a heaviest clique of the
// complement of the conflict graph. Clique and vertex cover encodings both have this shape.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane {

struct CliqueShape {
  int vertices = 0;                            // the instance's variables, 1..vertices
  std::vector<int> chosen_literal;             // per variable (index 0 unused): true puts the vertex in
  std::vector<maxsat::Cost> weight;            // per variable: the weight of its soft unit clauses
  std::vector<char> fixed_out;                 // per variable: a hard unit clause keeps it out
  std::vector<std::pair<int, int>> conflicts;  // variable pairs never chosen together (repeats possible)

  // The assignment choosing exactly the variables with `in[v]` set.
  maxsat::Assignment model(const std::vector<char>& in) const;
};

// The shape of `instance`, or nothing when any clause falls outside it (then the usual engines apply).
std::optional<CliqueShape> clique_shape_of(const maxsat::Instance& instance);

}  // namespace molvane
