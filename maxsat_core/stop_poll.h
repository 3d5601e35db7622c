// Long loops look for a stop request only every so many steps: often enough that a stop is seen within a
// few milliseconds, rarely enough that looking costs nothing. The intervals, by how much one step costs:
#pragma once

#include <cstdint>
#include <utility>

namespace maxsat {

namespace poll_interval {
// A clause handed to a SAT solver or a graph, an objective literal worked on with the solver (several cache
// misses each, a few microseconds on a busy machine), a search node.
inline constexpr std::uint32_t kCostlyStep = 1 << 10;
// A step of a search whose steps are a few hundred nanoseconds (an assignment of the enumeration).
inline constexpr std::uint32_t kSearchStep = 1 << 12;
// A clause in a pass over all of them that only reads it.
inline constexpr std::uint32_t kClauseRead = 1 << 14;
// A variable in a pass over all of them (a few array entries each).
inline constexpr std::uint32_t kVariableRead = 1 << 18;
}  // namespace poll_interval

// Counts the calls and asks `stopping` on the first and then on every interval-th one; true when it asked
// and the answer was to stop. For a std::function kept elsewhere, pass std::cref of it.
template <typename Stopping>
class StopPoll {
 public:
  StopPoll(std::uint32_t interval, Stopping stopping) : interval_(interval), stopping_(std::move(stopping)) {}

  bool operator()() {
    if (countdown_ != 0) {
      --countdown_;
      return false;
    }
    countdown_ = interval_ - 1;
    return stopping_();
  }

 private:
  const std::uint32_t interval_;
  Stopping stopping_;
  std::uint32_t countdown_ = 0;
};

}  // namespace maxsat
