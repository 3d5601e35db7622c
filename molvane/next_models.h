// The models after the optimum, for --top: each is the optimum of the instance with every model before it
// excluded by a hard clause over all of the instance's variables, so that the models come in order of
// non-decreasing cost, each distinct from those before it (the incumbent's check of each round holds the
// clauses that exclude them).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exact_solver/pre_search/settle_and_search.h"

namespace molvane {

class NextModels {
 public:
  // `first` is the instance's proven optimum; the engine and its options are those of its search.
  NextModels(const Instance& instance, const Assignment& first, Engine engine, const EngineOptions& options,
             const std::atomic<bool>& stop_requested);
  ~NextModels();
  NextModels(const NextModels&) = delete;
  NextModels& operator=(const NextModels&) = delete;

  // Searches the next model; true with it in `model` and `cost` when its optimality is proven. False when
  // no further model exists or a stop came first; `why_not` then says which.
  bool next(Assignment& model, Cost& cost, std::string& why_not);

 private:
  struct Round;
  // Runs the round's search; true when it proved its optimum (otherwise `why_not` says what happened).
  bool search(Round& round, std::string& why_not);

  const Instance& instance_;
  Engine engine_;
  EngineOptions options_;
  const std::atomic<bool>& stop_requested_;
  std::vector<std::vector<int>> excluded_;  // a clause per model found so far
  // The searches of rounds a stop request ended, kept to the end of the program: work a stop leaves
  // running may still read them (see SearchContext::engine_state). A round that ends with its proof is
  // freed at once, so that many models do not keep a SAT solver each.
  std::vector<Round*> stopped_rounds_;
};

}  // namespace molvane
