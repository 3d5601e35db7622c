// A problem of many independent parts through the library, as the program solves one: most parts are
// solved by the model that comes for free and split off before the search, the others searched. Each
// answer is checked against the brute-force optimum of every part (the whole optimum is their sum), under
// assumptions that touch some parts, hard clauses added inside parts between solves, assumptions that
// leave a part without a model, and stops at any point of the search.
#include "libmolvane/incremental_solver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "maxsat_core/instance.h"
#include "test_support/brute_force.h"

namespace {

using maxsat::Cost;
using molvane::library::IncrementalSolver;
using molvane::library::SolveCode;

// Variables first..first+size-1 of the problem; clauses and soft literals over them alone.
struct Part {
  int first = 1, size = 0;
  std::vector<std::vector<int>> hard;
  std::vector<std::pair<int, std::uint64_t>> soft;  // literal, what it costs when true
  bool owns(int lit) const { return std::abs(lit) >= first && std::abs(lit) < first + size; }
};

class PartsProblem {
 public:
  // Contested parts of `contested_size` or one more variables.
  PartsProblem(std::uint64_t seed, int free_parts, int contested_parts, int contested_size = 5)
      : random_(seed), contested_size_(contested_size) {
    for (int p = 0; p < free_parts + contested_parts; ++p) add_part(p < free_parts);
  }

  void give_to(IncrementalSolver& solver) const {
    for (const Part& part : parts_) {
      for (const std::vector<int>& clause : part.hard) add_clause(solver, clause);
      for (const auto& [lit, weight] : part.soft) solver.add_soft_literal(lit, weight);
    }
  }

  // A random clause over one part, given to the solver too.
  void add_random_clause(IncrementalSolver& solver) {
    Part& part = parts_[random_() % parts_.size()];
    std::vector<int> clause{random_literal(part), random_literal(part)};
    part.hard.push_back(clause);
    add_clause(solver, clause);
  }

  // One to four literals of random parts.
  std::vector<int> random_assumptions() {
    std::vector<int> assumptions(1 + random_() % 4);
    for (int& lit : assumptions) lit = random_literal(parts_[random_() % parts_.size()]);
    return assumptions;
  }

  // The optimum of each part under the assumptions on it, summed; nothing when some part has no model.
  std::optional<Cost> optimum(const std::vector<int>& assumptions) const {
    Cost sum = 0;
    for (const Part& part : parts_) {
      const std::optional<test_support::BruteForce> best =
          test_support::brute_force(local(part, assumptions));
      if (!best) return std::nullopt;
      sum += best->optimum;
    }
    return sum;
  }

  // The whole problem under the assumptions, for checking a model.
  maxsat::Instance whole(const std::vector<int>& assumptions) const {
    maxsat::Instance instance;
    instance.num_vars = parts_.back().first + parts_.back().size - 1;
    for (const Part& part : parts_) add_part_clauses(instance, part, assumptions, 0);
    return instance;
  }

 private:
  static void add_clause(IncrementalSolver& solver, const std::vector<int>& clause) {
    for (int lit : clause) solver.add_hard(lit);
    solver.add_hard(0);
  }

  int random_literal(const Part& part) {
    const int var = part.first + static_cast<int>(random_() % static_cast<unsigned>(part.size));
    return random_() % 2 ? var : -var;
  }

  // A free part: every clause has a negative literal and every soft literal is positive, so all-false
  // costs nothing. A contested one: soft literals of either sign on every variable, random clauses and one
  // that makes some soft literal true. Both are chained by their clauses (a contested part may fall in two
  // where a chain clause is a tautology).
  void add_part(bool free) {
    Part part;
    part.first = parts_.empty() ? 1 : parts_.back().first + parts_.back().size;
    part.size = (free ? 3 : contested_size_) + static_cast<int>(random_() % 2);
    for (int var = part.first; var + 1 < part.first + part.size; ++var) {
      const int next = var + 1;
      if (free) {
        part.hard.push_back({random_() % 2 ? var : -var, -next});
      } else {
        part.hard.push_back({random_() % 2 ? var : -var, random_() % 2 ? next : -next, random_literal(part)});
      }
    }
    for (int var = part.first; var < part.first + part.size; ++var) {
      const int lit = free || random_() % 2 ? var : -var;
      part.soft.emplace_back(lit, 1 + random_() % 9);
    }
    // Some soft literal of a contested part must be true: no model is free on it.
    if (!free) part.hard.push_back({part.soft[0].first, part.soft[1].first});
    parts_.push_back(std::move(part));
  }

  // `offset` is subtracted from every variable.
  static void add_part_clauses(maxsat::Instance& instance, const Part& part,
                               const std::vector<int>& assumptions, int offset) {
    const auto moved = [offset](int lit) { return lit > 0 ? lit - offset : lit + offset; };
    for (const std::vector<int>& clause : part.hard) {
      std::vector<int> local_clause;
      for (int lit : clause) local_clause.push_back(moved(lit));
      instance.add_clause(local_clause, maxsat::kHardWeight);
    }
    for (int lit : assumptions)
      if (part.owns(lit)) instance.add_clause(std::vector<int>{moved(lit)}, maxsat::kHardWeight);
    for (const auto& [lit, weight] : part.soft) instance.add_clause(std::vector<int>{-moved(lit)}, weight);
  }

