// The core-guided main loop's side of the linear search beside it (linear_search_beside.h): starting it,
// telling it the incumbent's bound, taking up its models and its refutation between solves, and stopping
// it. Only this thread touches the incumbent: every model of the helper is checked by it before it counts.
#include <cstddef>
#include <thread>

#include "exact_solver/core_guided/core_guided_search.h"

namespace molvane {

namespace {

// The helper loads the hard clauses into a SAT solver of its own: on formulas larger than this, the copy
// would cost more memory, and its loading longer to stop, than a second search is likely to pay back.
constexpr std::size_t kMaxLiteralsBeside = std::size_t{1} << 22;

// EngineOptions::threads: 1 keeps the search on one core, 0 lets it use one per core.
bool second_thread_allowed(unsigned threads) {
  return threads == 0 ? std::thread::hardware_concurrency() != 1 : threads > 1;
}

}  // namespace

bool CoreGuidedSearch::linear_search_beside_applies() const {
  if (!options_.linear_search_beside || !violations_.unit_weight ||
      !second_thread_allowed(context_.options.threads) || instance_.literals.size() > kMaxLiteralsBeside)
    return false;
  if (!context_.incumbent.has_model()) return true;
  const int allowed = violations_allowed_below_incumbent();
  return allowed >= 0 && (static_cast<std::size_t>(allowed) >= violations_.literals.size() ||
                          counter_fits(violations_.literals.size(), allowed + 1));
}

// Once per search: a helper stopped with a run() that a stop request ended is not started again (each
// would load the formula and build its counter anew, and be kept until the search is freed).
void CoreGuidedSearch::start_linear_search_beside() {
  if (beside_.sought) return;
  beside_.sought = true;
  if (!linear_search_beside_applies()) return;
  const bool with_model = context_.incumbent.has_model();
  beside_.running =
      std::make_unique<LinearSearchBeside>(instance_, violations_.clauses, context_.stop_requested,
                                           with_model ? context_.incumbent.model() : Assignment());
  if (with_model) beside_.running->bound_by_incumbent(violations_allowed_below_incumbent());
  beside_.model_taken = 0;
  oracle_.also_stop_on(&beside_.running->refutation_flag());
}

// Ends the search with the helper's refutation when it proves the incumbent optimal. The refutation is read
// before the models: those it bounds were published before it.
std::optional<EngineResult> CoreGuidedSearch::take_up_linear_search_beside() {
  if (!beside_.running) return std::nullopt;
  const bool refuted = beside_.running->refuted_at_most() >= 0;
  if (const std::optional<EngineResult> result = take_up_model_beside()) return result;
  if (context_.incumbent.has_model())
    beside_.running->bound_by_incumbent(violations_allowed_below_incumbent());
  if (!refuted) return std::nullopt;
  if (refutation_beside_closes()) {
    cost_ = context_.incumbent.cost();
    ++statistics_.beside_proofs_taken;
    proved_optimal();
    return EngineResult::optimum_proved;
  }
  // A refutation of a bound above the incumbent's proves nothing more: the main search goes on alone.
  oracle_.also_stop_on(nullptr);
  stop_linear_search_beside();
  return std::nullopt;
}

// The helper's newest model, offered to the incumbent once per version.
std::optional<EngineResult> CoreGuidedSearch::take_up_model_beside() {
  ModelExchange& models = beside_.running->models();
  if (models.version() == beside_.model_taken) return std::nullopt;
  Assignment model;
  beside_.model_taken = models.take(model);
  if (context_.incumbent.offer(model)) {
    models.note_taken_up(beside_.model_taken);
    ++statistics_.beside_models_taken;
    assert(bound_below_incumbent());
    return std::nullopt;
  }
  if (context_.incumbent.check_cut_short()) return EngineResult::interrupted;
  if (context_.incumbent.last_verdict() == Incumbent::Verdict::violates_hard)
    return inconsistency("a model of the linear search beside violates a hard clause");
  return std::nullopt;  // the main search found one as cheap meanwhile
}

// Every model violates more soft clauses than the refuted bound: none is cheaper than the incumbent when a
// model cheaper than it would have to keep within that bound.
bool CoreGuidedSearch::refutation_beside_closes() const {
  return context_.incumbent.has_model() &&
         violations_allowed_below_incumbent() <= beside_.running->refuted_at_most();
}

void CoreGuidedSearch::stop_linear_search_beside() {
  if (!beside_.running) return;
  oracle_.also_stop_on(nullptr);
  beside_.running->stop();
  const LinearSearchBesideStatistics beside = beside_.running->statistics();
  statistics_.beside_solves += beside.solves;
  statistics_.beside_models_published += beside.models_published;
  // Kept with the search: freeing its SAT solver can take seconds on large instances (see hand_over).
  beside_.stopped = std::move(beside_.running);
}

}  // namespace molvane
