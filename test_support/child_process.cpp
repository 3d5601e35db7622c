/*
 * Starts one child process with fork and execve, collects its output through pipes and its end
 * through wait4, and can signal or kill it on the way. The constructor prepares strings,
 * descriptors and pipes, and become() turns the forked copy into the program. After that the
 * waiting methods all go through pump(), the one place where output is read, and they share
 * result_, so text read while waiting for one thing is still there for the next. finish()
 * alternates pump() with reap() until the child is collected and both pipes are closed. A held
 * child runs only after release(), so that call must come before any wait for its output.
 */
#include "test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// Reports errno as it stands, so call it directly after the system call that failed.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Our environment with the given "NAME=value" entries added, or put in place of ours of the same name.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
  // With A=1 in ours and A=2 among the changes, the result holds A=2 alone: our entry is left out
  // here and the change is appended at the end.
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

// The pointers lead into the given strings, which must outlive them and stay unchanged until the
// fork. The closing null is what execve takes as the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void set_limit(int resource, long megabytes) {
  if (megabytes <= 0) return;
  // Megabytes to bytes: 512 << 20 is 536870912. Soft and hard limit are the same, so an
  // unprivileged child cannot raise it again.
  const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
  const rlimit limit{bytes, bytes};
  setrlimit(resource, &limit);
}

// Everything the child needs, prepared before fork: between fork and exec it makes system calls only.
struct Launch {
  const ChildOptions& options;
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* working_directory;  // nullptr: ours
  int gate, in, out, err;
};

// Runs in the forked child and never returns: it either becomes the program or leaves by _exit,
// which skips our exit handlers and stream buffers. The exit code tells which step failed: 126 a
// redirection, 120 entering the working directory, 121 removing it, 122 the wait at the gate, 127
// the execve.
[[noreturn]] void become(const Launch& l) {
  // Ignored signals and the signal mask survive execve, so whatever we inherited or set ourselves
  // must be undone before the requested ones are applied.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) std::signal(signal_number, SIG_DFL);
  for (int ignored : l.options.ignored_signals) std::signal(ignored, SIG_IGN);
  sigset_t mask;
  sigemptyset(&mask);
  for (int blocked : l.options.blocked_signals) sigaddset(&mask, blocked);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (l.options.own_process_group) setpgid(0, 0);
  set_limit(RLIMIT_AS, l.options.memory_mb);
  // The copies made by dup2 do not carry close-on-exec, so the program keeps descriptors 0 to 2
  // while the originals vanish at execve.
  if (l.in >= 0 && dup2(l.in, STDIN_FILENO) < 0) _exit(126);
  if (l.options.stdout_closed ? close(STDOUT_FILENO) != 0 : dup2(l.out, STDOUT_FILENO) < 0) _exit(126);
  if (dup2(l.err, STDERR_FILENO) < 0) _exit(126);
  if (l.working_directory != nullptr && chdir(l.working_directory) != 0) _exit(120);
  if (l.options.remove_working_directory &&
      (l.working_directory == nullptr || rmdir(l.working_directory) != 0))
    _exit(121);
  char go;
  // Blocks until release() writes its byte. All the setup above is done by then, so only the
  // program's own start remains.
  if (l.gate >= 0 && read(l.gate, &go, 1) != 1) _exit(122);
  execve(l.program, l.argv, l.envp);
  _exit(127);
}

// The mode 0644 matters only when the flags include O_CREAT.
int open_or_fail(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) fail("open " + path);
  return fd;
}

