#include "greedy_start/borrowed_start.h"

#include <gtest/gtest.h>

#include <memory>

#include "maxsat_core/reader.h"
#include "test_support/random_instances.h"

namespace greedy {
namespace {

// Whatever stop check a stop request comes at: either the pass's values with the instance whole again and
// nothing left over, or no values with the instance left without clauses, which are then held for the
// caller to free (after its answer) rather than freed before the pass returns.
TEST(BorrowedStart, AStoppedPassLeavesTheClausesToTheCaller) {
  const maxsat::Instance original =
      maxsat::parse_instance(test_support::random_clauses_text(3, 400, 30'000, 3, 4, 9), "test");
  bool completed = false;
  for (int stop_at = 1; !completed; ++stop_at) {
    SCOPED_TRACE(::testing::Message() << "stop at check " << stop_at);
    maxsat::Instance instance = original;
    int checks = 0;
    std::shared_ptr<void> left_after_stop;
    const auto values = values_from_borrowed_clauses(
        instance, [&] { return ++checks == stop_at; }, left_after_stop);
    if (values) {
      completed = true;
      EXPECT_EQ(values->size(), static_cast<std::size_t>(original.num_vars) + 1);
      EXPECT_EQ(left_after_stop, nullptr);
      EXPECT_EQ(instance.literals, original.literals);
      EXPECT_EQ(instance.clause_begin, original.clause_begin);
      EXPECT_EQ(instance.weights, original.weights);
    } else {
      ASSERT_EQ(instance.num_clauses(), 0u);
      ASSERT_NE(left_after_stop, nullptr);
    }
  }
}

}  // namespace
}  // namespace greedy
