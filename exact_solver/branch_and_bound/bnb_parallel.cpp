#include "exact_solver/branch_and_bound/bnb_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "exact_solver/branch_and_bound/bnb_branching.h"
#include "exact_solver/branch_and_bound/bnb_symmetry.h"

namespace molvane::bnb {

std::vector<std::vector<Lit>> make_cubes(const maxsat::Instance& instance, int variables) {
  Formula formula(instance);
  const int mirror_var = mirror_fixable_variable(formula);
  if (mirror_var >= 0) formula.set_true(positive_lit(mirror_var));
  BranchingHeuristic heuristic(formula);
  std::vector<Lit> chosen;
  while (static_cast<int>(chosen.size()) < variables) {
    const Lit lit = heuristic.choose();
    if (lit < 0) break;
    chosen.push_back(lit);
    formula.set_true(lit);
  }
  std::vector<std::vector<Lit>> cubes;
  for (unsigned signs = 0; signs < (1u << chosen.size()); ++signs) {
    std::vector<Lit>& cube = cubes.emplace_back();
    for (std::size_t i = 0; i < chosen.size(); ++i)
      cube.push_back((signs >> i) & 1u ? negate(chosen[i]) : chosen[i]);
  }
  return cubes;
}

namespace {

// What the workers share; every access to `best` goes through `lock`.
struct SharedSearch {
  SharedSearch(SearchContext& whole, const std::vector<std::vector<Lit>>& all_cubes,
               SearchOptions search_options, ModelExchange* models_beside)
      : context(whole), cubes(all_cubes), options(search_options), outside_models(models_beside) {}

  SearchContext& context;
  const std::vector<std::vector<Lit>>& cubes;
  SearchOptions options;
  ModelExchange* outside_models;
  std::mutex lock;
  std::atomic<std::size_t> next_cube{0};
  std::atomic<bool> abandoned{false};  // a cube was interrupted or gave up: the others need not finish
  EngineResult failure_result = EngineResult::optimum_proved;
  std::string failure;
};

void record_failure(SharedSearch& shared, EngineResult result, const std::string& failure) {
  const std::lock_guard<std::mutex> guard(shared.lock);
  if (shared.failure_result != EngineResult::gave_up) shared.failure_result = result;
  if (!failure.empty()) shared.failure = failure;
  shared.abandoned.store(true);
}

// Searches one cube; false when the whole search must stop.
bool search_cube(SharedSearch& shared, const std::vector<Lit>& cube) {
  Incumbent& best = shared.context.incumbent;
  Incumbent local(shared.context.instance);
  {
    const std::lock_guard<std::mutex> guard(shared.lock);
    if (best.has_model()) local.offer(best.model());
  }
  local.on_improvement = [&shared, &best, &local](Cost) {
    const std::lock_guard<std::mutex> guard(shared.lock);
    // A stop request cut the shared check short: the model is lost to the answer, so no cube may end the
    // search with a claim that rests on it.
    if (!best.offer(local.model()) && best.check_cut_short()) {
      if (shared.failure_result != EngineResult::gave_up) shared.failure_result = EngineResult::interrupted;
      shared.abandoned.store(true);
    }
  };
  SearchContext context(shared.context.instance, local, shared.context.stop_requested);
  context.options = shared.context.options;
  context.turns = shared.context.turns;
  Search search(context, shared.options, shared.outside_models);
  const EngineResult result = search.run(cube);
  if (result == EngineResult::optimum_proved || result == EngineResult::hard_unsatisfiable) return true;
  record_failure(shared, result, context.failure);
  return false;
}

// A worker's loop. An exception (out of memory) ends the whole search without a claim instead of the
// process: the program still prints the best model it has.
void work(SharedSearch& shared) {
  try {
    while (!shared.abandoned.load()) {
      const std::size_t index = shared.next_cube.fetch_add(1);
      if (index >= shared.cubes.size() || !search_cube(shared, shared.cubes[index])) return;
    }
  } catch (const std::exception& error) {
    record_failure(shared, EngineResult::gave_up, std::string("branch and bound stopped: ") + error.what());
  }
}

}  // namespace

EngineResult search_cubes(SearchContext& context, const std::vector<std::vector<Lit>>& cubes,
                          unsigned workers, SearchOptions options, ModelExchange* outside_models) {
  // The first levels of each cube stand for levels below the cube's own variables.
  const std::size_t cube_depth = cubes.empty() ? 0 : cubes.front().size();
  options.failed_literal_depth -= std::min(options.failed_literal_depth, cube_depth);
  // A bound on the whole tree first: it shows in the progress lines, and it stands if the search is stopped.
  context.wait_for_turn();
  if (!context.stopping()) {
    const Cost root_bound = Search(context, options).bound_root();
    if (root_bound != kInfiniteCost) context.bounds.raise_lower_bound(root_bound);
  }
  SharedSearch shared(context, cubes, options, outside_models);
  std::vector<std::thread> threads;
  try {
    for (unsigned i = 1; i < workers; ++i)
      threads.emplace_back([&shared] {
        const TurnGate::Member member(shared.context.turns);
        work(shared);
      });
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the cubes.
  }
  work(shared);
  {
    const TurnGate::Absence joining(context.turns);
    for (std::thread& thread : threads) thread.join();
  }

  if (shared.abandoned.load()) {
    if (!shared.failure.empty()) context.failure = shared.failure;
    return shared.failure_result;
  }
  // Every cube is exhausted: nothing beats the incumbent anywhere.
  if (!context.incumbent.has_model()) return EngineResult::hard_unsatisfiable;
  context.bounds.raise_lower_bound(context.incumbent.cost());
  return EngineResult::optimum_proved;
}

}  // namespace molvane::bnb
