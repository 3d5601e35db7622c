#include "exact_solver/shared_state/turn_gate.h"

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
}

int TurnGate::running() {
  const std::lock_guard<std::mutex> guard(lock_);
  return members_ - parked_;
}

void TurnGate::enter() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return open_.load(std::memory_order_relaxed); });
  ++members_;
}

void TurnGate::leave() {
  const std::lock_guard<std::mutex> guard(lock_);
  --members_;
  changed_.notify_all();
}

void TurnGate::park() {
  std::unique_lock<std::mutex> guard(lock_);
  if (open_.load(std::memory_order_relaxed)) return;
  ++parked_;
  changed_.notify_all();
  changed_.wait(guard, [this] { return open_.load(std::memory_order_relaxed); });
  --parked_;
}

}  // namespace molvane
