// Standard output of a stage program, where its answer goes. Every line goes out through here, so that a
// write that fails (a full disk, /dev/full, a pipe whose reader is gone, a closed descriptor) is known: the
// program then says so on standard error and exits with a status of its own, instead of a status that
// claims an answer nobody received.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace maxsat {

// EX_IOERR of sysexits.h: the answer was found but could not be written.
inline constexpr int kWriteErrorExit = 74;

// To be called first in main. SIGPIPE is ignored: a reader that went away is then a failed write (EPIPE)
// rather than a silent death. A standard descriptor that is closed gets /dev/null in its place (standard
// output opened for reading only, so that writing to it still fails), so that no file the program opens
// later takes its number and receives the answer.
void guard_standard_streams();

// Writes `text` to standard output. After a first failure nothing more is written (a later line would
// stand without those before it), and a stop is requested (stop_signals.h): the search has no one left
// to answer. Returns false when the text did not go out whole.
bool print(std::string_view text);
// The same for a writer that goes to the given descriptor in pieces (write_final_answer and kin).
bool print_with(const std::function<bool(int fd)>& write);

// errno of the first failed write to standard output, if one failed.
std::optional<int> output_error();

// "PROGRAM: error: cannot write the answer to WHAT: REASON" on standard error.
void report_write_error(std::string_view program, std::string_view what, int error);

// When a write to standard output failed: reports it and returns kWriteErrorExit; otherwise `status`.
int exit_status_after_output(std::string_view program, int status);

}  // namespace maxsat
