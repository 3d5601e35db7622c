/*
 * Guards the model on offer with a lock and numbers each one, so a reader gets a model together
 * with its matching version.
 */
#include "exact_solver/shared_state/model_exchange.h"

namespace molvane {

void ModelExchange::publish(const maxsat::Assignment& model) {
  const std::lock_guard<std::mutex> guard(lock_);
  model_ = model;
  version_.fetch_add(1, std::memory_order_release);
}

std::uint64_t ModelExchange::take(maxsat::Assignment& model) const {
  const std::lock_guard<std::mutex> guard(lock_);
  // Relaxed is enough here, since publish changes the version under the same lock.
  const std::uint64_t current = version_.load(std::memory_order_relaxed);
  if (current != 0) model = model_;
  return current;
}

void ModelExchange::note_taken_up(std::uint64_t version) {
  const std::lock_guard<std::mutex> guard(lock_);
  // After version 3 is counted, a second 3 or a late 2 adds nothing.
  if (version <= last_taken_up_) return;
  last_taken_up_ = version;
  ++taken_up_;
}

std::uint64_t ModelExchange::taken_up() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return taken_up_;
}

}  // namespace molvane
