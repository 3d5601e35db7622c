#include "front_end_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace front_end_testing {

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine under sanitizers, short enough that a hang fails the test.
constexpr auto kPatience = std::chrono::seconds(60);

// Reads errno itself, so it must directly follow the system call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void make_pipe(int ends[2]) {
  // Close-on-exec keeps the gate and the raw pipe ends out of the started program. The copies that
  // dup2 makes for stdout and stderr do not carry the flag and so survive execve.
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
}

// Our environment with the given "NAME=value" entries added, or put in place of ours of the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
  // With A=1 and B=2 inherited and the change B=3, the result is A=1, B=3. The changes are
  // appended as given, so two changes of the same name would both remain.
  std::vector<std::string> result;
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string existing = *entry;
    bool replaced = false;
    for (const std::string& change : changes) replaced = replaced || name_of(change) == name_of(existing);
    if (!replaced) result.push_back(existing);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

// The pointers refer to the strings' own buffers, so the vector must stay alive and unchanged
// until execve has used them. The closing null is how execve finds the end.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side, from fork to exec: system calls only.
[[noreturn]] void start_child(const launch_options& options, const char* working_directory, int gate, int out,
                              int err, char* const argument_vector[], char* const environment[]) {
  // Ignored signals stay ignored across execve, so whatever the test process ignores is reset
  // first and only then are the requested ones set. The calls for SIGKILL and SIGSTOP fail without
  // effect.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) std::signal(signal_number, SIG_DFL);
  for (int ignored : options.ignored_signals) std::signal(ignored, SIG_IGN);
  sigset_t mask;
  sigemptyset(&mask);
  for (int blocked : options.blocked_signals) sigaddset(&mask, blocked);
  // The mask also survives execve; SIG_SETMASK replaces the inherited one entirely instead of
  // adding to it.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (options.own_process_group) setpgid(0, 0);

  if (out >= 0) dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // Each set-up step has its own exit code, 120 to 123, so the wait status tells which one failed.
  if (chdir(working_directory) != 0) _exit(120);
  // Must follow chdir: the process then stands in a directory that no longer has a name. rmdir
  // succeeds only if the directory is empty.
  if (options.remove_working_directory && rmdir(working_directory) != 0) _exit(121);
  char go;
  // Blocks until release writes its byte. By now signals, process group and streams are in place,
  // so the test can act on the child before the program itself starts.
  if (read(gate, &go, 1) != 1) _exit(122);
  execve(FRONT_END_PROGRAM, argument_vector, environment);
  // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
  // the test process, which exit would run and flush a second time.
  _exit(123);
}

bool stderr_contains(const finished_run& run, std::string_view text) {
  return run.err.find(text) != std::string::npos;
}

// As the condition for pump_until, it makes the reading go on to the end of both streams or the
// deadline.
bool never(const finished_run&, std::string_view) { return false; }

}  // namespace

scratch_folder::scratch_folder() {
  std::string pattern = (fs::temp_directory_path() / "front_end_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  root_ = pattern;
  fs::create_directory(work());
}

scratch_folder::~scratch_folder() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void scratch_folder::install_stand_in(const fs::path& folder, const std::string& name) {
  fs::copy_file(STAND_IN_STAGE_PROGRAM, folder / name, fs::copy_options::overwrite_existing);
  // Sets mode 0755 whatever mode the copy took over, so the stage can be executed.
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
  // Directory iteration has no defined order; sorting makes the list comparable with
  // entries_after_recorded_run.
  std::sort(names.begin(), names.end());
  return names;
}

// Everything that allocates memory happens before fork. Another thread could hold the allocator's
// lock at that moment, and the child would then wait for it forever.
front_end_process::front_end_process(const launch_options& options) {
  std::vector<std::string> argument_strings;
  argument_strings.push_back(options.argument_zero);
  argument_strings.insert(argument_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argument_vector = pointers_to(argument_strings);
  std::vector<std::string> environment_strings = merged_environment(options.environment);
  std::vector<char*> environment = pointers_to(environment_strings);
  const std::string working_directory = fs::absolute(options.working_directory).string();

  // out keeps its -1 read end when stdout goes to a file, so out_ counts as closed from the start
  // and only stderr is pumped.
  int gate[2], out[2] = {-1, -1}, err[2];
  make_pipe(gate);
  make_pipe(err);
  if (options.stdout_file.empty()) {
    make_pipe(out);
  } else {
    out[1] = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out[1] < 0) fail("open " + options.stdout_file.string());
  }

  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    start_child(options, working_directory.c_str(), gate[0], out[1], err[1], argument_vector.data(),
                environment.data());
  }
  close(gate[0]);
  // The parent must drop its copies of the write ends. While one is open the read ends never
  // report end of file, and finish would run into the timeout.
  close(out[1]);
  close(err[1]);
  gate_ = gate[1];
  out_ = out[0];
  err_ = err[0];
}

