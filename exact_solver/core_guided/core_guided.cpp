// The core-guided main loop: solve under the assumptions of the current weight level; a core raises the
// lower bound and is relaxed, a model lowers the upper bound and moves the search to the next level.
#include <algorithm>
#include <chrono>
#include <memory>

#include "exact_solver/core_guided/core_guided_search.h"
#include "exact_solver/engines.h"
#include "maxsat_core/stop_signals.h"

namespace molvane {

EngineResult solve_core_guided(SearchContext& context) {
  return solve_core_guided(context, context.options.core_guided);
}

EngineResult solve_core_guided(SearchContext& context, const CoreGuidedOptions& options) {
  maxsat::enter_phase("core-guided: loading the SAT solver");
  auto search = std::make_shared<CoreGuidedSearch>(context, options);
  maxsat::enter_phase("core-guided search");
  const EngineResult result = search->run();
  context.statistics = search->statistics().text();
  context.hand_over(std::move(search));
  return result;
}

EngineResult CoreGuidedSearch::run() {
  if (context_.stopping()) return EngineResult::interrupted;  // the formula may be unfinished
  // The helper reads the instance and publishes into beside_: it ends before run() does, however run()
  // ends, and its SAT solver is kept (with the rest of the search, see solve_core_guided) for later.
  struct StopsBeside {
    CoreGuidedSearch& search;
    ~StopsBeside() { search.stop_linear_search_beside(); }
  } const stops_beside{*this};
  start_linear_search_beside();
  return search();
}

EngineResult CoreGuidedSearch::search() {
  replace_at_most_ones();
  level_ = next_level_below(~Cost{0});
  if (context_.stopping()) return EngineResult::interrupted;
  if (unit_weight_) conflict_budget_ = options_.first_conflict_budget;
  harden();
  std::vector<int> assumed;
  bool core_under_focus = false;
  while (!context_.stopping()) {
    if (const std::optional<EngineResult> result = take_up_linear_search_beside()) return *result;
    if (proved_optimal()) return EngineResult::optimum_proved;
    // After a core found under the focus only the core's literals changed: the focus stays, without a
    // pass over all objective literals.
    if (core_under_focus)
      keep_assumed(assumed);
    else
      assumed = focused(assumptions());
    core_under_focus = false;
    if (context_.stopping()) return EngineResult::interrupted;  // the assumptions may be unfinished
    take_up_symmetries();
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t work_before = oracle_.work_done();
    const SatResult result = oracle_.solve(assumed, conflict_budget_);
    const std::int64_t solve_work = oracle_.work_done() - work_before;
    statistics_.core_search_seconds += seconds_since(start);
    statistics_.core_search_work += solve_work;
    switch (result) {
      case SatResult::unsatisfiable: {
        std::vector<int> core = oracle_.core(assumed);
        if (core.empty()) return finish_without_core();
        assert(valid_core(core, assumed));
        process_core(std::move(core));
        core_under_focus = focusing_;
        break;
      }
      case SatResult::satisfiable: {
        record_model();
        // A stop request ended the model's check: the model is lost, and no level may end on it.
        if (context_.incumbent.check_cut_short()) return EngineResult::interrupted;
        // A model of the focus alone that falsifies other literals of the level ends nothing: they have
        // joined the focus, and the level is solved again.
        const Cost falsified = note_model();
        if (context_.stopping()) return EngineResult::interrupted;  // the focus may be unfinished
        const bool widened = falsified >= level_;
        if (!release_delayed_terms() && !widened && !finish_level(falsified)) return finish_last_level();
        break;
      }
      case SatResult::unknown:
        if (context_.stopping()) return EngineResult::interrupted;
        // The helper's refutation may have ended the solve: taken up at the top of the loop. The turns go
        // on beside it: the counter here profits from what the cores taught this SAT solver, which the
        // helper's fresh one lacks (loan_acquisition Instance12: 2.8 s here, 5 s there).
        if (options_.solution_improving_turns)
          if (const std::optional<EngineResult> result = improve_solution()) return *result;
        if (const std::optional<EngineResult> result = improve_in_neighbourhood()) return *result;
        if (const std::optional<EngineResult> result = take_local_search_turn(solve_work)) return *result;
        double_conflict_budget();
        break;
    }
    harden();
  }
  return EngineResult::interrupted;
}

std::vector<int> CoreGuidedSearch::assumptions() const {
  std::vector<int> assumed;
  for (std::size_t i = 0; i < objective_.size() && !stopping_at(i); ++i) {
    const int lit = objective_[i];
    const Cost weight = wght_.at(lit);
    if (weight > 0 && weight >= level_) assumed.push_back(lit);
  }
  return assumed;
}

// With hundreds of thousands of objective literals, every solve spends most of its time assigning the
// assumptions again, while cores usually involve few of them: those that some model falsified. So only
// those (the focus) are assumed while they are fewer than half of the level's; every model adds the
// literals it falsifies to it. The focus only grows: at worst the whole level is
// assumed, as without it. A core under the focus is a core; a model of the focus that falsifies nothing
// else is a model of the level.
std::vector<int> CoreGuidedSearch::focused(std::vector<int> at_level) {
  focusing_ = false;
  if (at_level.size() < options_.min_literals_to_focus) return at_level;
  std::vector<int> focus;
  for (int lit : at_level)
    if (in_focus(lit)) focus.push_back(lit);
  if (2 * focus.size() >= at_level.size()) return at_level;
  ++statistics_.focused_solves;
  focusing_ = true;
  return focus;
}

// Drops the literals that a core (or hardening) took below the level.
void CoreGuidedSearch::keep_assumed(std::vector<int>& assumed) const {
  std::erase_if(assumed, [this](int lit) {
    const Cost weight = wght_.at(lit);
    return weight == 0 || weight < level_;
  });
}

// The objective literals the SAT solver's last model falsifies join the focus. Returns the heaviest
// one's weight, 0 when the model satisfies them all. A stop request ends the pass with the focus unfinished.
Cost CoreGuidedSearch::note_model() {
  Cost heaviest = 0;
  for (std::size_t i = 0; i < objective_.size() && !stopping_at(i); ++i) {
    const int lit = objective_[i];
    const Cost weight = wght_.at(lit);
    if (weight == 0 || oracle_.value(lit)) continue;
    add_to_focus(lit);
    heaviest = std::max(heaviest, weight);
  }
  return heaviest;
}

bool CoreGuidedSearch::in_focus(int lit) const {
  const std::size_t i = literal_index(lit);
  return i < focus_.size() && focus_[i] != 0;
}

void CoreGuidedSearch::add_to_focus(int lit) {
  const std::size_t i = literal_index(lit);
  if (i >= focus_.size()) focus_.resize(std::max(i + 1, focus_.size() + focus_.size() / 2), 0);
  focus_[i] = 1;
}

void CoreGuidedSearch::record_model() {
  if (context_.incumbent.offer(oracle_.model(instance_.num_vars))) oracle_.prefer(context_.incumbent.model());
  assert(bound_below_incumbent());
}

// The lower bound has met the cost of a checked model.
bool CoreGuidedSearch::proved_optimal() {
  if (!context_.incumbent.has_model() || cost_ < context_.incumbent.cost()) return false;
  context_.bounds.raise_lower_bound(context_.incumbent.cost());
  return true;
}

// The model satisfies every objective literal, so it costs at most cost_, which no model undercuts.
EngineResult CoreGuidedSearch::finish_last_level() {
  if (proved_optimal()) return EngineResult::optimum_proved;
  return inconsistency("a model of every objective literal costs more than the core lower bound");
}

// No assumption took part in the refutation: the hard clauses (with whatever was derived from them) have
// no model. With clauses that hold only for models cheaper than the incumbent, that proves the incumbent.
EngineResult CoreGuidedSearch::finish_without_core() {
  if (context_.incumbent.has_model()) {
    if (!conditional_)
      return inconsistency("the hard clauses were refuted, yet a checked model satisfies them");
    cost_ = context_.incumbent.cost();
    proved_optimal();
    return EngineResult::optimum_proved;
  }
  return EngineResult::hard_unsatisfiable;
}

EngineResult CoreGuidedSearch::inconsistency(const char* what) {
  context_.failure = std::string("core-guided search: ") + what;
  return EngineResult::gave_up;
}

// Cores found under hardened clauses bound only the models cheaper than the incumbent, so the bound
// reported never passes the incumbent's cost.
void CoreGuidedSearch::report_lower_bound() {
  assert(bound_below_incumbent());
  Cost bound = cost_;
  if (context_.incumbent.has_model() && bound > context_.incumbent.cost()) bound = context_.incumbent.cost();
  context_.bounds.raise_lower_bound(bound);
}

}  // namespace molvane
