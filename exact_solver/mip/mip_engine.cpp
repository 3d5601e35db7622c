#include "exact_solver/mip/mip_engine.h"

#include <CbcEventHandler.hpp>
#include <CbcHeuristic.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcHeuristicRINS.hpp>
#include <CbcModel.hpp>
#include <CglClique.hpp>
#include <CglKnapsackCover.hpp>
#include <CglProbing.hpp>
#include <CglZeroHalf.hpp>
#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "exact_solver/mip/zero_one_program.h"

namespace molvane {

namespace {

using mip::ZeroOneProgram;

// Above this CBC's copies of the LP (solver, continuous copy, row and column orders, cuts) would take more
// than 350 MB beside the other engine's memory: a facility-location program of 960,000 nonzeros peaked at
// 670 MB.
constexpr std::size_t kMaxNonzeros = 500'000;

// A solution's objective value better than the last one taken by at least this (objective units are 1).
constexpr double kImprovement = 0.5;
// CBC prunes nodes whose LP bound is at least the cutoff: a cheaper model is at least one unit cheaper.
constexpr double kCutoffBelowIncumbent = 0.99;

struct MipStatistics {
  bool lp_solved = false;
  Cost lp_bound = 0;  // as a cost: what no model costs less than
  int nodes = 0;
  int solutions_taken = 0;
  bool proof = false;
  double seconds = 0;

  std::string text() const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " nodes %d solutions_taken %d proof %d mip_cpu_s %.2f", nodes,
                  solutions_taken, proof ? 1 : 0, seconds);
    return "mip: lp_bound " + (lp_solved ? maxsat::to_decimal(lp_bound) : std::string("none")) + buffer;
  }
};

// What the event handlers of the LP and of CBC share with the engine.
class Exchange {
 public:
  Exchange(SearchContext& context, const ZeroOneProgram& program, MipStatistics& statistics)
      : context_(&context), program_(program), statistics_(statistics) {}

  // The engine's turns have a context of their own (sharing the instance and the incumbent).
  void work_in(SearchContext& context) { context_ = &context; }
  SearchContext& context() const { return *context_; }

  // Also the place where the thread waits while the turn is another engine's; once a stop was seen,
  // nothing CBC says afterwards is taken as a bound (an LP cut short may look infeasible).
  bool stopping() {
    context_->wait_for_turn();
    if (context_->stopping()) stopped_ = true;
    return stopped_;
  }
  bool stopped() const { return stopped_; }

  // The search starts from the incumbent: CBC's solutions are taken from the first one cheaper than it.
  void set_main_model(const CbcModel* model) {
    main_ = model;
    taken_value_ = incumbent_value();
  }
  bool is_main(const CbcModel* model) const { return model == main_; }

  // Offers CBC's best solution to the incumbent when it is better than the last one taken. Its value is
  // computed from the solution itself: while CBC reports a new solution, its objective value may already
  // be the new one's and the solution still the old one.
  void take_best_solution(const CbcModel& model) {
    const double* solution = model.bestSolution();
    // (The solution count leaves out the one CBC started from.)
    if (!solution) return;
    double value = 0;
    for (int c = 0; c < program_.columns; ++c) value += program_.objective[c] * solution[c];
    if (taken_value_ && value > *taken_value_ - kImprovement) return;
    taken_value_ = value;
    if (context_->incumbent.offer(program_.model_of({solution, static_cast<std::size_t>(program_.columns)})))
      ++statistics_.solutions_taken;
  }

  // The incumbent's objective value in the program's units (exact: every cost is offset + scale * k).
  std::optional<double> incumbent_value() const {
    if (!context_->incumbent.has_model()) return std::nullopt;
    const __int128 difference =
        static_cast<__int128>(context_->incumbent.cost()) - static_cast<__int128>(program_.offset);
    return static_cast<double>(difference / static_cast<__int128>(program_.scale));
  }

  // Prunes by the incumbent's cost, before CBC's search starts.
  void prune_by_incumbent(CbcModel& model) {
    const std::optional<double> value = incumbent_value();
    if (!value) return;
    const double cutoff = *value - kCutoffBelowIncumbent;
    if (cutoff < model.getCutoff()) model.setCutoff(cutoff);
  }

 private:
  SearchContext* context_;
  const ZeroOneProgram& program_;
  MipStatistics& statistics_;
  const CbcModel* main_ = nullptr;
  std::optional<double> taken_value_;
  bool stopped_ = false;
};

// Every simplex iteration: a stop request ends the LP (its status says so, and the engine no longer
// believes CBC), and between turns the thread waits here.
class LpWatch : public ClpEventHandler {
 public:
  explicit LpWatch(Exchange* exchange) : exchange_(exchange) {}
  int event(Event which) override {
    if (which != endOfIteration) return -1;
    return exchange_->stopping() ? 0 : -1;
  }
  ClpEventHandler* clone() const override { return new LpWatch(*this); }

