// Room for millions of variables in the SAT solver, made without keeping a stop request waiting: the
// solver's reserve is one call that cannot be interrupted (a second or so for two million variables), so
// it runs on a thread of its own while the calling thread waits, looking for a stop request every few
// milliseconds. On a stop the caller goes on at once (to write its answer) and the unfinished work is
// handed over, to be waited for, with the solver, only when that is freed: a program that ends after its
// answer without freeing it never waits at all. The helper thread only waits for an uninterruptible call;
// it never searches, so it does not count among the search's threads (EngineOptions::threads).
#pragma once

#include <functional>
#include <memory>

#include "exact_solver/sat/sat_oracle.h"

namespace molvane {

// Room in `oracle` for variables up to `vars` (SatOracle::reserve). False when a stop request came
// first: `oracle` is then still being worked on, by a thread that `left_after_stop` now owns (freeing it
// waits for the thread's end), and must not be used again. Small reserves are made in the calling thread.
// `room_after` as for SatOracle::reserve.
bool reserve_stoppably(const std::shared_ptr<SatOracle>& oracle, int vars,
                       const std::function<bool()>& stopping, std::shared_ptr<void>& left_after_stop,
                       int room_after = 0);

}  // namespace molvane
