#pragma once

// Runs the built front-end as a separate process in a scratch working directory, with copies of the
// stand-in stage program as its two stages, and reads back what the stand-in recorded.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/scratch_folder.h"

namespace front_end_testing {

using test_support::read_file;

// A fresh folder removed at the end: `root` holds `work`, the front-end's working directory, and anything
// a test wants outside it (redirected output, a folder on the search path).
class scratch_folder {
 public:
  scratch_folder();

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path work() const { return root() / "work"; }

  // Copies the stand-in stage program to `folder / name`, executable.
  static void install_stand_in(const std::filesystem::path& folder, const std::string& name);
  // Both stages in the working directory.
  void install_both_stages() const;
  // Names of the entries of the working directory, sorted.
  std::vector<std::string> work_entries() const;

 private:
  test_support::ScratchFolder root_;
};

struct launch_options {
  std::filesystem::path working_directory{};
  std::vector<std::string> arguments{};  // after argument zero
  std::string argument_zero = "truvik_to_molvane";
  std::vector<std::string> environment{};  // "NAME=value", added to or replacing ours
  std::filesystem::path stdout_file{};     // empty: a pipe that the harness reads
  std::vector<int> ignored_signals{};      // start with these ignored
  std::vector<int> blocked_signals{};      // start with these blocked
  bool remove_working_directory = false;   // start in a working directory that no longer exists
  bool own_process_group = false;
};

struct finished_run {
  int wait_status = 0;
  std::string out;  // empty when standard output went to a file
  std::string err;
};

// The front-end started as a child of the test. It is held back before loading the program until
// release(), so that a test can act on its process id first. Every disposition starts at its default and
// the mask empty, apart from what the options ask.
class front_end_process {
 public:
  explicit front_end_process(const launch_options& options);

  pid_t pid() const { return child_.pid(); }
  // Lets it load the program and run.
  void release();
  // Reads its output until its standard error holds `text`; false if it ended or took too long first.
  bool wait_for_stderr(std::string_view text);
  // Reads its output to the end and collects its status; a run that takes too long is killed.
  finished_run finish();

 private:
  test_support::ChildProcess child_;
};

// Starts, releases and finishes in one go.
finished_run run_front_end(const launch_options& options);

// The argument vector a stage recorded, argument zero included.
std::vector<std::string> recorded_arguments(const std::filesystem::path& work, const std::string& stage);
// The lines a stage recorded about its state, by key: "SigIgn", "SigBlk", "stdout".
std::map<std::string, std::string> recorded_state(const std::filesystem::path& work,
                                                  const std::string& stage);

// The front-end's fixed lines.
inline constexpr std::string_view kBanner =
    "c This is the TRUVIK_to_molvane solver, Version: PELLANDRE 2014 (2014.03.28)\n"
    "c Many thanks to the molvane team!\n";

}  // namespace front_end_testing

namespace front_end_testing {

// Everything a full run writes to standard output when the second stage writes `answer`.
std::string full_run_output(std::string_view answer);

// What the stand-in writes to standard output in its normal mode.
std::string normal_stage_output(const std::string& stage);

// What the working directory holds after a full run in which both stages recorded, sorted.
std::vector<std::string> entries_after_recorded_run(const std::string& run_file_name);

// The run-file path a second stage was given, or "" if it did not record one.
std::string recorded_run_file_path(const std::filesystem::path& work);

}  // namespace front_end_testing
