#include "exact_solver/sat/stoppable_reserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace molvane {
namespace {

// Enough variables for the reserve to go to a thread of its own.
constexpr int kManyVariables = 1 << 16;

// The stop request found at a given look (0: before the work starts, 1: at the first look while it runs,
// none: never). Before the work starts nothing is left over; once it runs, a stop hands it over at once,
// whatever is left of it, and the caller never waits for it: the test may then drop the oracle and the
// handed-over work in either order, and the sanitizer builds see the thread and the solver freed cleanly.
TEST(ReserveStoppably, AStopHandsTheUnfinishedWorkOver) {
  struct Case {
    int stop_at_look;  // -1: never
    bool reserved;
    bool handed_over;
  };
  for (const Case c : {Case{-1, true, false}, Case{0, false, false}, Case{1, false, true}}) {
    for (const bool oracle_dropped_first : {true, false}) {
      SCOPED_TRACE(::testing::Message()
                   << "stop at look " << c.stop_at_look << ", oracle dropped first " << oracle_dropped_first);
      const std::atomic<bool> never{false};
      auto oracle = std::make_shared<SatOracle>(never, kManyVariables);
      int looks = 0;
      std::shared_ptr<void> left_after_stop;
      const bool reserved = reserve_stoppably(
          oracle, kManyVariables, [&] { return looks++ == c.stop_at_look; }, left_after_stop);
      EXPECT_EQ(reserved, c.reserved);
      EXPECT_EQ(left_after_stop != nullptr, c.handed_over);
      if (reserved) {
        // Every variable reserved is there to use.
        oracle->add_clause(std::vector<int>{kManyVariables, 1});
        oracle->add_unit(-1);
        ASSERT_EQ(oracle->solve({}), SatResult::satisfiable);
        EXPECT_TRUE(oracle->value(kManyVariables));
      }
      if (oracle_dropped_first) oracle.reset();
      left_after_stop.reset();  // waits for the work, if it still runs
      oracle.reset();
    }
  }
}

}  // namespace
}  // namespace molvane