  static maxsat::Instance local(const Part& part, const std::vector<int>& assumptions) {
    maxsat::Instance instance;
    instance.num_vars = part.size;
    add_part_clauses(instance, part, assumptions, part.first - 1);
    return instance;
  }

  std::mt19937_64 random_;
  int contested_size_;
  std::vector<Part> parts_;
};

maxsat::Assignment model_of(const IncrementalSolver& solver, int num_vars) {
  maxsat::Assignment model(static_cast<std::size_t>(num_vars) + 1, 0);
  for (int var = 1; var <= num_vars; ++var) model[static_cast<std::size_t>(var)] = solver.value(var) > 0;
  return model;
}

// After a solve that found no model: the assumptions it names, with the hard clauses, have none either.
void expect_failed_assumptions_refute(const IncrementalSolver& solver, const PartsProblem& problem,
                                      const std::vector<int>& assumptions) {
  std::vector<int> failed;
  for (int lit : assumptions)
    if (solver.failed(lit)) failed.push_back(lit);
  EXPECT_FALSE(problem.optimum(failed).has_value()) << "the failed assumptions alone leave a model";
}

void expect_answer(IncrementalSolver& solver, const PartsProblem& problem,
                   const std::vector<int>& assumptions) {
  const SolveCode code = solver.solve();
  const std::optional<Cost> optimum = problem.optimum(assumptions);
  if (!optimum) {
    EXPECT_EQ(code, SolveCode::no_model);
    expect_failed_assumptions_refute(solver, problem, assumptions);
    return;
  }
  ASSERT_EQ(code, SolveCode::optimum);
  ASSERT_EQ(solver.objective(), optimum);
  const maxsat::Instance whole = problem.whole(assumptions);
  const test_support::Check check = test_support::check_model(whole, model_of(solver, whole.num_vars));
  EXPECT_TRUE(check.hard_satisfied);
  EXPECT_EQ(check.cost, *optimum);
}

TEST(IndependentParts, SplitOffAndSearchedAgreeWithEachPartsBruteForce) {
  for (std::uint64_t seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    PartsProblem problem(seed, 40, 6);
    IncrementalSolver solver;
    problem.give_to(solver);
    expect_answer(solver, problem, {});
    if (::testing::Test::HasFatalFailure()) return;
    // The free parts were settled by the model that came for free, and only the others searched.
    EXPECT_GE(solver.last_reuse().parts_settled, 40u);
    EXPECT_GT(solver.last_reuse().parts, solver.last_reuse().parts_settled);
    std::mt19937_64 random(seed);
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE("solve " + std::to_string(step));
      if (random() % 3 == 0) problem.add_random_clause(solver);
      const std::vector<int> assumptions = problem.random_assumptions();
      for (int lit : assumptions) solver.assume(lit);
      expect_answer(solver, problem, assumptions);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Stopped at any point of a solve whose parts were split off, the answer still holds for the whole: a
// model is one of the whole problem at its cost, and the lower bound never passes the optimum. The
// callback, called on this thread while the search runs on another, asks at its second call, after
// waiting a little longer each time, so that the stops fall all over the search.
TEST(IndependentParts, StoppedAnywhereTheAnswerHoldsForTheWhole) {
  for (int step = 0; step < 10; ++step) {
    const std::chrono::microseconds wait(step == 0 ? 0 : 125 << step);  // up to 64 ms
    SCOPED_TRACE("stopped after " + std::to_string(wait.count()) + " microseconds");
    PartsProblem problem(100 + static_cast<std::uint64_t>(step), 400, 200, 10);
    IncrementalSolver solver;
    problem.give_to(solver);
    bool first_call = true;  // made before the search starts
    solver.set_terminate([wait, &first_call] {
      if (std::exchange(first_call, false)) return false;
      std::this_thread::sleep_for(wait);
      return true;
    });
    const SolveCode code = solver.solve();
    const std::optional<Cost> optimum = problem.optimum({});
    ASSERT_TRUE(optimum.has_value());
    ASSERT_TRUE(solver.lower_bound().has_value());
    EXPECT_LE(*solver.lower_bound(), *optimum);
    if (code == SolveCode::interrupted_without_model) continue;
    ASSERT_TRUE(code == SolveCode::optimum || code == SolveCode::interrupted_with_model);
    const maxsat::Instance whole = problem.whole({});
    const test_support::Check check = test_support::check_model(whole, model_of(solver, whole.num_vars));
    EXPECT_TRUE(check.hard_satisfied);
    EXPECT_EQ(solver.objective(), check.cost);
    EXPECT_GE(check.cost, *optimum);
    if (code == SolveCode::optimum) {
      EXPECT_EQ(check.cost, *optimum);
    }
  }
}

}  // namespace
