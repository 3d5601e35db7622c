#pragma once

#include <string>
#include <vector>

namespace front_end {

// One stage of the pipeline, as the driver's stage table describes it.
struct stage_spec {
  // The word after "c start " and "c stop " in the progress lines.
  std::string label;
  // File name of the stage's program, looked up in the working directory only.
  std::string program;
  // The arguments after argument zero, in order; each element is passed as exactly one argument.
  std::vector<std::string> arguments;
  // File that receives the stage's standard output (created or truncated), or empty to share ours.
  std::string output_path;
};

// Runs the stage's program "./<program>" as a child process and returns once it has ended, whatever it did.
// Follows the signal rules of POSIX system(): while the child runs, SIGINT and SIGQUIT are ignored here and
// SIGCHLD is blocked; the child starts with the dispositions and mask we had before. Standard output is
// flushed first so that our lines come out before anything the stage writes. A stage that cannot be
// started gets a diagnostic on standard error.
void run_stage(const stage_spec& stage);

}  // namespace front_end
