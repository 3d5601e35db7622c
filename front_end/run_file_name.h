#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace front_end {

// Name of the file that holds the first stage's output: "truvik_res_<pid>_<t>", where <t> is the clock in
// seconds since the epoch cut to its low 32 bits and read as a signed value. Reads the process id, then the
// clock, once each; creates nothing.
std::string make_run_file_name();

// The formatting behind make_run_file_name, kept apart from the reading of the pid and the clock so that it
// is a pure function of the two.
std::string format_run_file_name(pid_t process_id, std::int64_t clock_seconds);

}  // namespace front_end
