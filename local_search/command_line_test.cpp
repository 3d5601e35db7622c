/*
 * Checks parse_command_line by which alternative of its variant comes back for valid, malformed
 * and informational arguments, and compares the option and environment tables with the manual
 * page. Where a result is kept in a variable, an ASSERT_TRUE on its alternative comes before
 * std::get, which throws on the wrong one.
 */
#include "local_search/command_line.h"

#include <gtest/gtest.h>

#include "test_support/manual_page.h"

namespace truvik {
namespace {

// The seed is 2^64-1, the largest accepted, and 2.5 is exact in binary, so plain equality holds.
// The budget of 99999999999 is above kMaxSeconds and comes back clamped, not rejected.
TEST(CommandLine, AcceptsInstanceSeedAndSeconds) {
  const auto parsed = parse_command_line({"in.wcnf", "18446744073709551615", "2.5"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const Options& options = std::get<Options>(parsed);
  EXPECT_EQ(options.instance_path, "in.wcnf");
  EXPECT_EQ(options.seed, UINT64_MAX);
  EXPECT_EQ(options.seconds, 2.5);
  EXPECT_EQ(std::get<Options>(parse_command_line({"x", "0", "99999999999"})).seconds, kMaxSeconds);
  EXPECT_FALSE(options.until_budget);
  // The option is recognised on either side of the positionals and does not count as one of the
  // three.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--until-budget", "x", "1", "2"},
                                               std::vector<std::string>{"x", "1", "2", "--until-budget"}}) {
    const auto with_option = parse_command_line(args);
    ASSERT_TRUE(std::holds_alternative<Options>(with_option)) << ::testing::PrintToString(args);
    EXPECT_TRUE(std::get<Options>(with_option).until_budget);
    EXPECT_EQ(std::get<Options>(with_option).instance_path, "x");
  }
}

TEST(CommandLine, RejectsMalformedArguments) {
  // The rows go from wrong argument counts and an empty path through bad seeds and bad budgets to
  // unknown options. 18446744073709551616 is 2^64, one past the largest seed. The last two rows
  // hold three valid positionals, so only the unknown option can fail them.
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
      {"--seed=1", "x", "1", "10"},
      {"x", "1", "10", "--verbose"},
  };
  for (const auto& args : bad) {
    const auto parsed = parse_command_line(args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << ::testing::PrintToString(args);
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
  }
}

// --help and --version win over whatever else is there; "--" makes the next arguments plain ones.
TEST(CommandLine, InformationRequestsAndTheEndOfOptions) {
  // None of these rows has three positionals, so they also show that a request is answered before
  // arguments are counted. The last puts help after version, the order in which help must replace
  // a request already stored.
  const struct {
    std::vector<std::string> args;
    InfoRequest request;
  } requests[] = {
      {{"--help"}, InfoRequest::help},
      {{"--version"}, InfoRequest::version},
      {{"x", "--help", "1"}, InfoRequest::help},
      {{"--version", "--help"}, InfoRequest::help},
  };
  for (const auto& c : requests) {
    const auto parsed = parse_command_line(c.args);
    ASSERT_TRUE(std::holds_alternative<InfoRequest>(parsed)) << ::testing::PrintToString(c.args);
    EXPECT_EQ(std::get<InfoRequest>(parsed), c.request);
  }
  const auto after_end = parse_command_line({"--", "--help", "7", "1"});
  ASSERT_TRUE(std::holds_alternative<Options>(after_end));
  EXPECT_EQ(std::get<Options>(after_end).instance_path, "--help");
  const auto single_dash = parse_command_line({"-x.wcnf", "7", "1"});
  ASSERT_TRUE(std::holds_alternative<Options>(single_dash));
  EXPECT_EQ(std::get<Options>(single_dash).instance_path, "-x.wcnf");
  const auto unknown = parse_command_line({"--seed=1", "x", "1", "10"});
  ASSERT_TRUE(std::holds_alternative<std::string>(unknown));
  EXPECT_NE(std::get<std::string>(unknown).find("unknown option '--seed=1'"), std::string::npos);
}

// The manual page describes every option and environment variable of the table --help is printed from,
// and nothing the table does not have.
TEST(CommandLine, ManualPageSaysWhatTheTableSays) {
  const auto options = test_support::manual_items(TRUVIK2014_MANUAL_PAGE, "OPTIONS");
  const auto environment = test_support::manual_items(TRUVIK2014_MANUAL_PAGE, "ENVIRONMENT");
  // Neither manual section may come back empty, so the comparisons below have entries to work on.
  ASSERT_FALSE(options.empty());
  ASSERT_FALSE(environment.empty());
  EXPECT_EQ(test_support::disagreements(option_docs(), options, true), std::vector<std::string>{});
  EXPECT_EQ(test_support::disagreements(environment_docs(), environment, false), std::vector<std::string>{});
}

}  // namespace
}  // namespace truvik