void make_pipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Signal 9 gives 137 and signal 15 gives 143, as a shell reports them. With neither an exit nor a
// signal recorded, as finish() leaves it after a timeout, the result is -1.
int ChildResult::code() const {
  if (exited) return exit_code;
  return signal != 0 ? 128 + signal : -1;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options)
    : kill_group_(options.own_process_group && options.kill_group_at_end),
      group_(options.own_process_group),
      output_limit_(static_cast<std::size_t>(options.output_mb) << 20) {
  // Copies, because execve takes pointers to non-const characters. They are locals of the
  // constructor, which is long enough: the child has its own copy of memory after the fork.
  std::vector<std::string> argument_strings = argv;
  std::vector<char*> argument_vector = pointers_to(argument_strings);
  std::vector<std::string> environment_strings = merged_environment(options.environment);
  std::vector<char*> environment = pointers_to(environment_strings);
  // An empty argv throws std::out_of_range here unless a program is named.
  const std::string program = options.program.empty() ? argv.at(0) : options.program;
  const std::string working_directory = options.working_directory;

  int gate[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
  if (options.held) make_pipe(gate);
  make_pipe(err);
  if (options.stdout_closed) {
    // nothing: the child closes its standard output
  } else if (options.stdout_unread) {
    make_pipe(out);
    // No process holds the reading end once this is closed before the fork, so the child's writes
    // meet a broken pipe from the start.
    close(out[0]);
    out[0] = -1;
  } else if (options.stdout_file.empty()) {
    make_pipe(out);
  } else {
    // out[0] stays -1, so pump() passes over standard output and result_.out remains empty.
    out[1] = open_or_fail(options.stdout_file, O_WRONLY | O_CREAT | O_TRUNC);
  }
  const int in = options.stdin_path.empty() ? -1 : open_or_fail(options.stdin_path, O_RDONLY);
  const Launch launch{options,
                      program.c_str(),
                      argument_vector.data(),
                      environment.data(),
                      working_directory.empty() ? nullptr : working_directory.c_str(),
                      gate[0],
                      in,
                      out[1],
                      err[1]};

  start_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) become(launch);
  if (options.own_process_group)
    setpgid(pid_, pid_);  // also here, so that the group exists before we signal it
  result_.started = true;
  // Our copies of the writing ends must go: while one is open, the pipes would never report end of
  // file and finish() would run into its time limit.
  for (int fd : {gate[0], out[1], err[1], in}) {
    if (fd >= 0) close(fd);
  }
  gate_ = gate[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
}

ChildProcess::~ChildProcess() {
  // SIGKILL cannot be caught or blocked, so the blocking reap comes to an end, also for a child
  // still waiting at its gate. Reaping leaves no zombie behind.
  if (pid_ > 0 && !reaped_) {
    kill_all(SIGKILL);
    reap(true);
  }
  for (int fd : {gate_, out_fd_, err_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::release() {
  // Without a gate, or on a second call, there is nothing to do, so callers need not check whether
  // the child was held.
  if (gate_ < 0) return;
  if (write(gate_, "x", 1) != 1) fail("release");
  close(gate_);
  gate_ = -1;
  // The clock starts again, so the time spent held does not count in result_.seconds.
  start_ = Clock::now();
}

void ChildProcess::send(int signal) {
  // Once reaped, the process number may belong to another process.
  if (reaped_) return;
  kill(pid_, signal);
  // A later send overwrites this, so seconds_after_signal counts from the last one.
  signal_sent_ = Clock::now();
}

void ChildProcess::kill_all(int signal) {
  // The group can outlive its leader, so it is signalled even after the child was reaped; the
  // child's own number is used only before that.
  if (group_) kill(-pid_, signal);
  if (!reaped_) kill(pid_, signal);
}

void ChildProcess::reap(bool block) {
  if (reaped_) return;
  rusage usage{};
  int status = 0;
  pid_t done;
  // wait4 returns 0 under WNOHANG while the child still runs, which leaves everything unset for a
  // later call. Only an interrupted call is repeated.
  while ((done = wait4(pid_, &status, block ? 0 : WNOHANG, &usage)) < 0 && errno == EINTR) {
  }
  if (done != pid_) return;
  reaped_ = true;
  const auto end = Clock::now();
  result_.seconds = std::chrono::duration<double>(end - start_).count();
  if (signal_sent_) result_.seconds_after_signal = std::chrono::duration<double>(end - *signal_sent_).count();
  result_.max_rss_kb = usage.ru_maxrss;
  result_.wait_status = status;
  result_.exited = WIFEXITED(status);
  result_.exit_code = result_.exited ? WEXITSTATUS(status) : -1;
  result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (kill_group_) kill(-pid_, SIGKILL);  // whatever of the group is left (a stage the front-end left behind)
}

// Waits at most timeout_ms for either pipe, then does one read from each that is ready. With both
// pipes closed it returns at once without waiting, so a caller that loops on it must sleep by
// itself or stop.
bool ChildProcess::pump(int timeout_ms) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  // poll skips negative descriptors and leaves their revents at 0, so a closed or absent pipe
  // needs no special case.
  pollfd watched[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) fail("poll");
  int* descriptors[2] = {&out_fd_, &err_fd_};
  std::string* texts[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    // Any event leads to a read, a hang-up included: read first delivers what is left in the pipe
    // and then returns 0, which closes our end.
    if (*descriptors[i] < 0 || watched[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t got = read(*descriptors[i], buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(*descriptors[i]);
      *descriptors[i] = -1;
    }
  }
  // A runaway writer is stopped.
  if (output_limit_ > 0 && result_.out.size() + result_.err.size() > output_limit_) kill_all(SIGKILL);
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool ChildProcess::wait_until(const std::function<bool(const ChildResult&)>& done, double timeout_seconds) {
  const auto start = Clock::now();
  while (!done(result_)) {
    const double left = timeout_seconds - seconds_since(start);
    // The added millisecond rounds up: with 0.0004 s left the product is cut to 0, and poll would
    // return at once and spin. The condition is tested once more at the end, because the last read
    // may have met it.
    if (left <= 0 || !pump(static_cast<int>(left * 1000) + 1)) return done(result_);
  }
  return true;
}

bool ChildProcess::wait_for_line(std::string_view prefix, double timeout_seconds) {
  // A match must begin the output or follow a line break, so the prefix in the middle of a line
  // does not count. The line itself may still be incomplete when this returns.
  std::string after_break = "\n";
  after_break += prefix;
  return wait_until(
      [&](const ChildResult& r) {
        return r.out.starts_with(prefix) || r.out.find(after_break) != std::string::npos;
      },
      timeout_seconds);
}

bool ChildProcess::wait_for_stderr(std::string_view text, double timeout_seconds) {
  return wait_until([&](const ChildResult& r) { return r.err.find(text) != std::string::npos; },
                    timeout_seconds);
}

namespace {

// The SigCgt mask of /proc/PID/status: bit n-1 is set while signal n has a handler.
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("SigCgt:")) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // Signal 15 is bit 14, so a mask of 4000 (hexadecimal) gives true for it.
    return (mask >> (signal - 1)) & 1;
  }
  return false;
}

}  // namespace

bool ChildProcess::wait_until_catching(int signal, double timeout_seconds) {
  const auto start = Clock::now();
  while (!catches(pid_, signal)) {
    // pump(5) is both the pause between two looks at /proc and what keeps the child from blocking
    // on a full pipe.
    if (seconds_since(start) >= timeout_seconds || !pump(5)) return catches(pid_, signal);
  }
  return true;
}

void ChildProcess::keep_reading(Clock::duration how_long) {
  const auto until = Clock::now() + how_long;
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    // Once both pipes are closed pump() no longer waits, so the rest of the time is slept through.
    if (!pump(static_cast<int>(left))) std::this_thread::sleep_until(until);
  }
}

ChildResult ChildProcess::finish(double timeout_seconds) {
  const auto start = Clock::now();
  // Both pipes closed is the end of the output: of the child and of whatever it left running.
  while (!reaped_ || out_fd_ >= 0 || err_fd_ >= 0) {
    reap(false);
    if (seconds_since(start) > timeout_seconds) {
      result_.timed_out = true;
      kill_all(SIGKILL);
      reap(true);
      // The reap above recorded our own SIGKILL. It is wiped so that code() gives -1, not 137, and
      // a timeout is not taken for a crash; this also covers a child that ended in time but left a
      // process holding a pipe.
      result_.exited = false;
      result_.exit_code = -1;
      result_.signal = 0;
      break;
    }
    // Short waits: the child's end is seen by wait4, not by the pipes.
    if (!pump(reaped_ ? 50 : 10) && !reaped_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return result_;
}

std::vector<LostOutput> lost_outputs() {
  std::vector<LostOutput> lost(3);
  lost[0].what = "full device";
  lost[0].options.stdout_file = "/dev/full";
  lost[1].what = "closed descriptor";
  lost[1].options.stdout_closed = true;
  lost[2].what = "pipe without reader";
  lost[2].options.stdout_unread = true;
  return lost;
}

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options,
                      double timeout_seconds, const std::optional<TimedSignal>& timed_signal) {
  ChildProcess child(argv, options);
  child.release();
  if (timed_signal) {
    const auto start = Clock::now();
    // If the line or the handler never appears, no signal is sent and the child is just finished.
    const bool ready =
        (timed_signal->after_line.empty() ||
         child.wait_for_line(timed_signal->after_line, timeout_seconds)) &&
        (!timed_signal->once_caught || child.wait_until_catching(timed_signal->signal, timeout_seconds));
    if (ready) {
      child.keep_reading(timed_signal->after);
      child.send(timed_signal->signal);
    }
    // Waiting uses up the same allowance: of 10 s with 3 s spent here, finish() gets 7.
    timeout_seconds -= seconds_since(start);
  }
  return child.finish(timeout_seconds);
}

}  // namespace test_support
