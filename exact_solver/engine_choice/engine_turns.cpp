#include "exact_solver/engine_choice/engine_turns.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/shared_state/engines.h"
#include "exact_solver/shared_state/turn_gate.h"

namespace molvane {

namespace {

using Clock = std::chrono::steady_clock;

// A signal handler cannot wake a waiting thread, so a stop request is looked at this often.
constexpr auto kStopLookInterval = std::chrono::milliseconds(10);

// Sets each engine's own stop flag: the core-guided search's when its turn is over (it returns, keeping
// its state for the next turn), and both at once when a stop is requested.
class TurnAlarm {
 public:
  TurnAlarm(const std::atomic<bool>& stop_requested, std::atomic<bool>& core_guided_stop,
            std::atomic<bool>& parked_stop)
      : stop_requested_(stop_requested),
        core_guided_stop_(core_guided_stop),
        parked_stop_(parked_stop),
        thread_([this] { watch(); }) {}
  ~TurnAlarm() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TurnAlarm(const TurnAlarm&) = delete;
  TurnAlarm& operator=(const TurnAlarm&) = delete;

  void ring_at(Clock::time_point deadline) {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      deadline_ = deadline;
    }
    changed_.notify_all();
  }
  // After it returns, the alarm no longer ends the turn.
  void disarm() {
    const std::lock_guard<std::mutex> guard(lock_);
    deadline_.reset();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!quit_) {
      if (stop_requested_.load(std::memory_order_relaxed)) {
        core_guided_stop_.store(true);
        parked_stop_.store(true);
      }
      Clock::time_point wake = Clock::now() + kStopLookInterval;
      if (deadline_) {
        if (Clock::now() >= *deadline_) {
          core_guided_stop_.store(true);
          deadline_.reset();
        } else {
          wake = std::min(wake, *deadline_);
        }
      }
      changed_.wait_until(guard, wake);
    }
  }

  const std::atomic<bool>& stop_requested_;
  std::atomic<bool>& core_guided_stop_;
  std::atomic<bool>& parked_stop_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> deadline_;
  bool quit_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

class Turns {
 public:
  Turns(SearchContext& whole, const TurnSchedule& schedule);
  ~Turns() {
    end_parked_engine();
    report_statistics();
  }
  Turns(const Turns&) = delete;
  Turns& operator=(const Turns&) = delete;

  EngineResult run();

 private:
  std::optional<EngineResult> core_guided_turn(CoreGuidedSearch& search, Clock::duration length);
  std::optional<EngineResult> parked_turn(Clock::duration length);
  std::optional<EngineResult> parked_engine_still_running();
  void start_parked_engine();
  void end_parked_engine();
  std::optional<EngineResult> dropped_out(const SearchContext& engine);
  bool proved_by_bounds() const;
  void report_statistics();

