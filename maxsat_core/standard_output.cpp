/*
 * Keeps the errno of the first failed write to standard output in one atomic, which every later
 * print and the final exit status consult. print wraps its text as a writer for print_with, which
 * refuses once an error is stored and otherwise stores the errno its writer left.
 * exit_status_after_output then turns a stored error into a message and a status.
 */
#include "maxsat_core/standard_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "maxsat_core/answer_writer.h"
#include "maxsat_core/stop_signals.h"

namespace maxsat {
namespace {

std::atomic<int> first_error{0};  // errno of the first failed write; 0: none

// Puts /dev/null in place of descriptor `fd` when it is closed.
void fill_if_closed(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int null = open("/dev/null", flags);
  // open returns the lowest free number, so with descriptor 0 closed it returns 0 itself: already
  // in place, and closing it would undo the work.
  if (null >= 0 && null != fd) {
    dup2(null, fd);
    close(null);
  }
}

void note_failure(int error) {
  // The exchange succeeds just while the stored value is 0, so later failures neither replace the
  // errno nor request another stop. An errno of 0 becomes EIO, since 0 means no failure.
  int none = 0;
  if (first_error.compare_exchange_strong(none, error != 0 ? error : EIO))
    request_stop("standard output lost");
}

}  // namespace

void guard_standard_streams() {
  signal(SIGPIPE, SIG_IGN);
  fill_if_closed(STDIN_FILENO, O_RDONLY);
  fill_if_closed(STDOUT_FILENO, O_RDONLY);
  fill_if_closed(STDERR_FILENO, O_WRONLY);
}

bool print_with(const std::function<bool(int fd)>& write) {
  if (first_error.load(std::memory_order_relaxed) != 0) return false;
  if (write(STDOUT_FILENO)) return true;
  note_failure(errno);
  return false;
}

bool print(std::string_view text) {
  return print_with([text](int fd) { return write_fully(fd, text); });
}

std::optional<int> output_error() {
  const int error = first_error.load(std::memory_order_relaxed);
  return error != 0 ? std::optional<int>(error) : std::nullopt;
}

void report_write_error(std::string_view program, std::string_view what, int error) {
  const std::string message = std::string(program) + ": error: cannot write the answer to " +
                              std::string(what) + ": " + std::strerror(error) + "\n";
  write_fully(STDERR_FILENO, message);
}

int exit_status_after_output(std::string_view program, int status) {
  const std::optional<int> error = output_error();
  if (!error) return status;
  report_write_error(program, "standard output", *error);
  return kWriteErrorExit;
}

}  // namespace maxsat
