#include "molvane/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_support/manual_page.h"

namespace molvane {
namespace {

// The manual page describes every option and environment variable of the table --help is printed from,
// with the table's placeholder, range, values and default, and nothing the table does not have.
TEST(MolvaneOptions, ManualPageSaysWhatTheTableSays) {
  const auto options = test_support::manual_items(MOLVANE_MANUAL_PAGE, "OPTIONS");
  const auto environment = test_support::manual_items(MOLVANE_MANUAL_PAGE, "ENVIRONMENT");
  ASSERT_FALSE(options.empty());
  ASSERT_FALSE(environment.empty());
  EXPECT_EQ(test_support::disagreements(option_docs(), options, true), std::vector<std::string>{});
  EXPECT_EQ(test_support::disagreements(environment_docs(), environment, false), std::vector<std::string>{});
}

std::optional<CommandLine> parse(const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("molvane")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  return parse_command_line(static_cast<int>(argv.size()), argv.data(), error);
}

// Every value the table lists for an option is one the parser takes, and a value it does not list is
// refused with a message that names the option's values.
TEST(MolvaneOptions, TheParserTakesTheListedValues) {
  for (const maxsat::OptionDoc& option : option_docs()) {
    for (const maxsat::OptionChoice& choice : option.choices) {
      const std::string arg = std::string(option.name) + "=" + std::string(choice.name);
      std::string error;
      EXPECT_TRUE(parse({arg, "x.wcnf"}, error).has_value()) << arg << ": " << error;
    }
    if (option.choices.empty()) continue;
    std::string error;
    EXPECT_FALSE(parse({std::string(option.name) + "=unlisted", "x.wcnf"}, error).has_value());
    EXPECT_NE(error.find(option.choices.back().name), std::string::npos) << error;
  }
}

// The program's own reading of the environment: the phase trace is on whenever its variable is set, and
// the engines' warnings come through.
TEST(MolvaneOptions, ReadsTheEnvironment) {
  const struct {
    std::map<std::string, std::string> variables;
    bool phase_trace;
    std::size_t warnings;
  } cases[] = {
      {{}, false, 0},
      {{{"MAXSAT_PHASE_TRACE", "1"}}, true, 0},
      {{{"MAXSAT_PHASE_TRACE", ""}}, true, 0},
      {{{"MAXSAT_PHASE_TRACE", "1"},
        {kCoreGuidedOffVariable, "symmetries,nonsense"},
        {kThreadsVariable, "x"}},
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.variables));
    const EnvironmentSettings settings = read_environment([&c](const char* name) -> const char* {
      const auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(settings.phase_trace, c.phase_trace);
    EXPECT_EQ(settings.warnings.size(), c.warnings) << ::testing::PrintToString(settings.warnings);
  }
}

}  // namespace
}  // namespace molvane
