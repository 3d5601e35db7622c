#include "front_end/stage_runner.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace front_end {

namespace {

// Exit status of a child whose program could not be started, as a shell reports a command it cannot run.
constexpr int kCannotStartStatus = 127;

// Permission bits asked for when the output file is created; the umask then applies, as for a shell
// redirection.
constexpr mode_t kOutputFileMode = 0666;

// Dispositions and mask in force before a stage started: we return to them afterwards, and the child
// starts with them.
struct signal_state {
  struct sigaction interrupt;
  struct sigaction quit;
  sigset_t mask;
};

signal_state ignore_interrupts_and_block_child_signal() {
  signal_state previous{};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previous.interrupt);
  sigaction(SIGQUIT, &ignore, &previous.quit);

  sigset_t child_signal;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_signal, &previous.mask);
  return previous;
}

// Only async-signal-safe calls, so that the child may use it too.
void restore_signal_state(const signal_state& previous) {
  sigaction(SIGINT, &previous.interrupt, nullptr);
  sigaction(SIGQUIT, &previous.quit, nullptr);
  sigprocmask(SIG_SETMASK, &previous.mask, nullptr);
}

// Writes "truvik_to_molvane: <what> <path>: <reason>" to standard error in one write, without allocating,
// so that a child may call it between fork and exec.
void write_diagnostic(const char* what, const char* path, int error_number) {
  const char* reason = strerrordesc_np(error_number);  // a table look-up, unlike strerror
  if (reason == nullptr) reason = "unknown error";
  static constexpr char kPrefix[] = "truvik_to_molvane: ";
  const char* pieces[] = {kPrefix, what, " ", path, ": ", reason, "\n"};
  iovec parts[std::size(pieces)];
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    parts[i].iov_base = const_cast<char*>(pieces[i]);
    parts[i].iov_len = std::strlen(pieces[i]);
  }
  ssize_t written;
  do {
    written = writev(STDERR_FILENO, parts, static_cast<int>(std::size(parts)));
  } while (written < 0 && errno == EINTR);
}

// Makes the output file the standard output; false (with errno set) when it cannot be opened.
bool redirect_standard_output(const char* output_path) {
  const int descriptor = open(output_path, O_WRONLY | O_CREAT | O_TRUNC, kOutputFileMode);
  if (descriptor < 0) return false;
  // With standard output closed, open hands back descriptor 1 itself, which is then already in place.
  if (descriptor != STDOUT_FILENO) {
    if (dup2(descriptor, STDOUT_FILENO) < 0) return false;
    close(descriptor);
  }
  return true;
}

// The child's side, from fork to exec. It never returns and never runs our exit-time work (_exit), so
// nothing left in our buffers is written twice.
[[noreturn]] void become_stage(const char* program_path, char* const argument_vector[],
                               const char* output_path, const signal_state& previous) {
  restore_signal_state(previous);
  if (output_path != nullptr && !redirect_standard_output(output_path)) {
    write_diagnostic("cannot open output file", output_path, errno);
    _exit(kCannotStartStatus);
  }
  execve(program_path, argument_vector, environ);
  write_diagnostic("cannot run program", program_path, errno);
  _exit(kCannotStartStatus);
}

void wait_for(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void run_stage(const stage_spec& stage) {
  // Everything the child needs is built before fork: the child only makes system calls.
  const std::string program_path = "./" + stage.program;
  std::vector<char*> argument_vector;
  argument_vector.reserve(stage.arguments.size() + 2);
  argument_vector.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& argument : stage.arguments)
    argument_vector.push_back(const_cast<char*>(argument.c_str()));
  argument_vector.push_back(nullptr);
  const char* output_path = stage.output_path.empty() ? nullptr : stage.output_path.c_str();

  std::fflush(stdout);
  const signal_state previous = ignore_interrupts_and_block_child_signal();
  const pid_t child = fork();
  if (child == 0) become_stage(program_path.c_str(), argument_vector.data(), output_path, previous);
  if (child > 0) {
    wait_for(child);
  } else {
    write_diagnostic("cannot start a process for", program_path.c_str(), errno);
  }
  restore_signal_state(previous);
}

}  // namespace front_end
