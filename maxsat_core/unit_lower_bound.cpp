#include "maxsat_core/unit_lower_bound.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/stop_poll.h"

namespace maxsat {
namespace {

enum : std::uint8_t { kForcedTrue = 1, kForcedFalse = 2 };

struct Stopped {};
struct SumOverflowed {};

// The bound with each literal's soft unit weights summed in Sum: 64 bits hold on all but instances of
// extreme weights and halve the memory; Cost always holds. Sums sit per literal, 2v and 2v+1 side by side
// (a variable's two sums share a cache line).
template <class Sum>
Cost bound_with_sums_in(const Instance& instance, const std::function<bool()>& should_stop) {
  const std::size_t vars = static_cast<std::size_t>(instance.num_vars) + 1;
  std::vector<Sum> soft;
  std::vector<std::uint8_t> forced;
  if (!assign_in_pieces(soft, 2 * vars, Sum{0}, should_stop) ||
      !assign_in_pieces(forced, vars, std::uint8_t{0}, should_stop))
    throw Stopped{};
  Cost bound = 0;
  StopPoll stop_poll(poll_interval::kClauseRead, [&should_stop] { return should_stop && should_stop(); });
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (stop_poll()) throw Stopped{};
    if (instance.clause_begin[i + 1] - instance.clause_begin[i] > 1) continue;
    const std::span<const int> clause = instance.clause(i);
    if (clause.empty()) {
      if (!instance.is_hard(i)) bound += instance.weights[i];
      continue;
    }
    const auto var = static_cast<std::size_t>(std::abs(clause[0]));
    if (instance.is_hard(i)) {
      forced[var] |= clause[0] > 0 ? kForcedTrue : kForcedFalse;
    } else {
      Sum& sum = soft[2 * var + (clause[0] > 0 ? 0 : 1)];
      if (__builtin_add_overflow(sum, static_cast<Sum>(instance.weights[i]), &sum)) throw SumOverflowed{};
    }
  }
  for (std::size_t var = 1; var < vars; ++var) {
    const Cost positive = soft[2 * var], negative = soft[2 * var + 1];
    switch (forced[var]) {
      case 0:
        bound += std::min(positive, negative);
        break;
      case kForcedTrue:
        bound += negative;
        break;
      case kForcedFalse:
        bound += positive;
        break;
      default:
        break;  // forced both ways: no model at all
    }
  }
  return bound;
}

}  // namespace

std::optional<Cost> unit_clause_lower_bound(const Instance& instance,
                                            const std::function<bool()>& should_stop) {
  try {
    try {
      return bound_with_sums_in<std::uint64_t>(instance, should_stop);
    } catch (const SumOverflowed&) {
      return bound_with_sums_in<Cost>(instance, should_stop);
    }
  } catch (const Stopped&) {
    return std::nullopt;
  }
}

}  // namespace maxsat
