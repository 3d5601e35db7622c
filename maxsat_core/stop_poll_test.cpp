// A stop request already made is seen at a loop's first step, then every interval-th step.
#include "maxsat_core/stop_poll.h"

#include <gtest/gtest.h>

#include <vector>

namespace maxsat {
namespace {

TEST(StopPoll, AsksOnTheFirstCallAndEveryIntervalthAfter) {
  for (const std::uint32_t interval : {1u, 3u, 1024u}) {
    int asked = 0;
    StopPoll poll(interval, [&asked] {
      ++asked;
      return true;
    });
    std::vector<int> stopped_at;
    for (int call = 0; call < 2050; ++call)
      if (poll()) stopped_at.push_back(call);
    ASSERT_FALSE(stopped_at.empty());
    EXPECT_EQ(stopped_at.front(), 0) << interval;
    EXPECT_EQ(static_cast<int>(stopped_at.size()), asked) << interval;
    for (std::size_t k = 1; k < stopped_at.size(); ++k)
      EXPECT_EQ(stopped_at[k] - stopped_at[k - 1], static_cast<int>(interval)) << interval;
  }
}

}  // namespace
}  // namespace maxsat
