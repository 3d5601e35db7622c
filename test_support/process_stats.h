// What this process holds right now, as Linux reports it: its threads and its resident memory.
#pragma once

#include <cstddef>

namespace test_support {

// The threads of this process (the entries of /proc/self/task).
std::size_t thread_count();
// The same as a baseline for counting the threads some code leaves behind: taken after one thread has been
// started and joined, since a sanitizer's runtime (ThreadSanitizer's) starts a thread of its own, for
// good, with the process's first one.
std::size_t thread_count_before_threads();
// Resident memory in bytes (VmRSS of /proc/self/status); 0 when it cannot be read.
std::size_t resident_bytes();

}  // namespace test_support
