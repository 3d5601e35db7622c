#include "greedy_start/borrowed_start.h"

#include <stdexcept>
#include <utility>

#include "greedy_start/clause_formula.h"
#include "greedy_start/greedy_assignment.h"
#include "greedy_start/rng.h"

namespace greedy {

namespace {

// The pass's only randomness: the order of free choices. Fixed, so that runs repeat.
constexpr std::uint64_t kSeed = 1;
// Soft unit clauses sampled per greedy pick, as the local search does by default.
constexpr std::uint32_t kSoftUnitSamples = 15;

}  // namespace

std::optional<maxsat::Assignment> values_from_borrowed_clauses(maxsat::Instance& instance,
                                                               const std::function<bool()>& should_stop,
                                                               std::shared_ptr<void>& left_after_stop) {
  ClauseLoan loan(instance);
  try {
    loan.take(should_stop);
    Rng rng(kSeed);
    bool stopped = false;
    const auto hurry = [&] {
      stopped = should_stop();
      return stopped;
    };
    StartingPoint start = initial_assignment(loan.formula(), rng, kSoftUnitSamples, hurry,
                                             std::move(loan.formula().spare), should_stop);
    if (!stopped) return std::move(start.value);
  } catch (const SetUpStopped&) {
    // as when the pass was hurried: below
  } catch (const std::length_error&) {
    return std::nullopt;  // the loan gives the clauses back
  }
  // Stopped: the clauses are neither given back nor freed here (see the header).
  left_after_stop = loan.forfeit();
  return std::nullopt;
}

}  // namespace greedy
