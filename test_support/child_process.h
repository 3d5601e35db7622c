// Runs a program under test as a child process: its standard output and error are captured through pipes
// (or standard output goes to a file), it can be awaited line by line, signalled at a chosen moment and
// killed at a wall-time limit, and its exit code or signal and peak memory (from wait4) are collected.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ChildOptions {
  std::string program;                    // the file executed; empty: argv[0]
  std::string working_directory;          // empty: ours
  std::string stdin_path;                 // empty: our standard input
  std::string stdout_file;                // empty: captured through a pipe
  bool stdout_closed = false;             // start with standard output closed
  bool stdout_unread = false;             // standard output a pipe whose reading end is closed (EPIPE)
  std::vector<std::string> environment;   // "NAME=value", added to ours or put in place of ours
  std::vector<int> ignored_signals;       // start with these ignored (every other disposition default)
  std::vector<int> blocked_signals;       // start with these blocked (the mask otherwise empty)
  bool own_process_group = false;         // the child leads a group of its own
  bool kill_group_at_end = false;         // with own_process_group: whatever of the group is left dies
  bool remove_working_directory = false;  // start in a working directory that no longer exists
  bool held = false;                      // wait before exec until release()
  long memory_mb = 0;                     // RLIMIT_AS of the child and its children; 0: none
  long output_mb = 0;                     // captured output beyond this kills the child; 0: no limit
};

struct ChildResult {
  bool started = false;
  bool timed_out = false;  // still running at the limit: killed
  bool exited = false;
  int exit_code = -1;                          // when it exited
  int signal = 0;                              // the signal that ended it
  int wait_status = 0;                         // as waitpid gives it
  long max_rss_kb = 0;                         // peak resident set
  double seconds = 0;                          // from the start to its end
  std::optional<double> seconds_after_signal;  // from a planned signal to its end
  std::string out;                             // empty when standard output went to a file
  std::string err;

  // The exit code, or 128 + the signal; -1 when it was killed at the limit.
  int code() const;
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();  // kills it if it is still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Lets a held child load its program and run.
  void release();
  void send(int signal);

  // Reads its output until `done` holds; false if the output ended or the time ran out first.
  bool wait_until(const std::function<bool(const ChildResult&)>& done, double timeout_seconds);
  // Standard output holds a line starting with `prefix`.
  bool wait_for_line(std::string_view prefix, double timeout_seconds);
  bool wait_for_stderr(std::string_view text, double timeout_seconds);
  // The child has a handler for `signal` (read from /proc, output kept): a signal sent earlier would meet
  // the default action, however slow the machine is to start the program.
  bool wait_until_catching(int signal, double timeout_seconds);
  // Reads on for the given time.
  void keep_reading(std::chrono::steady_clock::duration how_long);

  // Reads its output to the end and collects its status. A child still running after `timeout_seconds`
  // is killed (with its group when it has one): `timed_out`.
  ChildResult finish(double timeout_seconds);

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

 private:
  bool pump(int timeout_ms);  // reads what is available; false once both pipes are closed
  void reap(bool block);
  void kill_all(int signal);

  pid_t pid_ = -1;
  int gate_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool reaped_ = false;
  bool kill_group_ = false;
  bool group_ = false;
  std::size_t output_limit_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::optional<std::chrono::steady_clock::time_point> signal_sent_;
  ChildResult result_;
};

// A signal sent `after` the start, or `after` standard output first holds a line starting with
// `after_line` when that is given, or (`once_caught`) `after` the child has a handler for it.
struct TimedSignal {
  int signal = 0;
  std::chrono::milliseconds after{0};
  std::string after_line;
  bool once_caught = false;
};

// Standard outputs that take no answer, each with the options that give a child one: a full device
// (/dev/full), a closed descriptor, a pipe whose reader has gone.
struct LostOutput {
  const char* what;
  ChildOptions options;
};
std::vector<LostOutput> lost_outputs();

// Starts, (signals,) and finishes in one go.
ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options,
                      double timeout_seconds, const std::optional<TimedSignal>& timed_signal = std::nullopt);

}  // namespace test_support
