// Signals while a stage runs: an interrupt typed at the terminal ends the stage but not the front-end, and
// each stage starts with the dispositions and mask the front-end itself was started with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>

#include "front_end_harness.h"

namespace front_end_testing {
namespace {

class InterruptFromTerminal : public ::testing::TestWithParam<int> {};

TEST_P(InterruptFromTerminal, EndsTheRunningStageWhileTheFrontEndGoesOn) {
  scratch_folder folder;
  folder.install_both_stages();
  front_end_process process({.working_directory = folder.work(),
                             .arguments = {"x.wcnf"},
                             .environment = {"STAND_IN_TRUVIK2014=wait_for_interrupt"},
                             .own_process_group = true});
  process.release();
  ASSERT_TRUE(process.wait_for_stderr("TRUVIK2014 ready\n"));
  // As a terminal does: the signal goes to the whole foreground process group.
  ASSERT_EQ(kill(-process.pid(), GetParam()), 0);
  const finished_run run = process.finish();

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  EXPECT_EQ(run.out, full_run_output(normal_stage_output("molvane")));
  EXPECT_EQ(run.err, "TRUVIK2014 ready\nmolvane to stderr\n");  // the first stage did not survive the signal
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, InterruptFromTerminal, ::testing::Values(SIGINT, SIGQUIT),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGQUIT"; });

struct inherited_case {
  const char* name;
  std::vector<int> ignored{};
  std::vector<int> blocked{};
};

void PrintTo(const inherited_case& c, std::ostream* out) { *out << c.name; }

class InheritedSignalState : public ::testing::TestWithParam<inherited_case> {};

std::uint64_t signal_bits(const std::vector<int>& signals) {
  std::uint64_t bits = 0;
  for (int s : signals) bits |= std::uint64_t{1} << (s - 1);
  return bits;
}

TEST_P(InheritedSignalState, IsWhatEachStageStartsWith) {
  const inherited_case& c = GetParam();
  scratch_folder folder;
  folder.install_both_stages();
  const finished_run run = run_front_end({.working_directory = folder.work(),
                                          .arguments = {"x.wcnf"},
                                          .ignored_signals = c.ignored,
                                          .blocked_signals = c.blocked});

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  for (const std::string stage : {"TRUVIK2014", "molvane"}) {
    auto state = recorded_state(folder.work(), stage);
    EXPECT_EQ(std::stoull(state["SigIgn"], nullptr, 16), signal_bits(c.ignored)) << stage;
    EXPECT_EQ(std::stoull(state["SigBlk"], nullptr, 16), signal_bits(c.blocked)) << stage;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, InheritedSignalState,
    ::testing::Values(inherited_case{"Defaults", {}, {}},
                      // A script's background job starts so.
                      inherited_case{"InterruptAndQuitIgnored", {SIGINT, SIGQUIT}, {}},
                      inherited_case{"InterruptIgnoredAndSignalsBlocked", {SIGINT}, {SIGUSR1, SIGTERM}},
                      // What we block while waiting must stay blocked when it was blocked already.
                      inherited_case{"QuitIgnoredAndChildSignalBlocked", {SIGQUIT}, {SIGCHLD}},
                      // Children are then reaped unasked; each stage must still be waited for.
                      inherited_case{"ChildSignalIgnored", {SIGCHLD}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace front_end_testing
