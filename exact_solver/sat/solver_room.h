// How many variables to make room for in a SAT solver that a core-guided search will use: CaDiCaL doubles
// every table it keeps per variable whenever a variable passes the room made (a copy of hundreds of
// megabytes on millions of variables, in a call no stop request ends, and the new half mostly unused), so
// the room covers at once what the search's set-up names, also in the solver that checks the hard clauses
// first and that the search may take over, and holds more for the totalizers its cores add.
#pragma once

#include "maxsat_core/instance.h"

namespace molvane {

struct SearchRoom {
  // The instance's variables and a selector per soft clause of two literals or more (copies share one,
  // so that is the most the set-up needs).
  int named = 0;
  int after = 0;  // an eighth of that more, for the totalizers (SatOracle::reserve's room_after)
};

// named + after is at most INT_MAX - 1.
SearchRoom room_to_search(const maxsat::Instance& instance);

}  // namespace molvane
