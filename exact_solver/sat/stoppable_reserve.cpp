#include "exact_solver/sat/stoppable_reserve.h"

#include <chrono>
#include <future>
#include <system_error>

namespace molvane {

namespace {

// Fewer variables take the solver a few milliseconds at most: not worth a thread.
constexpr int kVariablesWorthAThread = 1 << 14;
// How often the waiting thread looks for a stop request.
constexpr std::chrono::milliseconds kLookEvery{5};

}  // namespace

bool reserve_stoppably(const std::shared_ptr<SatOracle>& oracle, int vars,
                       const std::function<bool()>& stopping, std::shared_ptr<void>& left_after_stop,
                       int room_after) {
  if (stopping()) return false;
  if (vars < kVariablesWorthAThread) {
    oracle->reserve(vars, room_after);
    return true;
  }
  // The task owns a share of the oracle: whoever drops the last other share, the solver is freed only
  // after the task is done. The future hands the end of the work over to this thread (get()), or, once
  // handed over itself, blocks in its destructor until the work is done.
  std::future<void> work;
  try {
    work = std::async(std::launch::async, [oracle, vars, room_after] { oracle->reserve(vars, room_after); });
  } catch (const std::system_error&) {
    oracle->reserve(vars, room_after);  // no thread to be had: the reserve is made here, as for small ones
    return true;
  }
  for (;;) {
    if (stopping()) {
      left_after_stop = std::make_shared<std::future<void>>(std::move(work));
      return false;
    }
    if (work.wait_for(kLookEvery) == std::future_status::ready) {
      work.get();  // rethrows what the reserve threw (out of memory)
      return true;
    }
  }
}

}  // namespace molvane
