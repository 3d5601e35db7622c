#include "exact_solver/shared_state/turn_gate.h"

#include <cassert>

namespace molvane {

void TurnGate::open() {
  const std::lock_guard<std::mutex> guard(lock_);
  open_.store(true, std::memory_order_release);
  changed_.notify_all();
}

void TurnGate::close() {
  std::unique_lock<std::mutex> guard(lock_);
  open_.store(false, std::memory_order_release);
  changed_.wait(guard, [this] { return parked_ == members_; });
  assert(members_ >= 0 && parked_ == members_);
}

int TurnGate::running() {
  const std::lock_guard<std::mutex> guard(lock_);
  return members_ - parked_;
}

void TurnGate::enter() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return open_.load(std::memory_order_relaxed); });
  ++members_;
  assert(parked_ < members_);  // the one entering is not parked
}

void TurnGate::leave() {
  const std::lock_guard<std::mutex> guard(lock_);
  // Only a member leaves, and not while parked: a thread that never entered must not take part.
  assert(members_ > parked_);
  --members_;
  changed_.notify_all();
}

void TurnGate::park() {
  std::unique_lock<std::mutex> guard(lock_);
  if (open_.load(std::memory_order_relaxed)) return;
  ++parked_;
  assert(parked_ <= members_);  // only members park: the gate counts on closing
  changed_.notify_all();
  changed_.wait(guard, [this] { return open_.load(std::memory_order_relaxed); });
  --parked_;
  assert(parked_ >= 0);
}

}  // namespace molvane
