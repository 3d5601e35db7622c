/*
 * Checks how environment settings become EngineOptions and warnings, with a map in place of the
 * process's own environment. The first test runs a table of settings and compares the whole
 * result. The second takes the technique names from engine_environment_docs(), so a technique
 * added to the table there is tested with no change here. The third covers the values of the MIP
 * switch, including the variable being absent.
 */
#include "exact_solver/shared_state/engine_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace molvane {
namespace {

using Variables = std::map<std::string, std::string>;

// An absent name gives null, as an unset variable does, while an empty value gives an empty
// string; the two must stay apart because the thread reader warns about the second. The pointer
// handed back points into `variables`, which outlives the call.
EngineOptions options_from(const Variables& variables, std::vector<std::string>& warnings) {
  return engine_options_from(
      [&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
      },
      warnings);
}

struct EnvironmentCase {
  const char* what;
  Variables variables;
  // 0, the default, where the variable is unset or its value is refused.
  unsigned threads;
  bool minimise, symmetries, linear_beside;  // what stays on
  // Each warning in order: the variable it starts with and the value it names.
  std::vector<std::pair<std::string, std::string>> warned;
};

// What each setting of the environment gives the engines, and which values are named as ignored. Whatever
// is ignored leaves the rest as the defaults.
TEST(EngineOptions, FromTheEnvironment) {
  const std::string off = kCoreGuidedOffVariable;
  const std::string threads = kThreadsVariable;
  const EnvironmentCase cases[] = {
      {"nothing set", {}, 0, true, true, true, {}},
      {"one thread", {{threads, "1"}}, 1, true, true, true, {}},
      {"the most threads", {{threads, "256"}}, 256, true, true, true, {}},
      {"zero threads", {{threads, "0"}}, 0, true, true, true, {{threads, "'0'"}}},
      {"too many threads", {{threads, "257"}}, 0, true, true, true, {{threads, "'257'"}}},
      {"threads empty", {{threads, ""}}, 0, true, true, true, {{threads, "''"}}},
      {"threads with a blank", {{threads, "3 "}}, 0, true, true, true, {{threads, "'3 '"}}},
      {"threads not a number", {{threads, "two"}}, 0, true, true, true, {{threads, "'two'"}}},
      {"nothing off, empty", {{off, ""}}, 0, true, true, true, {}},
      {"nothing off, commas alone", {{off, ",,"}}, 0, true, true, true, {}},
      {"minimisation off", {{off, "minimisation"}}, 0, false, true, true, {}},
      {"two off", {{off, "symmetries,linear_beside"}}, 0, true, false, false, {}},
      {"blanks and a trailing comma", {{off, " symmetries , minimisation ,"}}, 0, false, false, true, {}},
      {"the same twice", {{off, "symmetries,symmetries"}}, 0, true, false, true, {}},
      {"unknown name", {{off, "bogus"}}, 0, true, true, true, {{off, "'bogus'"}}},
      {"names are case-sensitive", {{off, "Symmetries"}}, 0, true, true, true, {{off, "'Symmetries'"}}},
      {"known and unknown mixed",
       {{off, "symmetries,bogus,linear-beside"}},
       0,
       true,
       false,
       true,
       {{off, "'bogus'"}, {off, "'linear-beside'"}}},
      {"both variables, one wrong",
       {{threads, "many"}, {off, "minimisation"}},
       0,
       false,
       true,
       true,
       {{threads, "'many'"}}},
  };
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> warnings;
    const EngineOptions options = options_from(c.variables, warnings);
    EngineOptions expected;
    expected.threads = c.threads;
    expected.core_guided.minimize_cores = c.minimise;
    expected.core_guided.break_symmetries = c.symmetries;
    expected.core_guided.linear_search_beside = c.linear_beside;
    // The whole struct is compared, so a setting that the row has no column for, such as mip, must
    // have kept its default.
    EXPECT_TRUE(options == expected);
    // Stops this test on a mismatch, since the loop below indexes c.warned by the number of
    // warnings received.
    ASSERT_EQ(warnings.size(), c.warned.size()) << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with(c.warned[i].first)) << warnings[i];
      // The quotes belong to the text searched for, so even an empty value has something to find:
      // ''.
      EXPECT_NE(warnings[i].find(c.warned[i].second), std::string::npos) << warnings[i];
    }
  }
}

// Every name the help lists for MOLVANE_CORE_GUIDED_OFF switches a technique off, each a different one,
// and a warning about an unknown name lists them all.
TEST(EngineOptions, EveryDocumentedTechniqueSwitchesOneOff) {
  const std::vector<maxsat::OptionDoc> docs = engine_environment_docs();
  const auto off = std::find_if(docs.begin(), docs.end(), [](const maxsat::OptionDoc& doc) {
    return doc.name == kCoreGuidedOffVariable;
  });
  ASSERT_NE(off, docs.end());
  // With no choices the loop below would run zero times and the test would pass without checking a
  // name.
  ASSERT_FALSE(off->choices.empty());
  std::vector<std::string> unknown_warning;
  // A name that matches no technique, used to obtain the warning that lists the known ones.
  options_from({{kCoreGuidedOffVariable, "?"}}, unknown_warning);
  ASSERT_EQ(unknown_warning.size(), 1u);
  std::vector<EngineOptions> seen;
  for (const maxsat::OptionChoice& technique : off->choices) {
    SCOPED_TRACE(std::string(technique.name));
    std::vector<std::string> warnings;
    const EngineOptions options =
        options_from({{kCoreGuidedOffVariable, std::string(technique.name)}}, warnings);
    EXPECT_TRUE(warnings.empty());
    // Fails for a documented name whose flag was off by default already, as clearing it would
    // change nothing.
    EXPECT_FALSE(options == EngineOptions{});
    // Two names tied to the same flag would give equal options, which this catches for every pair.
    for (const EngineOptions& other : seen) EXPECT_FALSE(options == other);
    seen.push_back(options);
    EXPECT_NE(unknown_warning[0].find(technique.name), std::string::npos) << unknown_warning[0];
  }
}

// The MIP engine's switch: any value but empty or 0 turns it off, and no value of it is an error.
TEST(EngineOptions, MipOffByAnyValueButEmptyOrZero) {
  const struct {
    const char* value;
    bool mip;
  } cases[] = {{"1", false}, {"yes", false}, {"00", false}, {"0", true}, {"", true}};
  // "00" and "0" mark the edge of the rule: only the exact text "0" counts as zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> warnings;
    EXPECT_EQ(options_from({{kMipOffVariable, c.value}}, warnings).mip, c.mip);
    EXPECT_TRUE(warnings.empty());
  }
  // Unset is a case apart from empty: the reader is not called at all.
  std::vector<std::string> warnings;
  EXPECT_TRUE(options_from({}, warnings).mip);
}

}  // namespace
}  // namespace molvane
