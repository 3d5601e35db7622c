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

// Dispositions and mask in force before a stage started: we return to them afterwards.
struct signal_state {
  struct sigaction interrupt;
  struct sigaction quit;
  sigset_t mask;
};

// Everything the child needs, made before the child exists. The child is made with vfork: it borrows our
// memory until it loads the program, so it must not allocate or change anything of ours. It only reads
// this plan, makes system calls and writes to its own stack frames.
struct child_plan {
  const char* program_path;
  char* const* argument_vector;
  const char* output_path;  // nullptr: the child keeps our standard output
  signal_state start_state;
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

// A caught signal would run its handler inside the child, on our memory. Loading a program resets caught
// signals to their default anyway, so the child takes the default from the start; an ignored signal
// stays ignored, as it would through exec.
struct sigaction as_child_starts_with(const struct sigaction& disposition) {
  const bool caught = (disposition.sa_flags & SA_SIGINFO) != 0 ||
                      (disposition.sa_handler != SIG_DFL && disposition.sa_handler != SIG_IGN);
  if (!caught) return disposition;
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  return by_default;
}

// Writes "truvik_to_molvane: <what> <path>: <reason>" to standard error in one write, without allocating,
// so that a child may call it before loading its program.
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

// Makes the output file the standard output; false (with errno set) when it cannot be opened. The run file
// lives in the working directory, which may be shared: a symbolic link planted under its name is refused
// (ELOOP) rather than followed, so that no file elsewhere is emptied and written through it.
bool redirect_standard_output(const char* output_path) {
  const int descriptor =
      open(output_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kOutputFileMode);
  if (descriptor < 0) return false;
  // With standard output closed, open hands back descriptor 1 itself, which is then already in place but
  // still marked close-on-exec; dup2 clears that mark on the copy it makes.
  if (descriptor == STDOUT_FILENO) return fcntl(descriptor, F_SETFD, 0) == 0;
  if (dup2(descriptor, STDOUT_FILENO) < 0) return false;
  close(descriptor);
  return true;
}

// The child's side, up to loading the program. It never returns and ends with _exit, which runs none of
// our exit-time work: nothing of ours is flushed or destroyed twice.
[[noreturn]] void become_stage(const child_plan& plan) {
  restore_signal_state(plan.start_state);
  if (plan.output_path != nullptr && !redirect_standard_output(plan.output_path)) {
    write_diagnostic("cannot open output file", plan.output_path, errno);
    _exit(kCannotStartStatus);
  }
  execve(plan.program_path, plan.argument_vector, environ);
  write_diagnostic("cannot run program", plan.program_path, errno);
  _exit(kCannotStartStatus);
}

// vfork rather than fork: no copy of our page tables and no copy-on-write faults afterwards, which is
// most of what starting a stage costs us. We are suspended until the child loads its program or ends.
// Kept in a function of its own so that no variable of the caller lives across vfork.
[[gnu::noinline]] pid_t start_child(const child_plan& plan) {
  const pid_t child = vfork();
  if (child == 0) become_stage(plan);
  return child;
}

void wait_for(pid_t child) {
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void run_stage(const stage_spec& stage) {
  const std::string program_path = "./" + stage.program;
  std::vector<char*> argument_vector;
  argument_vector.reserve(stage.arguments.size() + 2);
  argument_vector.push_back(const_cast<char*>(program_path.c_str()));
  for (const std::string& argument : stage.arguments) {
    argument_vector.push_back(const_cast<char*>(argument.c_str()));
  }
  argument_vector.push_back(nullptr);

  std::fflush(stdout);
  const signal_state previous = ignore_interrupts_and_block_child_signal();
  const child_plan plan{
      program_path.c_str(),
      argument_vector.data(),
      stage.output_path.empty() ? nullptr : stage.output_path.c_str(),
      {as_child_starts_with(previous.interrupt), as_child_starts_with(previous.quit), previous.mask}};
  const pid_t child = start_child(plan);
  if (child > 0) {
    wait_for(child);
  } else {
    write_diagnostic("cannot start a process for", program_path.c_str(), errno);
  }
  restore_signal_state(previous);
}

}  // namespace front_end
