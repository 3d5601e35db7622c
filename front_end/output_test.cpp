// What a run writes, and where: the front-end's own lines, the stages' output, the run file and the
// arguments the stages receive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>

#include "tests/front_end/front_end_harness.h"
#include "front_end/run_file_name.h"

namespace front_end_testing {
namespace {

namespace fs = std::filesystem;

// The front-end and its second stage write to the same standard output. In a file they share one
// offset, and in a pipe one stream, so the order of their lines is checked for both.
enum class destination { file, pipe };

class OutputTo : public ::testing::TestWithParam<destination> {};

// umask can only be read by setting it, so the mask is set to 0 and put back at once. It belongs
// to the whole process: a file created by another thread between the two calls would get unmasked
// permissions.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST_P(OutputTo, HoldsOurLinesAroundTheAnswerWhileTheRunFileHoldsTheFirstStageOutput) {
  scratch_folder folder;
  folder.install_both_stages();
  const std::string instance = "no-such-instance.wcnf";  // never opened by the front-end
  launch_options options{.working_directory = folder.work(), .arguments = {instance}};
  if (GetParam() == destination::file) options.stdout_file = folder.root() / "answer.txt";

  // Read before the process exists and again after it ends, so the second in which the front-end
  // names its run file lies between the two readings.
  const std::time_t before = std::time(nullptr);
  front_end_process process(options);
  process.release();
  const finished_run run = process.finish();
  const std::time_t after = std::time(nullptr);

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  const std::string out = GetParam() == destination::file ? read_file(options.stdout_file) : run.out;
  // Equality also fixes the order: a front-end line still sitting in a buffer when the stage
  // starts would come out after the stage's text.
  EXPECT_EQ(out, full_run_output(normal_stage_output("molvane")));
  // Only standard output is redirected for the first stage, so both stages' error lines arrive
  // here, and the front-end adds none of its own.
  EXPECT_EQ(run.err, "TRUVIK2014 to stderr\nmolvane to stderr\n");

  const std::string run_file_path = recorded_run_file_path(folder.work());
  // This must stop the test on a mismatch, since substr(2) below throws on a path shorter than two
  // characters.
  ASSERT_EQ(run_file_path.substr(0, 2), "./");
  const std::string run_file_name = run_file_path.substr(2);
  bool named_by_pid_and_clock = false;
  // The exact second is unknown, so each candidate is tried: with before 100 and after 102, the
  // names for 100, 101 and 102 are accepted.
  for (std::time_t t = before; t <= after; ++t) {
    named_by_pid_and_clock =
        named_by_pid_and_clock || run_file_name == front_end::format_run_file_name(process.pid(), t);
  }
  EXPECT_TRUE(named_by_pid_and_clock) << run_file_name << " for pid " << process.pid();

  EXPECT_EQ(recorded_arguments(folder.work(), "TRUVIK2014"),
            (std::vector<std::string>{"./TRUVIK2014", instance, "1", "10"}));
  EXPECT_EQ(recorded_arguments(folder.work(), "molvane"),
            (std::vector<std::string>{"./molvane", instance, run_file_path}));

  const fs::path run_file = folder.work() / run_file_name;
  EXPECT_EQ(read_file(run_file), normal_stage_output("TRUVIK2014"));
  // A new file asks for 0666 less the inherited umask: a mask of 022 gives 0644.
  EXPECT_EQ(fs::status(run_file).permissions(), static_cast<fs::perms>(0666 & ~current_umask()));
  EXPECT_EQ(recorded_state(folder.work(), "TRUVIK2014")["stdout"], fs::canonical(run_file).string());
  const std::string answer_target = recorded_state(folder.work(), "molvane")["stdout"];
  if (GetParam() == destination::file) {
    EXPECT_EQ(answer_target, fs::canonical(options.stdout_file).string());
  } else {
    // Linux describes a pipe descriptor as "pipe:[inode]"; the inode number varies, so only the
    // first six characters are compared.
    EXPECT_EQ(answer_target.substr(0, 6), "pipe:[") << answer_target;
  }

