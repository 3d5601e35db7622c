// Independent parts of an instance that a known model already solves.
//
// Clauses that share no variable, directly or through other clauses, constrain nothing of each other: the
// instance falls apart into the connected components of its variable/clause graph, and its optimum is the
// sum of theirs (plus the empty soft clauses, which every model pays). A component on which a known model
// satisfies every hard clause and pays no more than the free lower bound restricted to it (per variable,
// the lighter side of its soft unit clauses, or the side a hard unit clause falsifies) is solved by that
// model. Its values are kept, and only the other components go to the engines: the SAT solver then holds
// the clauses still in question rather than millions that a greedy pass or the first stage already
// settled.
//
// The components come from one union-find pass over the clauses; the split is made only when it settles a
// good part of the instance, since the rest is copied.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maxsat_core/instance.h"

namespace molvane {

struct ComponentCounts {
  std::size_t components = 0;          // of the variable/clause graph
  std::size_t settled_components = 0;  // solved by the known model
  std::size_t kept_clauses = 0;        // those of the other components, and the empty soft clauses
  std::size_t all_clauses = 0;
};

// The instance less its settled components, and how to put a model of it back together with theirs.
struct SettledSplit {
  // The clauses kept, in their order, over the kept variables numbered 1..k in their order.
  maxsat::Instance rest;
  // rest_to_whole[v]: the whole instance's variable for the rest's variable v (index 0 unused).
  std::vector<int> rest_to_whole;
  // The known model; its values on the settled components are final.
  maxsat::Assignment whole_model;
  // What the settled components cost under it, which no model undercuts on them.
  maxsat::Cost settled_cost = 0;
  ComponentCounts counts;

  // The known model's values on the rest's variables.
  maxsat::Assignment rest_values() const { return rest_values_of(whole_model); }
  // Those of any assignment of the whole instance's variables: a model of the whole gives one of the rest.
  maxsat::Assignment rest_values_of(const maxsat::Assignment& whole) const;
  // The whole instance's model that takes the rest's variables from `rest_model` and the others from the
  // known model: it costs settled_cost plus what `rest_model` costs on the rest.
  maxsat::Assignment whole_from(const maxsat::Assignment& rest_model) const;
  // "components: ...", for a `c` line.
  std::string statistics() const;
};

// The split under `known` (a full assignment, index 0 unused; it may falsify hard clauses, which only
// keeps their components in). Nothing when it is not worth making: no component is settled, or the
// settled ones hold fewer clauses than half of the rest (copying the rest would cost more than the SAT
// solver saves), or an empty hard clause leaves no model at all; also nothing when `stopping` answered
// true, which it is asked every few thousand clauses.
std::optional<SettledSplit> split_off_settled_components(const maxsat::Instance& instance,
                                                         const maxsat::Assignment& known,
                                                         const std::function<bool()>& stopping);

}  // namespace molvane
