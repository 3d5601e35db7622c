// The core-guided search's statistics as the program prints them: one `c` line after the answer's bounds,
// so that a run shows which techniques acted and where the time went.
#include <cstdio>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

// Appends name and value pairs to one string in a fixed order, counts as integers and times with
// two decimals. Zeros are printed too, so the fields stay the same from run to run; no newline is
// added.
std::string CoreGuidedStatistics::text() const {
  std::string line = "core-guided:";
  const auto count = [&line](const char* name, std::uint64_t value) {
    line += ' ';
    line += name;
    line += ' ';
    line += std::to_string(value);
  };
  const auto seconds = [&line](const char* name, double value) {
    // Holds 31 characters and the terminator: the longest name passed below has 14, which with two
    // spaces leaves 15 for the number; snprintf cuts off anything longer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %s %.2f", name, value);
    line += buffer;
  };
  count("cores", cores);
  count("minimized", minimized_literals);
  count("hardened", hardened_literals);
  count("levels", levels);
  count("levels_passed", levels_passed);
  count("cores_while_delayed", cores_while_delayed);
  count("focused_solves", focused_solves);
  // improve_solution() raises this count; improve_in_neighbourhood() raises neighbourhood_solves
  // instead.
  count("improving_solves", improving_solves);
  count("at_most_ones", at_most_ones);
  count("symmetry_generators", symmetry_generators);
  count("symmetry_clauses", symmetry_clauses);
  // A flag rather than a tally: 1 when the wait for the generators ended without them and without
  // a stop request.
  count("symmetry_search_abandoned", symmetry_search_abandoned);
  count("neighbourhood_solves", neighbourhood_solves);
  count("neighbourhood_models", neighbourhood_models);
  count("local_search_turns", local_search_turns);
  count("local_search_flips", local_search_flips);
  count("local_search_models", local_search_models);
  count("deferred_soft_clauses", deferred_soft_clauses);
  count("deferred_loaded", deferred_loaded);
  count("deferred_rounds", deferred_rounds);
  count("deferred_guarded", deferred_guarded);
  count("beside_solves", beside_solves);
  count("beside_published", beside_models_published);
  count("beside_taken", beside_models_taken);
  count("beside_proof", beside_proofs_taken);
  seconds("core_search_s", core_search_seconds);
  seconds("checks_s", extra_solve_seconds);
  // Covers neighbourhood solves too, since both searches go through improving_solve().
  seconds("improving_s", improving_seconds);
  seconds("local_search_s", local_search_seconds);
  // The cast fits count()'s unsigned parameter; a negative value would print as a huge one.
  count("core_search_work", static_cast<std::uint64_t>(core_search_work));
  count("improving_work", static_cast<std::uint64_t>(improving_work));
  return line;
}

}  // namespace molvane