 private:
  Exchange* exchange_;
};

// Every node and solution: stop requests and turns, solutions to the incumbent. CBC's sub-searches (of its
// heuristics) clone the handler: only the main search's solutions are in the program's columns.
class SearchWatch : public CbcEventHandler {
 public:
  explicit SearchWatch(Exchange* exchange) : exchange_(exchange) {}
  CbcAction event(CbcEvent which) override {
    if (exchange_->stopping()) return stop;
    if (!exchange_->is_main(model_)) return noAction;
    // CBC's cutoff is not lowered here: lowered while a node is processed, it can leave CBC a child node
    // above the cutoff, which CBC asserts against (the process aborts). CBC keeps the cutoff of the
    // incumbent it started from; the proof at its end reads the incumbent's cost then.
    if (which == solution || which == heuristicSolution || which == node || which == treeStatus)
      exchange_->take_best_solution(*model_);
    return noAction;
  }
  CbcEventHandler* clone() const override { return new SearchWatch(*this); }

 private:
  Exchange* exchange_;
};

void load(OsiClpSolverInterface& solver, const ZeroOneProgram& program) {
  const int rows = static_cast<int>(program.rows());
  std::vector<int> row_starts(program.row_begin.begin(), program.row_begin.end());
  std::vector<int> lengths(rows);
  for (int r = 0; r < rows; ++r) lengths[r] = row_starts[r + 1] - row_starts[r];
  const CoinPackedMatrix matrix(false, program.columns, rows, static_cast<CoinBigIndex>(program.nonzeros()),
                                program.entry_value.data(), program.entry_column.data(), row_starts.data(),
                                lengths.data());
  const std::vector<double> row_lower(rows, -solver.getInfinity());
  solver.loadProblem(matrix, program.column_lower.data(), program.column_upper.data(),
                     program.objective.data(), row_lower.data(), program.row_upper.data());
  for (int c = 0; c < program.columns; ++c) solver.setInteger(c);
  solver.messageHandler()->setLogLevel(0);
  solver.getModelPtr()->messageHandler()->setLogLevel(0);
}

class CbcSearch final : public MipSearch {
 public:
  CbcSearch(SearchContext& context, ZeroOneProgram program)
      : program_(std::move(program)), exchange_(context, program_, statistics_) {}

  // Solves the LP relaxation; false when it is not solved (cut short, infeasible or unbounded).
  bool solve_root() {
    const double cpu_start = thread_seconds();
    load(solver_, program_);
    const LpWatch lp_watch(&exchange_);
    solver_.getModelPtr()->passInEventHandler(&lp_watch);
    solver_.initialSolve();
    statistics_.seconds += thread_seconds() - cpu_start;
    if (exchange_.stopped() || !solver_.isProvenOptimal()) return false;
    statistics_.lp_solved = true;
    statistics_.lp_bound = program_.cost_at_least(solver_.getObjValue());
    if (raise_to(statistics_.lp_bound)) statistics_.proof = true;
    return true;
  }

  double root_gap() const override {
    const SearchContext& context = exchange_.context();
    if (!context.incumbent.has_model()) return 1;
    if (context.incumbent.cost() == 0) return 0;
    const double upper = static_cast<double>(context.incumbent.cost());
    // The LP's own bound: the shares the engine choice goes by were measured on it, and a bound another
    // engine proved says nothing of how well the LP bounds the instance.
    const double lower = static_cast<double>(statistics_.lp_bound);
    return lower >= upper ? 0 : (upper - lower) / upper;
  }

  EngineResult run(SearchContext& context) override {
    exchange_.work_in(context);
    const double start = thread_seconds();
    const EngineResult result = branch_and_cut();
    statistics_.seconds += thread_seconds() - start;
    return result;
  }

  std::string statistics() const override { return statistics_.text(); }

