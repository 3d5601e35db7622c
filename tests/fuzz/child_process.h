// Runs a program as a child in its own process group, with a wall-time limit and an address-space limit,
// its standard output and error kept in files. A child still running at the limit is killed with its
// whole group (the pipeline's stages included).
#pragma once

#include <string>
#include <vector>

namespace fuzz {

struct ChildLimits {
  double seconds = 5;
  long memory_mb = 1024;          // RLIMIT_AS of the child and each of its children; 0: none
  long output_mb = 1024;          // RLIMIT_FSIZE: a runaway writer is stopped
  std::string working_directory;  // empty: ours
};

struct ChildResult {
  bool started = false;
  bool timed_out = false;
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  long max_rss_kb = 0;
  double seconds = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

// `scratch_prefix` names the files that keep the child's output while it runs (PREFIX.out, PREFIX.err).
ChildResult run_child(const std::vector<std::string>& argv, const ChildLimits& limits,
                      const std::string& scratch_prefix);

}  // namespace fuzz