  SearchContext& whole_;
  const TurnSchedule schedule_;
  std::atomic<bool> core_guided_stop_{false};
  std::atomic<bool> parked_stop_{false};
  SearchContext core_guided_context_;
  SearchContext parked_context_;
  TurnGate gate_;
  bool core_guided_running_ = true;  // until it returns anything but the end of a turn
  bool parked_running_ = false;
  std::thread parked_thread_;
  std::mutex lock_;  // guards parked_result_
  std::condition_variable parked_done_;
  std::optional<EngineResult> parked_result_;
  std::shared_ptr<CoreGuidedSearch> core_guided_;
  TurnAlarm alarm_;  // last: its thread looks at the flags above
};

Turns::Turns(SearchContext& whole, const TurnSchedule& schedule)
    : whole_(whole),
      schedule_(schedule),
      core_guided_context_(whole.instance, whole.bounds, core_guided_stop_),
      parked_context_(whole.instance, whole.bounds, parked_stop_),
      alarm_(whole.stop_requested, core_guided_stop_, parked_stop_) {
  for (SearchContext* engine : {&core_guided_context_, &parked_context_}) engine->options = whole.options;
  parked_context_.turns = &gate_;
}

EngineResult Turns::run() {
  // Built before any turn starts: only a stop request leaves it unfinished.
  // Without the linear search beside it: branch and bound has the other cores, and every turn would start
  // the helper anew.
  CoreGuidedOptions options = whole_.options.core_guided;
  options.linear_search_beside = false;
  std::shared_ptr<SatOracle> hard_clauses = std::move(whole_.hard_clauses);
  if (hard_clauses) hard_clauses->stop_on(core_guided_stop_);  // ended by the turns, like the rest
  core_guided_ = std::make_shared<CoreGuidedSearch>(core_guided_context_, options, std::move(hard_clauses));
  whole_.hand_over(core_guided_);
  if (whole_.stopping()) return EngineResult::interrupted;
  start_parked_engine();
  std::chrono::duration<double> favoured = schedule_.favoured_first;
  std::chrono::duration<double> other = schedule_.other_first;
  while (true) {
    const bool favour_parked =
        schedule_.favour_parked_now ? schedule_.favour_parked_now() : schedule_.favour_parked;
    const auto core_guided_length = favour_parked ? other : favoured;
    const auto parked_length = favour_parked ? favoured : other;
    if (const auto end =
            core_guided_turn(*core_guided_, std::chrono::duration_cast<Clock::duration>(core_guided_length)))
      return *end;
    if (const auto end = parked_turn(std::chrono::duration_cast<Clock::duration>(parked_length))) return *end;
    favoured *= schedule_.favoured_growth;
    other *= schedule_.other_growth;
  }
}

std::optional<EngineResult> Turns::core_guided_turn(CoreGuidedSearch& search, Clock::duration length) {
  if (!core_guided_running_) return std::nullopt;
  core_guided_stop_.store(false);
  if (whole_.stopping()) return EngineResult::interrupted;
  if (const auto overlap = parked_engine_still_running()) return overlap;
  // Once the other engine has ended, nothing is gained by interrupting the search: it runs to its end.
  if (parked_running_) alarm_.ring_at(Clock::now() + length);
  const EngineResult result = search.run();
  alarm_.disarm();
  if (const auto overlap = parked_engine_still_running()) return overlap;
  if (result == EngineResult::interrupted) {
    if (whole_.stopping()) return EngineResult::interrupted;
    if (proved_by_bounds()) return EngineResult::optimum_proved;
    return std::nullopt;
  }
  core_guided_running_ = false;
  if (result == EngineResult::gave_up) return dropped_out(core_guided_context_);
  return result;
}

std::optional<EngineResult> Turns::parked_turn(Clock::duration length) {
  if (!parked_running_) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + length;
  gate_.open();
  {
    std::unique_lock<std::mutex> guard(lock_);
    while (!parked_result_ && !whole_.stopping() && Clock::now() < deadline)
      parked_done_.wait_until(guard, std::min(deadline, Clock::now() + kStopLookInterval));
  }
  gate_.close();
  std::optional<EngineResult> result;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    result = parked_result_;
  }
  if (!result) {
    if (whole_.stopping()) return EngineResult::interrupted;
    if (proved_by_bounds()) return EngineResult::optimum_proved;
    return std::nullopt;
  }
  end_parked_engine();
  if (*result == EngineResult::gave_up) return dropped_out(parked_context_);
  return result;
}

// The two engines share the incumbent and the bounds without locks, which holds only while the gate keeps
// the parked one still for the whole of core-guided search's turn: should it not, the search gives up
// rather than go on with state both may have written.
std::optional<EngineResult> Turns::parked_engine_still_running() {
  if (!parked_running_ || gate_.running() == 0) return std::nullopt;
  whole_.failure = "the parked engine was running in core-guided search's turn";
  core_guided_running_ = false;
  return EngineResult::gave_up;
}

// The parked engine runs on a thread of its own (branch and bound with its workers), parked at the gate
// between its turns.
void Turns::start_parked_engine() {
  try {
    parked_thread_ = std::thread([this] {
      EngineResult result = EngineResult::gave_up;
      {
        const TurnGate::Member member(&gate_);
        try {
          result = schedule_.parked_engine(parked_context_);
        } catch (const std::exception& error) {
          parked_context_.failure = std::string("search stopped: ") + error.what();
        }
      }
      const std::lock_guard<std::mutex> guard(lock_);
      parked_result_ = result;
      parked_done_.notify_all();
    });
    parked_running_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: core-guided search goes on alone.
  }
}

// Wakes the parked engine (if still parked) with its stop flag set, and waits for it to return.
void Turns::end_parked_engine() {
  parked_running_ = false;
  if (!parked_thread_.joinable()) return;
  parked_stop_.store(true);
  gate_.open();
  parked_thread_.join();
}

// An engine gave up (an internal check failed): the other goes on alone, and when it is gone too, the
// search gives up with what went wrong.
std::optional<EngineResult> Turns::dropped_out(const SearchContext& engine) {
  if (!engine.failure.empty()) whole_.failure = engine.failure;
  if (core_guided_running_ || parked_running_) return std::nullopt;
  return EngineResult::gave_up;
}

// Both engines' counters, once the parked one has returned (it writes its own as it ends).
void Turns::report_statistics() {
  whole_.statistics = core_guided_ ? core_guided_->statistics().text() : std::string();
  if (parked_context_.statistics.empty()) return;
  if (!whole_.statistics.empty()) whole_.statistics += '\n';
  whole_.statistics += parked_context_.statistics;
}

// One engine's lower bound has met the cost of the other's model.
bool Turns::proved_by_bounds() const { return whole_.bounds.met(); }

}  // namespace

EngineResult solve_by_turns(SearchContext& context, const TurnSchedule& schedule) {
  Turns turns(context, schedule);
  return turns.run();
}

}  // namespace molvane
