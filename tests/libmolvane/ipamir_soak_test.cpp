// A short soak of the C interface (the long one is bench/incremental/soak.sh): random call sequences over
// many solvers, every answer against brute force, no thread left after any solve.
#include "tests/libmolvane/ipamir_soak.h"

#include <gtest/gtest.h>

namespace {

TEST(Soak, EveryAnswerRightAndNoThreadLeftAfterAnySolve) {
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const molvane::soak::SoakReport report =
        molvane::soak::run_soak({.seed = seed, .solves = 500, .max_vars = 12});
    RecordProperty("seed_" + std::to_string(seed), molvane::soak::summary(report));
    EXPECT_EQ(report.wrong, 0) << molvane::soak::summary(report);
    EXPECT_EQ(report.solves_leaving_threads, 0) << molvane::soak::summary(report);
    // The sequences reach every kind of answer.
    EXPECT_GT(report.optimum, 0);
    EXPECT_GT(report.infeasible, 0);
    EXPECT_GT(report.stopped_without_model, 0);
    EXPECT_GT(report.solvers, 10);
  }
}

}  // namespace
