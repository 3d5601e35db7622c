#include "tests/libmolvane/ipamir_soak.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "maxsat_core/instance.h"
#include "molvane/ipamir.h"
#include "test_support/brute_force.h"
#include "test_support/process_stats.h"
#include "test_support/random_instances.h"
#include "test_support/soft_literal_problem.h"

namespace molvane::soak {

namespace {

using Clock = std::chrono::steady_clock;
using maxsat::Cost;

// The caller's variables are sparse: variable v of the problem is v times this.
constexpr std::int32_t kSpread = 104729;

std::int32_t caller(int lit) { return lit < 0 ? -(-lit * kSpread) : lit * kSpread; }

// How the terminate callback stops a solve.
struct Stopper {
  enum class Kind { never, at_once, after_calls, after_time } kind = Kind::never;
  int calls_before_stop = 0;
  Clock::time_point stop_at;
  int calls = 0;
};

int stop_when_told(void* state) {
  auto& stopper = *static_cast<Stopper*>(state);
  ++stopper.calls;
  switch (stopper.kind) {
    case Stopper::Kind::never:
      return 0;
    case Stopper::Kind::at_once:
      return 1;
    case Stopper::Kind::after_calls:
      return stopper.calls > stopper.calls_before_stop;
    case Stopper::Kind::after_time:
      return Clock::now() >= stopper.stop_at;
  }
  return 0;
}

// What the soak knows of the problem, apart from the library.
using Problem = test_support::SoftLiteralProblem;

class Soak {
 public:
  // The baseline is taken after a thread has been started and joined: a runtime that starts a thread of
  // its own beside the first one (ThreadSanitizer's) has done so by then.
  explicit Soak(const SoakOptions& options) : options_(options), random_(options.seed) {
    std::thread([] {}).join();
    report_.threads_before = test_support::thread_count_before_threads();
  }

  SoakReport run() {
    while (report_.solves < options_.solves) solver_session();
    return report_;
  }

 private:
  int random_below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  int random_lit() {
    const int var = 1 + random_below(problem_.num_vars);
    return random_below(2) ? var : -var;
  }
  std::uint64_t random_weight() {
    switch (random_below(8)) {
      case 0:
        return UINT64_MAX - random_() % 1000;
      case 1:
        return (std::uint64_t{1} << 62) + random_() % 1000;
      case 2:
        return 0;
      default:
        return 1 + random_() % 20;
    }
  }

  // A solver from ipamir_init to ipamir_release, over a problem of its own.
  void solver_session() {
    if (random_below(25) == 0) return pigeon_session();
    problem_ = Problem{};
    problem_.num_vars = 3 + random_below(std::max(1, options_.max_vars - 2));
    void* solver = ipamir_init();
    ++report_.solvers;
    Stopper stopper;
    const int solves = 1 + random_below(40);
    for (int s = 0; s < solves && report_.solves < options_.solves; ++s) {
      const std::vector<int> assumptions = change_problem(solver);
      const bool stoppable = choose_stopper(solver, stopper);
      const int code = ipamir_solve(solver);
      ++report_.solves;
      const maxsat::Instance instance = problem_.instance(assumptions);
      const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
      check_answer(solver, code, stoppable, instance,
                   best ? std::optional<Cost>(best->optimum) : std::nullopt);
      sample_process();
    }
    ipamir_release(solver);
  }

