/*
 * Turns launch_options into a child process that is held, released and finished, then reads back
 * what the stages left behind. A test fills the work folder with stage copies, creates a
 * front_end_process, acts on its pid if it needs to, calls release and then finish. The recorded_
 * functions parse the files the stages wrote in that folder, and the last helpers mostly give the
 * expected output and folder listing to compare with.
 */
#include "tests/front_end/front_end_harness.h"

#include <algorithm>
#include <sstream>

namespace front_end_testing {

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine under sanitizers, short enough that a hang fails the test.
constexpr double kPatienceSeconds = 60;

std::vector<std::string> argument_vector(const launch_options& options) {
  std::vector<std::string> arguments{options.argument_zero};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  return arguments;
}

test_support::ChildOptions child_options(const launch_options& options) {
  test_support::ChildOptions child;
  child.program = FRONT_END_PROGRAM;
  if (!options.working_directory.empty()) child.working_directory = fs::absolute(options.working_directory);
  child.stdout_file = options.stdout_file;
  child.environment = options.environment;
  child.ignored_signals = options.ignored_signals;
  child.blocked_signals = options.blocked_signals;
  child.own_process_group = options.own_process_group;
  child.remove_working_directory = options.remove_working_directory;
  // Set whatever the options say, so each front_end_process has to be released before it can run.
  child.held = true;
  return child;
}

}  // namespace

// root_ is built first, as work() needs its path; its removal takes work along.
scratch_folder::scratch_folder() : root_("front_end_test") { fs::create_directory(work()); }

void scratch_folder::install_stand_in(const fs::path& folder, const std::string& name) {
  fs::copy_file(STAND_IN_STAGE_PROGRAM, folder / name, fs::copy_options::overwrite_existing);
  // Sets the whole mode (rwxr-xr-x), so the copy can run whatever the mode of its source.
  fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
}

void scratch_folder::install_both_stages() const {
  install_stand_in(work(), "TRUVIK2014");
  install_stand_in(work(), "molvane");
}

std::vector<std::string> scratch_folder::work_entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

front_end_process::front_end_process(const launch_options& options)
    : child_(argument_vector(options), child_options(options)) {}

void front_end_process::release() { child_.release(); }

bool front_end_process::wait_for_stderr(std::string_view text) {
  return child_.wait_for_stderr(text, kPatienceSeconds);
}

finished_run front_end_process::finish() {
  // The end of the output is the end of the front-end and of whatever it started.
  const test_support::ChildResult result = child_.finish(kPatienceSeconds);
  finished_run run{result.wait_status, result.out, result.err};
  // The note makes an exact comparison of standard error fail and shows why.
  if (result.timed_out) run.err += "\n[killed by the test harness after a timeout]\n";
  return run;
}

finished_run run_front_end(const launch_options& options) {
  front_end_process process(options);
  process.release();
  return process.finish();
}

std::vector<std::string> recorded_arguments(const fs::path& work, const std::string& stage) {
  const std::string content = read_file(work / (stage + ".argv"));
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each NUL ends an argument, so an empty one is kept: a, NUL, NUL gives "a" and "". Bytes after
  // the last NUL are dropped.
  for (std::size_t end; (end = content.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(content.substr(start, end - start));
  }
  return arguments;
}

std::map<std::string, std::string> recorded_state(const fs::path& work, const std::string& stage) {
  std::map<std::string, std::string> state;
  std::istringstream lines(read_file(work / (stage + ".state")));
  for (std::string line; std::getline(lines, line);) {
    // The first colon splits the line, so later ones stay in the value: "stdout: pipe:[81]" gives
    // "stdout" and "pipe:[81]".
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(" \t", colon + 1);
    state[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return state;
}

}  // namespace front_end_testing

namespace front_end_testing {

// answer goes in as it is and must end its own last line, or "c stop molvane" would join it.
std::string full_run_output(std::string_view answer) {
  return std::string(kBanner) + "c start TRUVIK\nc stop TRUVIK\nc start molvane\n" + std::string(answer) +
         "c stop molvane\n";
}

std::string normal_stage_output(const std::string& stage) {
  return stage + " line 1\n" + stage + " line 2\n";
}

std::vector<std::string> entries_after_recorded_run(const std::string& run_file_name) {
  std::vector<std::string> entries = {"TRUVIK2014",   "TRUVIK2014.argv", "TRUVIK2014.state", "molvane",
                                      "molvane.argv", "molvane.state",   run_file_name};
  // The same byte order as in work_entries, with TRUVIK2014 before molvane, so that the two lists
  // can be compared directly.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string recorded_run_file_path(const std::filesystem::path& work) {
  const std::vector<std::string> arguments = recorded_arguments(work, "molvane");
  // Argument zero counts, so three means two real arguments, of which the second is the run file;
  // any other count gives "".
  return arguments.size() == 3 ? arguments[2] : "";
}

}  // namespace front_end_testing
