// Stages that cannot be started, fail or crash: the pipeline goes on, the front-end exits 0, and what could
// not be started is named on standard error. Also the run file: created or emptied before the first stage.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <ctime>
#include <fstream>

#include "tests/front_end/front_end_harness.h"
#include "front_end/run_file_name.h"

namespace front_end_testing {
namespace {

namespace fs = std::filesystem;

enum class breakage { missing, not_executable, only_on_search_path, failing, crashing };

struct broken_stage_case {
  std::string stage;  // TRUVIK2014 or molvane
  breakage how;
  std::string diagnostic;  // expected on standard error, or empty when the front-end has nothing to say
};

const char* breakage_name(breakage how) {
  static const char* const kNames[] = {"Missing", "NotExecutable", "OnlyOnSearchPath", "Failing", "Crashing"};
  return kNames[static_cast<int>(how)];
}

void PrintTo(const broken_stage_case& c, std::ostream* out) {
  *out << c.stage << " " << breakage_name(c.how);
}

class BrokenStage : public ::testing::TestWithParam<broken_stage_case> {};

// Breaks the stage as the case says; returns the environment the run needs.
std::vector<std::string> break_stage(const scratch_folder& folder, const broken_stage_case& c) {
  const fs::path program = folder.work() / c.stage;
  switch (c.how) {
    case breakage::missing:
      fs::remove(program);
      return {};
    case breakage::not_executable:
      fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
      return {};
    case breakage::only_on_search_path: {
      fs::remove(program);
      const fs::path elsewhere = folder.root() / "on_search_path";
      fs::create_directory(elsewhere);
      scratch_folder::install_stand_in(elsewhere, c.stage);
      const char* path = std::getenv("PATH");
      return {"PATH=" + elsewhere.string() + ":" + (path == nullptr ? "/usr/bin:/bin" : path)};
    }
    case breakage::failing:
      return {"STAND_IN_" + c.stage + "=fail"};
    case breakage::crashing:
      return {"STAND_IN_" + c.stage + "=crash"};
  }
  return {};
}

bool never_started(breakage how) { return how != breakage::failing && how != breakage::crashing; }

TEST_P(BrokenStage, DoesNotStopThePipeline) {
  const broken_stage_case& c = GetParam();
  scratch_folder folder;
  folder.install_both_stages();
  const finished_run run = run_front_end(
      {.working_directory = folder.work(), .arguments = {"x.wcnf"}, .environment = break_stage(folder, c)});

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  const bool answer_written = c.stage != "molvane" || c.how == breakage::failing;
  EXPECT_EQ(run.out, full_run_output(answer_written ? normal_stage_output("molvane") : ""));
  if (c.diagnostic.empty()) {
    EXPECT_EQ(run.err.find("truvik_to_molvane:"), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find(c.diagnostic + "\n"), std::string::npos) << run.err;
  }
  // A program that was never started recorded nothing, not even its namesake on the search path.
  EXPECT_EQ(fs::exists(folder.work() / (c.stage + ".argv")), !never_started(c.how));

  const std::string other = c.stage == "molvane" ? "TRUVIK2014" : "molvane";
  EXPECT_TRUE(fs::exists(folder.work() / (other + ".argv"))) << other << " was not run";
  if (c.stage == "TRUVIK2014") {
    // The second stage still gets the run file, which exists (empty if the first stage never started).
    const fs::path run_file = folder.work() / recorded_run_file_path(folder.work());
    ASSERT_TRUE(fs::exists(run_file));
    if (never_started(c.how)) {
      EXPECT_EQ(read_file(run_file), "");
    }
  }
}

std::vector<broken_stage_case> broken_stage_cases() {
  std::vector<broken_stage_case> cases;
  for (const std::string stage : {"TRUVIK2014", "molvane"}) {
    const std::string cannot_run = "truvik_to_molvane: cannot run program ./" + stage + ": ";
    cases.push_back({stage, breakage::missing, cannot_run + "No such file or directory"});
    cases.push_back({stage, breakage::not_executable, cannot_run + "Permission denied"});
    cases.push_back({stage, breakage::only_on_search_path, cannot_run + "No such file or directory"});
    cases.push_back({stage, breakage::failing, ""});
    cases.push_back({stage, breakage::crashing, ""});
  }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<broken_stage_case>& info) {
  return info.param.stage + "_" + breakage_name(info.param.how);
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, BrokenStage, ::testing::ValuesIn(broken_stage_cases()), case_name);

TEST(RunFile, WhenItCannotBeCreatedTheFirstProgramIsNotStartedAndThePipelineGoesOn) {
  scratch_folder folder;  // the working directory is removed under the front-end: nothing can be created
  front_end_process process(
      {.working_directory = folder.work(), .arguments = {"x.wcnf"}, .remove_working_directory = true});
  const std::time_t before = std::time(nullptr);
  process.release();
  const finished_run run = process.finish();
  const std::time_t after = std::time(nullptr);

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  EXPECT_EQ(run.out, full_run_output(""));
  // No attempt to load ./TRUVIK2014 once its output file failed; ./molvane is tried and is not there.
  bool as_expected = false;
  for (std::time_t t = before; t <= after; ++t) {
    as_expected =
        as_expected || run.err == "truvik_to_molvane: cannot open output file ./" +
                                      front_end::format_run_file_name(process.pid(), t) +
                                      ": No such file or directory\n"
                                      "truvik_to_molvane: cannot run program ./molvane: No such file "
                                      "or directory\n";
  }
  EXPECT_TRUE(as_expected) << run.err;
}

TEST(RunFile, AnOldFileOfTheSameNameIsEmptiedAndKeepsItsPermissions) {
  scratch_folder folder;
  folder.install_both_stages();
  front_end_process process({.working_directory = folder.work(),
                             .arguments = {"x.wcnf"},
                             .environment = {"STAND_IN_TRUVIK2014=silent"}});
  // Knowing the pid, leave old files under every name the run can take in the next half minute.
  const std::time_t now = std::time(nullptr);
  const auto kOldPermissions = fs::perms::owner_read | fs::perms::owner_write;
  for (std::time_t t = now; t < now + 30; ++t) {
    const fs::path old = folder.work() / front_end::format_run_file_name(process.pid(), t);
    std::ofstream(old) << "old content\n";
    fs::permissions(old, kOldPermissions);
  }
  process.release();
  const finished_run run = process.finish();

  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
  const fs::path run_file = folder.work() / recorded_run_file_path(folder.work());
  EXPECT_EQ(read_file(run_file), "");
  EXPECT_EQ(fs::status(run_file).permissions(), kOldPermissions);
}

// In a shared (sticky, world-writable) working directory another user may plant a symbolic link under the
// name the run file will take. The front-end must not write through it: the first stage is not started,
// as for any run file that cannot be opened, and the link's target is neither emptied nor created.
TEST(RunFile, ASymbolicLinkPlantedUnderItsNameIsNotFollowed) {
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "link to an existing file" : "dangling link");
    scratch_folder folder;
    folder.install_both_stages();
    fs::permissions(folder.work(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path target = folder.root() / "someone_elses_file";
    if (target_exists) std::ofstream(target) << "precious\n";
    front_end_process process({.working_directory = folder.work(), .arguments = {"x.wcnf"}});
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 30; ++t) {
      fs::create_symlink(target, folder.work() / front_end::format_run_file_name(process.pid(), t));
    }
    process.release();
    const finished_run run = process.finish();

    ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
    EXPECT_EQ(run.out, full_run_output(normal_stage_output("molvane")));
    const std::string run_file = recorded_run_file_path(folder.work());
    EXPECT_NE(run.err.find("truvik_to_molvane: cannot open output file " + run_file +
                           ": Too many levels of symbolic links\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(folder.work() / "TRUVIK2014.argv"));
    EXPECT_TRUE(fs::is_symlink(folder.work() / run_file));
    if (target_exists) {
      EXPECT_EQ(read_file(target), "precious\n");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
  }
}

}  // namespace
}  // namespace front_end_testing
