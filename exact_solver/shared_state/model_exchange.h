// Models found beside an engine, by a search of another kind on another thread, for the engine to take up
// as its incumbent: a cheaper incumbent lets it cut more of its tree. The finder publishes each better
// model; the engine looks at the version now and then (a load, cheap enough for every node) and copies the
// model when it changed. Nothing here is checked: the engine offers what it takes to its incumbent, which
// checks it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "maxsat_core/instance.h"

namespace molvane {

class ModelExchange {
 public:
  // Replaces the model on offer (the finder's newest, so its cheapest).
  void publish(const maxsat::Assignment& model);

  // Bumped by each publish; 0 while nothing was published.
  std::uint64_t version() const { return version_.load(std::memory_order_acquire); }

  // Copies the model on offer into `model`; returns its version (0: none, `model` left as it was).
  std::uint64_t take(maxsat::Assignment& model) const;

  // The engine took the model of `version` up as a new best; counted once per version, however many of
  // the engine's threads took it.
  void note_taken_up(std::uint64_t version);

  std::uint64_t published() const { return version(); }
  std::uint64_t taken_up() const;

 private:
  mutable std::mutex lock_;
  maxsat::Assignment model_;
  std::atomic<std::uint64_t> version_{0};
  std::uint64_t last_taken_up_ = 0;
  std::uint64_t taken_up_ = 0;
};

}  // namespace molvane