front_end_process::~front_end_process() {
  // Kills and reaps a child that finish has not collected, for instance when a test throws early.
  // After finish the pid may belong to another process, so it is left alone.
  if (!finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int descriptor : {gate_, out_, err_}) {
    if (descriptor >= 0) close(descriptor);
  }
}

void front_end_process::release() {
  // Works once: the gate is closed afterwards, and a second call would throw.
  if (write(gate_, "x", 1) != 1) fail("release");
  close(gate_);
  gate_ = -1;
}

// Reads both streams together, so the child cannot block on one full pipe while the other is being
// read. The text accumulates in run_, so a condition may be met by output from an earlier call,
// and stopping early leaves the rest for the next one.
bool front_end_process::pump_until(bool (*done)(const finished_run&, std::string_view),
                                   std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done(run_, text) && (out_ >= 0 || err_ >= 0)) {
    // poll ignores a negative descriptor and reports no events for it, so a closed stream needs no
    // special case.
    pollfd watched[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // An interrupted poll leaves revents at 0, so nothing is read and the loop continues with the
    // time that is left.
    if (poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) fail("poll");
    int* descriptors[2] = {&out_, &err_};
    std::string* texts[2] = {&run_.out, &run_.err};
    for (int i = 0; i < 2; ++i) {
      if (*descriptors[i] < 0 || watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(*descriptors[i], buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(*descriptors[i]);
        *descriptors[i] = -1;
      }
    }
  }
  return done(run_, text);
}

bool front_end_process::wait_for_stderr(std::string_view text) { return pump_until(stderr_contains, text); }

finished_run front_end_process::finish() {
  pump_until(never, "");
  const bool ended = out_ < 0 && err_ < 0;
  if (!ended) kill(pid_, SIGKILL);  // a hang: kill it so that the test fails instead of stalling
  while (waitpid(pid_, &run_.wait_status, 0) < 0 && errno == EINTR) {
  }
  // Tells the destructor that the pid has been reaped and must be neither killed nor waited for.
  finished_ = true;
  if (!ended) run_.err += "\n[killed by the test harness after a timeout]\n";
  return run_;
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
  // Each argument ends with a NUL byte, so spaces and empty arguments survive: "a", NUL, "b c",
  // NUL gives two entries. Text after the last NUL is dropped.
  for (std::size_t end; (end = content.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(content.substr(start, end - start));
  }
  return arguments;
}

std::map<std::string, std::string> recorded_state(const fs::path& work, const std::string& stage) {
  std::map<std::string, std::string> state;
  std::istringstream lines(read_file(work / (stage + ".state")));
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first colon, so a value may contain more of them. Lines without one are
    // skipped, and a repeated name keeps its last value.
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(" \t", colon + 1);
    state[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return state;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace front_end_testing

namespace front_end_testing {

std::string full_run_output(std::string_view answer) {
  // The answer must bring its own final newline, or the stop line would be glued to it.
  return std::string(kBanner) + "c start TRUVIK\nc stop TRUVIK\nc start molvane\n" + std::string(answer) +
         "c stop molvane\n";
}

std::string normal_stage_output(const std::string& stage) {
  return stage + " line 1\n" + stage + " line 2\n";
}

std::vector<std::string> entries_after_recorded_run(const std::string& run_file_name) {
  std::vector<std::string> entries = {"TRUVIK2014",   "TRUVIK2014.argv", "TRUVIK2014.state", "molvane",
                                      "molvane.argv", "molvane.state",   run_file_name};
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string recorded_run_file_path(const std::filesystem::path& work) {
  const std::vector<std::string> arguments = recorded_arguments(work, "molvane");
  // Any count other than three yields an empty string instead of an out-of-range access.
  return arguments.size() == 3 ? arguments[2] : "";
}

}  // namespace front_end_testing
