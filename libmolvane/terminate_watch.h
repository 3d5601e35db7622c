// Runs a solve's search while the caller's terminate callback is polled, and turns a request to stop into
// the stop flag every engine already watches: the engines need no hook of their own, and their worker
// threads see the request as they see a signal in the program.
//
// The callback is called from the thread that called the solve (applications keep state there that is
// not safe to touch from elsewhere, such as an interpreter's lock): the search runs on a thread of its
// own meanwhile, and is joined before the solve returns.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace molvane::library {

inline constexpr std::chrono::milliseconds kTerminatePollInterval{2};

// Runs `search`, with `terminate` called at once and then every kTerminatePollInterval until the search
// returns or the callback answers true; a true answer sets `stop`, and the callback is not called again.
// The search runs on a thread of its own, joined before this returns, while this thread polls; an empty
// `terminate`, a first answer that asks to stop, or a machine with no thread to spare runs it on this
// thread instead (the callback then called at the start only). What `search` throws is thrown here.
void run_with_terminate_polled(const std::function<void()>& search, const std::function<bool()>& terminate,
                               std::atomic<bool>& stop);

}  // namespace molvane::library
