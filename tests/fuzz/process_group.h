// What the processes of a process group do with SIGINT, read from /proc: a stop request sent before the
// program has its handler would meet the default action and end it without an answer.
#pragma once

#include <sys/types.h>

namespace fuzz {

enum class GroupState {
  catches,  // a live process of the group has a handler for SIGINT (the pipeline: its running stage)
  not_yet,  // the group lives, but none of it catches SIGINT yet
  ended,    // no live process is left in the group
};

GroupState interrupt_state(pid_t group);

}  // namespace fuzz
