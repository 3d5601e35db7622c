/*
 * Starts a program with its output and error on two pipes and gathers both as text. The
 * constructor forks and executes; wait_for_line and finish then call pump until their condition,
 * the deadline or the end of both pipes. A descriptor or pid of -1 marks a resource already
 * released, which the destructor relies on.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace truvik::testing {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_left(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec drops the original pipe ends in the child, while the dup2 copies on descriptors
  // 1 and 2 survive.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv fails; _exit skips the exit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::pump(double timeout_seconds) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  const int ready = poll(fds, 2, static_cast<int>(timeout_seconds * 1000));
  // A timeout is not the end of output; callers check their own deadline.
  if (ready <= 0) return true;
  int* fd_of[2] = {&out_fd_, &err_fd_};
  std::string* text_of[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      text_of[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      // poll skips negative descriptors, so the other pipe can still be read.
      close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool ChildProcess::wait_for_line(const std::string& prefix, double timeout_seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeout_seconds));
  for (;;) {
    if (out_.starts_with(prefix) || out_.find("\n" + prefix) != std::string::npos) return true;
    const double left = seconds_left(deadline);
    if (left <= 0 || !pump(left)) return false;
  }
}

void ChildProcess::send(int signal) { kill(pid_, signal); }

std::optional<int> ChildProcess::finish(double timeout_seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeout_seconds));
  // Draining before waiting keeps the child from blocking on a full pipe.
  while (seconds_left(deadline) > 0 && pump(seconds_left(deadline))) {
  }
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the pid may be reused, so the destructor must not signal it.
      pid_ = -1;
      // Follows the shell's convention: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (seconds_left(deadline) <= 0) return std::nullopt;  // the destructor kills it
    usleep(10000);
  }
}

RunResult run_program(const std::vector<std::string>& argv, double timeout_seconds) {
  ChildProcess child(argv);
  const std::optional<int> code = child.finish(timeout_seconds);
  return RunResult{code.value_or(-1), child.out(), child.err()};
}

}  // namespace truvik::testing