  EXPECT_EQ(folder.work_entries(), entries_after_recorded_run(run_file_name));
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, OutputTo, ::testing::Values(destination::file, destination::pipe),
                         [](const auto& info) { return info.param == destination::file ? "File" : "Pipe"; });

struct usage_case {
  std::string argument_zero;
  std::vector<std::string> arguments{};
};

// GoogleTest calls this to describe a failing case. The quotes keep empty arguments and those with
// spaces visible.
void PrintTo(const usage_case& c, std::ostream* out) {
  *out << '"' << c.argument_zero << '"';
  for (const std::string& argument : c.arguments) *out << " \"" << argument << '"';
}

class WrongCommandLine : public ::testing::TestWithParam<usage_case> {};

TEST_P(WrongCommandLine, WritesBannerAndUsageExits255AndCreatesNothing) {
  scratch_folder folder;
  folder.install_both_stages();
  const finished_run run = run_front_end({.working_directory = folder.work(),
                                          .arguments = GetParam().arguments,
                                          .argument_zero = GetParam().argument_zero});

  ASSERT_TRUE(WIFEXITED(run.wait_status)) << run.err;
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 255);
  // Argument zero must come back unchanged, even when it contains "%s", which would be altered if
  // it were used as a format.
  EXPECT_EQ(run.out, std::string(kBanner) + "c Usage: " + GetParam().argument_zero + " <instance>\n");
  EXPECT_EQ(run.err, "");
  // Just the two installed programs remain: no run file, and no argument record that a started
  // stage would have left.
  EXPECT_EQ(folder.work_entries(), (std::vector<std::string>{"TRUVIK2014", "molvane"}));
}

// These give argc 1, 3 and 4, around the accepted 2. The empty string in the last case still
// counts as an argument.
INSTANTIATE_TEST_SUITE_P(FrontEnd, WrongCommandLine,
                         ::testing::Values(usage_case{"truvik_to_molvane", {}},
                                           usage_case{"/as/invoked/truvik_to_molvane", {"a.wcnf", "b.wcnf"}},
                                           usage_case{"name with %s and spaces", {"a.wcnf", "", "c"}}));

class AwkwardInstancePath : public ::testing::TestWithParam<std::string> {};

TEST_P(AwkwardInstancePath, ReachesBothStagesAsOneUnchangedArgument) {
  scratch_folder folder;
  folder.install_both_stages();
  const std::string instance = GetParam();
  const finished_run run = run_front_end({.working_directory = folder.work(), .arguments = {instance}});

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  EXPECT_EQ(run.out, full_run_output(normal_stage_output("molvane")));
  const std::string run_file_path = recorded_run_file_path(folder.work());
  EXPECT_EQ(recorded_arguments(folder.work(), "TRUVIK2014"),
            (std::vector<std::string>{"./TRUVIK2014", instance, "1", "10"}));
  EXPECT_EQ(recorded_arguments(folder.work(), "molvane"),
            (std::vector<std::string>{"./molvane", instance, run_file_path}));
  // Nothing was run, expanded or redirected because of the argument.
  EXPECT_EQ(folder.work_entries(), entries_after_recorded_run(run_file_path.substr(2)));
}

// A shell on the way would give itself away: "*" would expand to file names, "touch injected"
// would leave an extra entry, and the empty string could vanish. Passed directly, even the empty
// string keeps argc at 2, so both stages run.
INSTANTIATE_TEST_SUITE_P(FrontEnd, AwkwardInstancePath,
                         ::testing::Values("two words", "quotes \"double\" and 'single'",
                                           "a.wcnf; touch injected", "$HOME", "*", "> injected", "",
                                           "$(touch injected)", "`touch injected`", "tab\there\nnew line",
                                           "-1"));

}  // namespace
}  // namespace front_end_testing
