#include "greedy_start.h"

#include <stdexcept>
#include <utility>

#include "local_search/formula.h"
#include "local_search/initial_assignment.h"
#include "local_search/rng.h"

namespace molvane {

namespace {

// The pass's only randomness: the order of free choices. Fixed, so that runs repeat.
constexpr std::uint64_t kSeed = 1;
// Soft unit clauses sampled per greedy pick, as the first stage does by default.
constexpr std::uint32_t kSoftUnitSamples = 15;

}  // namespace

std::optional<maxsat::Assignment> greedy_values(const maxsat::Instance& instance,
                                                const std::function<bool()>& should_stop) {
  try {
    truvik::Formula formula = truvik::build_formula(instance, should_stop);
    truvik::Rng rng(kSeed);
    bool stopped = false;
    const auto hurry = [&] {
      stopped = should_stop();
      return stopped;
    };
    truvik::StartingPoint start = truvik::initial_assignment(formula, rng, kSoftUnitSamples, hurry,
                                                             std::move(formula.spare), should_stop);
    if (stopped) return std::nullopt;
    return std::move(start.value);
  } catch (const truvik::SetUpStopped&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace molvane
