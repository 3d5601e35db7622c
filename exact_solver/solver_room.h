// How many variables to make room for in a SAT solver that a core-guided search will use: CaDiCaL doubles
// every table it keeps per variable whenever a variable passes the room made (a copy of hundreds of
// megabytes on millions of variables, in a call no stop request ends), so the room covers at once what the
// search's set-up names, also in the solver that checks the hard clauses first and that the search may
// take over. No more than that: CaDiCaL takes every variable it made room for as one to decide, used or
// not, and room kept for the totalizers made the search find a third fewer cores in the same time on a
// Max-2-SAT instance of 3.5 million soft clauses, wherever in CaDiCaL's order the room was placed.
#pragma once

#include "maxsat_core/instance.h"

namespace molvane {

// The instance's variables and a selector per soft clause of two literals or more (copies share one, so
// that is the most it needs); at most INT_MAX - 1.
int variables_named_by_search(const maxsat::Instance& instance);

}  // namespace molvane
