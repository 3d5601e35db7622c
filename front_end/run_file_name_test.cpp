/*
 * Checks the formatter against fixed pids and clock values, then checks the name made from the
 * real pid and clock against names rebuilt with that same formatter, so the second test leans on
 * the first for the format itself.
 */
#include "front_end/run_file_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

namespace front_end {
namespace {

TEST(RunFileName, FormatsProcessIdAndLow32BitsOfTheClockAsSigned) {
  struct case_data {
    pid_t process_id;
    // Wider than 32 bits, so that 4294967296 reaches the formatter uncut.
    std::int64_t clock_seconds;
    const char* expected;
  };
  const case_data cases[] = {
      {42, 777, "truvik_res_42_777"},
      {1, 0, "truvik_res_1_0"},
      {4194304, 1797327077, "truvik_res_4194304_1797327077"},
      {7, 2147483647, "truvik_res_7_2147483647"},   // the last second before the wrap
      {7, 2147483648, "truvik_res_7_-2147483648"},  // 2^31: wraps to the most negative value
      {7, 4294967295, "truvik_res_7_-1"},           // 2^32 - 1
      {7, 4294967296, "truvik_res_7_0"},            // 2^32: only the low 32 bits count
      {7, 4294967296 + 777, "truvik_res_7_777"},
      {7, -1, "truvik_res_7_-1"},  // a clock before the epoch
  };
  for (const case_data& c : cases) {
    // One side is a std::string, so this compares characters, not pointers.
    EXPECT_EQ(format_run_file_name(c.process_id, c.clock_seconds), c.expected)
        << "pid " << c.process_id << ", clock " << c.clock_seconds;
  }
}

TEST(RunFileName, UsesOurProcessIdAndTheCurrentClock) {
  // Reading the clock on both sides brackets the hidden reading: with before 100 and after 101,
  // the name must carry 100 or 101.
  const std::time_t before = std::time(nullptr);
  const std::string name = make_run_file_name();
  const std::time_t after = std::time(nullptr);
  bool matches_a_second_in_between = false;
  for (std::time_t t = before; t <= after; ++t) {
    matches_a_second_in_between = matches_a_second_in_between || name == format_run_file_name(getpid(), t);
  }
  EXPECT_TRUE(matches_a_second_in_between) << name;
}

}  // namespace
}  // namespace front_end
