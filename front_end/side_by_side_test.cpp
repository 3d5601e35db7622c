// Runs started together in one working directory each get a run file of their own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>

#include "tests/front_end/front_end_harness.h"

namespace front_end_testing {
namespace {

TEST(SideBySide, TwentyRunsInOneDirectoryEachUseTheirOwnRunFile) {
  constexpr int kRuns = 20;
  scratch_folder folder;
  folder.install_both_stages();
  // The first stage writes its parent's pid to the run file; the second shows the file it was given.
  const launch_options options{
      .working_directory = folder.work(),
      .arguments = {"x.wcnf"},
      .environment = {"STAND_IN_TRUVIK2014=report_parent", "STAND_IN_molvane=show_run_file"}};
  std::vector<std::unique_ptr<front_end_process>> processes;
  for (int i = 0; i < kRuns; ++i) processes.push_back(std::make_unique<front_end_process>(options));
  for (auto& process : processes) process->release();

  std::vector<std::string> run_files;
  for (auto& process : processes) {
    const finished_run run = process->finish();
    ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.err;
    const std::string pid = std::to_string(process->pid());
    const std::string prefix = std::string(kBanner) + "c start TRUVIK\nc stop TRUVIK\nc start molvane\n./";
    ASSERT_EQ(run.out.substr(0, prefix.size()), prefix);
    const std::string run_file =
        run.out.substr(prefix.size(), run.out.find(':', prefix.size()) - prefix.size());
    EXPECT_EQ(run_file.substr(0, 11 + pid.size() + 1), "truvik_res_" + pid + "_");
    EXPECT_EQ(run.out, full_run_output("./" + run_file + ": from " + pid + "\n"));
    run_files.push_back(run_file);
  }
  std::vector<std::string> expected_entries = run_files;
  expected_entries.push_back("TRUVIK2014");
  expected_entries.push_back("molvane");
  std::sort(expected_entries.begin(), expected_entries.end());
  EXPECT_EQ(folder.work_entries(), expected_entries);  // twenty distinct run files and nothing else
}

}  // namespace
}  // namespace front_end_testing
