// Running the program under test as a child process: its standard output and error are collected, output
// can be awaited line by line, and it can be signalled.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace truvik::testing {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output until it holds a line starting with `prefix`; false on timeout or end of output.
  bool wait_for_line(const std::string& prefix, double timeout_seconds);
  void send(int signal);
  // Collects the rest of the output and the exit status; nothing if it has not ended within the timeout
  // (it is then killed).
  std::optional<int> finish(double timeout_seconds);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  bool pump(double timeout_seconds);  // reads what is available; false once both pipes are closed

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

struct RunResult {
  int exit_code = -1;  // -1 when it had to be killed
  std::string out;
  std::string err;
};

RunResult run_program(const std::vector<std::string>& argv, double timeout_seconds);

}  // namespace truvik::testing