 private:
  // The engine's own thread's CPU time: between its turns it waits without any.
  static double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
  }

  EngineResult branch_and_cut() {
    SearchContext& context = exchange_.context();
    if (proved_by_bounds()) return proved();
    CbcModel model(solver_);
    configure(model);
    const SearchWatch watch(&exchange_);
    model.passInEventHandler(&watch);
    exchange_.set_main_model(&model);
    start_from_incumbent(model);
    model.branchAndBound();
    statistics_.nodes = model.getNodeCount();
    context.wait_for_turn();
    // Stopped after the bounds met (a CBC solution at the LP's bound): that is still a proof.
    if (exchange_.stopped() || context.stopping())
      return proved_by_bounds() ? proved() : EngineResult::interrupted;
    exchange_.take_best_solution(model);
    if (model.status() != 0) return EngineResult::gave_up;
    // A completed search found nothing below the cutoff, which only the incumbent's cost and CBC's own
    // solutions (all taken by the incumbent) ever set: the incumbent is optimal. (Without a model the
    // hard clauses may have none, which CBC's word alone does not settle.)
    const std::optional<double> incumbent = exchange_.incumbent_value();
    if (incumbent && (model.isProvenInfeasible() ||
                      (model.isProvenOptimal() && *incumbent <= model.getObjValue() + kImprovement))) {
      raise_to(context.incumbent.cost());
    } else if (model.isProvenOptimal()) {
      raise_to(program_.cost_at_least(model.getBestPossibleObjValue()));
    }
    return proved_by_bounds() ? proved() : EngineResult::gave_up;
  }

  void configure(CbcModel& model) {
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    model.solver()->messageHandler()->setLogLevel(0);
    model.setNumberThreads(0);
    model.setCutoffIncrement(kCutoffBelowIncumbent);
    model.setAllowableGap(1e-6);
    model.setAllowableFractionGap(0);

    probing_.setUsingObjective(1);
    probing_.setMaxPass(1);
    probing_.setMaxPassRoot(3);
    probing_.setMaxProbe(10);
    probing_.setMaxProbeRoot(50);
    probing_.setMaxLook(10);
    probing_.setMaxLookRoot(50);
    probing_.setMaxElements(200);
    probing_.setRowCuts(3);
    clique_.setStarCliqueReport(false);
    clique_.setRowCliqueReport(false);
    // Cliques at every node (the deeper tree of colouring problems needs them; bench/mip/README.md),
    // {0,1/2}-cuts at the root only (they cost more than they save below it), the others where CBC finds
    // them effective.
    model.addCutGenerator(&probing_, -1, "probing");
    model.addCutGenerator(&clique_, 1, "clique");
    model.addCutGenerator(&knapsack_, -1, "knapsack");
    model.addCutGenerator(&zero_half_, -99, "zero half");

    // CBC keeps copies of its heuristics.
    CbcRounding rounding(model);
    model.addHeuristic(&rounding);
    CbcHeuristicFPump pump(model);
    model.addHeuristic(&pump);
    CbcHeuristicRINS rins(model);
    model.addHeuristic(&rins);
    CbcHeuristicLocal local(model);
    model.addHeuristic(&local);
  }

  // CBC looks only for cheaper models than the incumbent: handed over as a solution, CBC's best solution
  // could stay the handed one while it reports the value of a better one it found, so only as a cutoff.
  void start_from_incumbent(CbcModel& model) { exchange_.prune_by_incumbent(model); }

  // Raises the lower bound to `bound`, never past the incumbent's cost; true when that proves it.
  bool raise_to(Cost bound) {
    SearchContext& context = exchange_.context();
    if (context.incumbent.has_model() && bound > context.incumbent.cost()) bound = context.incumbent.cost();
    context.bounds.raise_lower_bound(bound);
    return proved_by_bounds();
  }
  bool proved_by_bounds() const {
    const SearchContext& context = exchange_.context();
    return context.incumbent.has_model() && context.bounds.lower() >= context.incumbent.cost();
  }
  EngineResult proved() {
    statistics_.proof = true;
    return EngineResult::optimum_proved;
  }

  const ZeroOneProgram program_;
  MipStatistics statistics_;
  Exchange exchange_;
  OsiClpSolverInterface solver_;
  // CBC keeps pointers to its cut generators: they live as long as the search.
  CglProbing probing_;
  CglClique clique_;
  CglKnapsackCover knapsack_;
  CglZeroHalf zero_half_;
};

}  // namespace

bool mip_engine_applies(const Instance& instance) {
  return mip::zero_one_program_nonzeros(instance) <= kMaxNonzeros;
}

std::shared_ptr<MipSearch> prepare_mip_search(SearchContext& context) {
  if (!mip_engine_applies(context.instance)) return nullptr;
  std::optional<ZeroOneProgram> program = mip::zero_one_program(context.instance);
  context.wait_for_turn();
  if (!program || context.stopping()) return nullptr;
  auto search = std::make_shared<CbcSearch>(context, std::move(*program));
  if (!search->solve_root()) return nullptr;
  return search;
}

EngineResult solve_mip(SearchContext& context) {
  const std::shared_ptr<MipSearch> search = prepare_mip_search(context);
  if (!search) return context.stopping() ? EngineResult::interrupted : EngineResult::gave_up;
  const EngineResult result = search->run(context);
  if (!context.statistics.empty()) context.statistics += '\n';
  context.statistics += search->statistics();
  return result;
}

}  // namespace molvane
