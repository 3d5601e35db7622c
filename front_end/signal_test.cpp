// Signals while a stage runs: an interrupt typed at the terminal ends the stage but not the front-end, and
// each stage starts with the dispositions and mask the front-end itself was started with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "tests/front_end/front_end_harness.h"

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

// Opens the FIFO for writing once a stage has opened it for reading (until then there is no reader and
// the open fails); -1 if none comes within half a minute.
int open_once_a_stage_reads(const std::filesystem::path& fifo) {
  for (int tries = 0; tries < 3000; ++tries) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Contents of the run file once the first stage has written its `s` line, or "" after half a minute.
std::string finished_run_file(const std::filesystem::path& work) {
  for (int tries = 0; tries < 3000; ++tries) {
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
      if (!entry.path().filename().string().starts_with("truvik_res_")) continue;
      const std::string text = read_file(entry.path());
      if (text.find("\ns ") != std::string::npos) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

// The real stages, started with SIGINT or SIGTERM ignored (nohup, a shell's background job), keep it
// ignored: that signal, sent to the whole group while each stage waits for its instance on a FIFO (its
// handlers are in place by then), stops neither.
class RealStagesWithIgnoredSignal : public ::testing::TestWithParam<int> {};

TEST_P(RealStagesWithIgnoredSignal, KeepItIgnored) {
  const int signal_number = GetParam();
  scratch_folder folder;
  std::filesystem::create_symlink(TRUVIK2014_PROGRAM, folder.work() / "TRUVIK2014");
  std::filesystem::create_symlink(MOLVANE_PROGRAM, folder.work() / "molvane");
  const std::filesystem::path fifo = folder.work() / "x.wcnf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  front_end_process process({.working_directory = folder.work(),
                             .arguments = {"x.wcnf"},
                             .ignored_signals = {signal_number},
                             .own_process_group = true});
  process.release();
  const std::string instance = "h -1 -2 0\nh 2 3 0\n5 1 0\n3 -3 0\n4 2 0\n6 3 -1 0\n";  // optimum 5
  std::string run_file;
  for (const char* stage : {"TRUVIK2014", "molvane"}) {
    SCOPED_TRACE(stage);
    const int fd = open_once_a_stage_reads(fifo);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(kill(-process.pid(), signal_number), 0);
    ASSERT_EQ(fcntl(fd, F_SETFL, 0), 0);
    ASSERT_EQ(write(fd, instance.data(), instance.size()), static_cast<ssize_t>(instance.size()));
    close(fd);
    if (run_file.empty()) run_file = finished_run_file(folder.work());  // before molvane opens the FIFO
  }
  const finished_run run = process.finish();

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  EXPECT_EQ(run_file.find("interrupted"), std::string::npos) << run_file;
  EXPECT_NE(run_file.find("\ns SATISFIABLE\n"), std::string::npos) << run_file;
  EXPECT_NE(run.out.find("\no 5\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\ns OPTIMUM FOUND\n"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, RealStagesWithIgnoredSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

}  // namespace
}  // namespace front_end_testing
