/*
 * Checks both sides of the variant returned by parse_command_line: Options for well-formed
 * arguments, a non-empty message otherwise.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace truvik {
namespace {

TEST(CommandLine, AcceptsInstanceSeedAndSeconds) {
  const auto parsed = parse_command_line({"in.wcnf", "18446744073709551615", "2.5"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const Options& options = std::get<Options>(parsed);
  EXPECT_EQ(options.instance_path, "in.wcnf");
  EXPECT_EQ(options.seed, UINT64_MAX);
  EXPECT_EQ(options.seconds, 2.5);
  // Seconds beyond the limit are lowered to kMaxSeconds, not rejected.
  EXPECT_EQ(std::get<Options>(parse_command_line({"x", "0", "99999999999"})).seconds, kMaxSeconds);
}

TEST(CommandLine, RejectsMalformedArguments) {
  // Covers wrong argument counts, an empty path, and bad numbers. The seed 18446744073709551616 is
  // 2^64, one more than the largest accepted above; "1e3" shows that exponents are refused though
  // plain decimals pass.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"x", "1"},
      {"x", "1", "10", "extra"},
      {"", "1", "10"},
      {"x", "-1", "10"},
      {"x", "18446744073709551616", "10"},
      {"x", "1.5", "10"},
      {"x", "one", "10"},
      {"x", "1", "-3"},
      {"x", "1", "nan"},
      {"x", "1", "inf"},
      {"x", "1", ""},
      {"x", "1", "10s"},
      {"x", "1", "1e3"},
  };
  for (const auto& args : bad) {
    const auto parsed = parse_command_line(args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << ::testing::PrintToString(args);
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
  }
}

}  // namespace
}  // namespace truvik