  // Now and then a problem that takes the engines' helpers (branch and bound's workers, the searches
  // beside them) far longer than the solve may run: pigeons in one hole fewer, each pigeon's clause
  // softened by a literal of its own, stopped after 20 to 300 ms. Its optimum is known: one pigeon left out.
  void pigeon_session() {
    const int pigeons = 6 + random_below(7);
    const maxsat::Instance formula = test_support::pigeons_in_holes(pigeons, pigeons - 1);
    problem_ = Problem{};
    problem_.num_vars = pigeons * (pigeons - 1);
    void* solver = ipamir_init();
    ++report_.solvers;
    for (std::size_t i = 0; i < formula.num_clauses(); ++i) {
      std::vector<int> clause(formula.clause(i).begin(), formula.clause(i).end());
      if (!formula.is_hard(i)) {
        const int relaxation = ++problem_.num_vars;
        clause.push_back(relaxation);
        ipamir_add_soft_lit(solver, caller(relaxation), 1);
        problem_.soft[relaxation] = 1;
      }
      for (int lit : clause) ipamir_add_hard(solver, caller(lit));
      ipamir_add_hard(solver, 0);
      problem_.hard.push_back(std::move(clause));
    }
    Stopper stopper;
    for (int s = 1 + random_below(3); s > 0 && report_.solves < options_.solves; --s) {
      stopper = Stopper{};
      stopper.kind = Stopper::Kind::after_time;
      stopper.stop_at = Clock::now() + std::chrono::milliseconds(20 + random_() % 280);
      ipamir_set_terminate(solver, &stopper, stop_when_told);
      const int code = ipamir_solve(solver);
      ++report_.solves;
      check_answer(solver, code, true, problem_.instance({}), Cost{1});
      sample_process();
    }
    ipamir_release(solver);
  }

  // Hard clauses, soft literals new or declared again, and the next solve's assumptions.
  std::vector<int> change_problem(void* solver) {
    // Few enough clauses, units rare, that most problems keep models for a good part of their solver's
    // life.
    for (int c = random_below(3); c > 0; --c) {
      std::vector<int> clause(static_cast<std::size_t>(random_below(20) == 0 ? 1 : 2 + random_below(3)));
      for (int& lit : clause) {
        lit = random_lit();
        ipamir_add_hard(solver, caller(lit));
      }
      ipamir_add_hard(solver, 0);
      problem_.hard.push_back(clause);
    }
    for (int s = random_below(5); s > 0; --s) {
      // Half the time a literal already soft: its weight goes up or down.
      int lit = random_lit();
      if (random_below(2) && !problem_.soft.empty()) {
        auto it = problem_.soft.begin();
        std::advance(it, random_below(static_cast<int>(problem_.soft.size())));
        lit = it->first;
      }
      const std::uint64_t weight = random_weight();
      ipamir_add_soft_lit(solver, caller(lit), weight);
      problem_.soft[lit] = weight;
    }
    std::vector<int> assumptions(static_cast<std::size_t>(random_below(3)));
    for (int& lit : assumptions) {
      lit = random_lit();
      ipamir_assume(solver, caller(lit));
    }
    return assumptions;
  }

  // Half the solves run without a callback; the others are stopped at once, after a few polls, after a
  // random stretch of up to 3 ms, or not at all. True when the callback may stop the solve.
  bool choose_stopper(void* solver, Stopper& stopper) {
    stopper = Stopper{};
    const int choice = random_below(10);
    if (choice < 5) {
      ipamir_set_terminate(solver, nullptr, nullptr);
      return false;
    }
    if (choice == 5) stopper.kind = Stopper::Kind::at_once;
    if (choice == 6) {
      stopper.kind = Stopper::Kind::after_calls;
      stopper.calls_before_stop = 1 + random_below(3);
    }
    if (choice == 7 || choice == 8) {
      stopper.kind = Stopper::Kind::after_time;
      stopper.stop_at = Clock::now() + std::chrono::microseconds(random_() % 3000);
    }
    ipamir_set_terminate(solver, &stopper, stop_when_told);
    return stopper.kind != Stopper::Kind::never;
  }

  void wrong(const std::string& what) {
    if (report_.wrong++ == 0) report_.first_wrong = "solve " + std::to_string(report_.solves) + ": " + what;
  }

  // The model the library gives, after checking that a literal and its negation agree.
  std::optional<maxsat::Assignment> model_of(void* solver) {
    maxsat::Assignment model(static_cast<std::size_t>(problem_.num_vars) + 1, 0);
    for (int var = 1; var <= problem_.num_vars; ++var) {
      const std::int32_t positive = ipamir_val_lit(solver, caller(var));
      if (ipamir_val_lit(solver, -caller(var)) != positive) return std::nullopt;
      if (positive != caller(var) && positive != -caller(var) && positive != 0) return std::nullopt;
      model[static_cast<std::size_t>(var)] = positive > 0;
    }
    return model;
  }

