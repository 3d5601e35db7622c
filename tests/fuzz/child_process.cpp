/*
 * Starts a program with fork and exec, polls it until it ends or its time is up, and collects its
 * output and how it ended. Output goes to two scratch files rather than pipes, so a child that
 * prints a lot never blocks on a reader. The files are read and removed only after the whole
 * process group has been killed.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fuzz {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Soft and hard limit are set alike, so an unprivileged child can't raise them again. The shift
// turns megabytes into bytes: 1024 becomes 1073741824. Zero or less leaves the limit as inherited.
void set_limit(int resource, long megabytes) {
  if (megabytes <= 0) return;
  const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
  const rlimit limit{bytes, bytes};
  setrlimit(resource, &limit);
}

// In the child, between fork and exec: only async-signal-safe calls, then exec or _exit.
[[noreturn]] void become(const std::vector<std::string>& argv, const ChildLimits& limits, int out_fd,
                         int err_fd, std::vector<char*>& args) {
  setpgid(0, 0);
  // Ignored signals stay ignored across exec, so the defaults are restored here.
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  set_limit(RLIMIT_AS, limits.memory_mb);
  set_limit(RLIMIT_FSIZE, limits.output_mb);
  const int null_fd = open("/dev/null", O_RDONLY);
  // The copies made by dup2 don't carry the close-on-exec flag, so 0, 1 and 2 survive the exec
  // while the originals are closed by it.
  if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
  if (!limits.working_directory.empty() && chdir(limits.working_directory.c_str()) != 0) _exit(126);
  execv(argv[0].c_str(), args.data());
  _exit(127);
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildLimits& limits,
                      const std::string& scratch_prefix) {
  ChildResult result;
  const std::string out_path = scratch_prefix + ".out";
  const std::string err_path = scratch_prefix + ".err";
  const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out_fd < 0 || err_fd < 0) return result;
  // Prepared before fork: the child must not allocate.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) become(argv, limits, out_fd, err_fd, args);
  close(out_fd);
  close(err_fd);
  if (pid < 0) return result;
  setpgid(pid, pid);  // also here, so that the group exists before we may signal it
  result.started = true;

  int status = 0;
  rusage usage{};
  // The pause doubles from 0.5 ms until it reaches 16 ms, so short runs are timed finely and long
  // ones cost little polling.
  auto pause = std::chrono::microseconds(500);
  while (true) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) break;
    if (result.seconds > limits.seconds) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      // Waits without WNOHANG, so the killed child is reaped and its usage filled in.
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
  kill(-pid, SIGKILL);  // whatever of the group is left (a stage the front-end left behind)
  result.max_rss_kb = usage.ru_maxrss;
  // After a timeout the defaults stay: not exited, exit code -1, signal 0. The SIGKILL sent here
  // is thus not reported as the program's own crash.
  if (!result.timed_out) {
    result.exited = WIFEXITED(status);
    result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return result;
}

}  // namespace fuzz