  // Every answer honest: an optimum is the optimum, "no model" only when there is none, a stopped solve
  // only when it was asked to stop, and a model given with it satisfies the problem at the cost stated.
  // `optimum`: the problem's optimum, nothing when it has no model.
  void check_answer(void* solver, int code, bool stoppable, const maxsat::Instance& instance,
                    std::optional<Cost> optimum) {
    switch (code) {
      case 30:
        ++report_.optimum;
        if (!optimum) return wrong("optimum claimed without a model");
        return check_model(solver, instance, *optimum, true);
      case 20:
        ++report_.infeasible;
        if (optimum) return wrong("no model claimed, optimum " + maxsat::to_decimal(*optimum));
        if (ipamir_val_obj(solver) != UINT64_MAX) wrong("a value after no model");
        return;
      case 10:
        ++report_.stopped_with_model;
        if (!stoppable) return wrong("stopped without being asked");
        if (!optimum) return wrong("a model where there is none");
        return check_model(solver, instance, *optimum, false);
      case 0:
        ++report_.stopped_without_model;
        if (!stoppable) return wrong("stopped without being asked");
        if (ipamir_val_obj(solver) != UINT64_MAX || ipamir_val_lit(solver, caller(1)) != 0)
          wrong("values after a stop without a model");
        return;
      default:
        return wrong("code " + std::to_string(code));
    }
  }

  void check_model(void* solver, const maxsat::Instance& instance, Cost optimum, bool optimal) {
    const std::optional<maxsat::Assignment> model = model_of(solver);
    if (!model) return wrong("a literal and its negation disagree");
    const test_support::Check check = test_support::check_model(instance, *model);
    if (!check.hard_satisfied) return wrong("the model breaks a hard clause or an assumption");
    if (optimal ? check.cost != optimum : check.cost < optimum)
      return wrong("model of cost " + maxsat::to_decimal(check.cost) + ", optimum " +
                   maxsat::to_decimal(optimum));
    if (maxsat::to_decimal(check.cost) != molvane_val_obj_decimal(solver)) return wrong("decimal cost");
    const std::uint64_t value = check.cost < UINT64_MAX ? static_cast<std::uint64_t>(check.cost) : UINT64_MAX;
    if (ipamir_val_obj(solver) != value) wrong("ipamir_val_obj");
  }

  // A thread that join() has waited for may stay listed for a moment; one still running stays.
  void sample_process() {
    std::size_t threads = test_support::thread_count();
    for (int look = 0; look < 50 && threads > report_.threads_before; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      threads = test_support::thread_count();
    }
    report_.most_threads_after = std::max(report_.most_threads_after, threads);
    if (threads > report_.threads_before) ++report_.solves_leaving_threads;
    const std::size_t resident = test_support::resident_bytes();
    report_.resident_min = report_.resident_min == 0 ? resident : std::min(report_.resident_min, resident);
    report_.resident_max = std::max(report_.resident_max, resident);
  }

  const SoakOptions options_;
  std::mt19937_64 random_;
  Problem problem_;
  SoakReport report_;
};

}  // namespace

SoakReport run_soak(const SoakOptions& options) { return Soak(options).run(); }

std::string summary(const SoakReport& report) {
  char line[512];
  std::snprintf(
      line, sizeof line,
      "solves %ld (optimum %ld, no model %ld, stopped with model %ld, stopped without %ld) solvers %ld "
      "wrong %ld threads before %zu, most after a solve %zu, solves leaving threads %ld "
      "resident MB min %.1f max %.1f",
      report.solves, report.optimum, report.infeasible, report.stopped_with_model,
      report.stopped_without_model, report.solvers, report.wrong, report.threads_before,
      report.most_threads_after, report.solves_leaving_threads, report.resident_min / 1048576.0,
      report.resident_max / 1048576.0);
  std::string text = line;
  if (!report.first_wrong.empty()) text += "\nfirst wrong answer: " + report.first_wrong;
  return text;
}

}  // namespace molvane::soak
