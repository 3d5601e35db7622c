// molvane's additions to the C interface: the failed assumptions against a brute-force check that they
// alone refute the problem, the proven lower bound in every state, and top-k enumeration by blocking
// models, against the sorted costs of every model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "maxsat_core/instance.h"
#include "molvane/ipamir.h"
#include "test_support/brute_force.h"

namespace {

using maxsat::Cost;

struct Solver {
  void* handle = ipamir_init();
  ~Solver() { ipamir_release(handle); }
};

// A small random problem given to a solver and kept apart from it: hard clauses of two or three literals,
// every variable soft (a weight of 0 now and then), weights as soft unit clauses of the negation.
struct Problem {
  int vars = 0;
  std::vector<std::vector<int>> hard;
  std::vector<std::uint64_t> cost_if_true;  // by variable

  Problem(std::mt19937_64& random, int num_vars, int clauses, void* solver) : vars(num_vars) {
    cost_if_true.assign(static_cast<std::size_t>(vars) + 1, 0);
    for (int c = 0; c < clauses; ++c) {
      std::vector<int> clause(2 + random() % 2);
      for (int& lit : clause) {
        lit = 1 + static_cast<int>(random() % static_cast<unsigned>(vars));
        if (random() % 2) lit = -lit;
        ipamir_add_hard(solver, lit);
      }
      ipamir_add_hard(solver, 0);
      hard.push_back(clause);
    }
    for (int var = 1; var <= vars; ++var) {
      cost_if_true[static_cast<std::size_t>(var)] = random() % 5;
      ipamir_add_soft_lit(solver, var, cost_if_true[static_cast<std::size_t>(var)]);
    }
  }

  maxsat::Instance instance(const std::vector<int>& assumptions) const {
    maxsat::Instance instance;
    instance.num_vars = vars;
    for (const std::vector<int>& clause : hard) instance.add_clause(clause, maxsat::kHardWeight);
    for (int lit : assumptions) instance.add_clause(std::vector<int>{lit}, maxsat::kHardWeight);
    for (int var = 1; var <= vars; ++var)
      if (cost_if_true[static_cast<std::size_t>(var)] > 0)
        instance.add_clause(std::vector<int>{-var}, cost_if_true[static_cast<std::size_t>(var)]);
    return instance;
  }

  // The cost of every model of the hard clauses, cheapest first.
  std::vector<Cost> sorted_model_costs() const {
    const maxsat::Instance all = instance({});
    std::vector<Cost> costs;
    maxsat::Assignment model(static_cast<std::size_t>(vars) + 1, 0);
    for (std::uint32_t bits = 0; bits < (1u << vars); ++bits) {
      for (int var = 1; var <= vars; ++var) model[static_cast<std::size_t>(var)] = (bits >> (var - 1)) & 1;
      const test_support::Check check = test_support::check_model(all, model);
      if (check.hard_satisfied) costs.push_back(check.cost);
    }
    std::sort(costs.begin(), costs.end());
    return costs;
  }
};

maxsat::Assignment model_of(void* solver, int vars) {
  maxsat::Assignment model(static_cast<std::size_t>(vars) + 1, 0);
  for (int var = 1; var <= vars; ++var)
    model[static_cast<std::size_t>(var)] = ipamir_val_lit(solver, var) > 0;
  return model;
}

// Whenever a solve finds no model, the assumptions it reports failed refute the problem on their own (the
// brute force finds no model of the hard clauses with them), and nothing else is reported failed.
TEST(FailedAssumptions, RefuteTheProblemOnTheirOwn) {
  int refuted = 0, with_spare_assumptions = 0;
  for (int seed = 0; seed < 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    Solver solver;
    const Problem problem(random, 8, static_cast<int>(random() % 14), solver.handle);
    std::vector<int> assumptions(1 + random() % 6);
    for (int& lit : assumptions) {
      lit = 1 + static_cast<int>(random() % 8);
      if (random() % 2) lit = -lit;
      ipamir_assume(solver.handle, lit);
    }
    const int code = ipamir_solve(solver.handle);
    const bool feasible = test_support::brute_force(problem.instance(assumptions)).has_value();
    ASSERT_EQ(code, feasible ? 30 : 20);
    std::vector<int> failed;
    for (int lit = -8; lit <= 8; ++lit) {
      if (lit == 0 || molvane_failed(solver.handle, lit) == 0) continue;
      EXPECT_NE(std::find(assumptions.begin(), assumptions.end(), lit), assumptions.end()) << lit;
      failed.push_back(lit);
    }
    if (feasible) {
      EXPECT_TRUE(failed.empty());
      continue;
    }
    ++refuted;
    if (failed.size() < std::set<int>(assumptions.begin(), assumptions.end()).size())
      ++with_spare_assumptions;
    EXPECT_FALSE(test_support::brute_force(problem.instance(failed)).has_value());
  }
  // The sample holds refutations, and ones where some assumption was not needed.
  EXPECT_GT(refuted, 10);
  EXPECT_GT(with_spare_assumptions, 0);
}

// A call sequence and the lower bound after it: hL adds L to the hard clause (h0 ends it), sL:W declares a
// soft literal, aL assumes, = solves, t makes the next solve stop at once; then the bound as a number
// (UINT64_MAX written max) and as text.
struct BoundCase {
  const char* name;
  const char* calls;
  std::uint64_t bound;
  const char* decimal;
};

int stop_at_once(void*) { return 1; }

class LowerBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(LowerBound, IsWhatTheLastSolveProved) {
  Solver solver;
  std::string calls = GetParam().calls;
  for (std::size_t at = 0; at < calls.size();) {
    const std::size_t end = std::min(calls.find(' ', at), calls.size());
    const std::string call = calls.substr(at, end - at);
    at = end + 1;
    const std::string body = call.substr(1);
    const std::size_t colon = body.find(':');
    const int lit = body.empty() ? 0 : std::stoi(body.substr(0, colon));
    if (call[0] == 'h') ipamir_add_hard(solver.handle, lit);
    if (call[0] == 's') ipamir_add_soft_lit(solver.handle, lit, std::stoull(body.substr(colon + 1)));
    if (call[0] == 'a') ipamir_assume(solver.handle, lit);
    if (call[0] == 't') ipamir_set_terminate(solver.handle, nullptr, stop_at_once);
    if (call[0] == '=') ipamir_solve(solver.handle);
  }
  EXPECT_EQ(molvane_lower_bound(solver.handle), GetParam().bound);
  EXPECT_STREQ(molvane_lower_bound_decimal(solver.handle), GetParam().decimal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LowerBound,
    ::testing::Values(BoundCase{"before_any_solve", "h1 h0 s1:4", 0, "0"},
                      BoundCase{"optimum", "h1 h2 h0 s1:4 s2:3 =", 3, "3"},
                      BoundCase{"no_model", "h1 h0 a-1 =", UINT64_MAX, ""},
                      BoundCase{"no_model_then_optimum", "h1 h0 s1:2 a-1 = =", 2, "2"},
                      BoundCase{"unsupported", "h1 h0 s1:2 = h2 =", 0, "0"},
                      BoundCase{"stopped_at_once", "h1 h0 s1:2 t =", 0, "0"},
                      BoundCase{"beyond_64_bits",
                                "h1 h0 h2 h0 s1:18446744073709551615 s2:18446744073709551615 =", UINT64_MAX,
                                "36893488147419103230"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LowerBound, NullSolverGivesNone) {
  EXPECT_EQ(molvane_lower_bound(nullptr), 0u);
  EXPECT_STREQ(molvane_lower_bound_decimal(nullptr), "");
  EXPECT_EQ(molvane_failed(nullptr, 1), 0);
  EXPECT_EQ(molvane_block_model(nullptr), 0);
}

// Solving and blocking in turn lists every model of the hard clauses once, cheapest first: the costs are
// those of the brute force's list of all models, in its order, and then no model is left.
TEST(BlockModel, ListsEveryModelOnceInOrderOfCost) {
  for (int seed = 0; seed < 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(static_cast<std::uint64_t>(seed) + 500);
    Solver solver;
    const Problem problem(random, 6, static_cast<int>(random() % 8), solver.handle);
    const maxsat::Instance instance = problem.instance({});
    std::vector<Cost> costs;
    std::set<std::string> models;  // each as its 0/1 string
    int code = 0;
    while ((code = ipamir_solve(solver.handle)) == 30) {
      const maxsat::Assignment model = model_of(solver.handle, problem.vars);
      const test_support::Check check = test_support::check_model(instance, model);
      ASSERT_TRUE(check.hard_satisfied);
      EXPECT_EQ(maxsat::to_decimal(check.cost), molvane_val_obj_decimal(solver.handle));
      costs.push_back(check.cost);
      EXPECT_TRUE(models.insert(std::string(model.begin() + 1, model.end())).second) << "model listed twice";
      ASSERT_EQ(molvane_block_model(solver.handle), 1);
      ASSERT_LE(costs.size(), 64u);
    }
    EXPECT_EQ(code, 20);
    EXPECT_EQ(costs, problem.sorted_model_costs());
  }
}

// A call sequence, then solve: hL, sL:W and = as above, b blocks (expecting the result after the colon).
struct BlockCase {
  const char* name;
  const char* calls;
  int last_solve;
};

class BlockModelCalls : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockModelCalls, GiveTheDocumentedAnswer) {
  Solver solver;
  std::string calls = GetParam().calls;
  int code = -1;
  for (std::size_t at = 0; at < calls.size();) {
    const std::size_t end = std::min(calls.find(' ', at), calls.size());
    const std::string call = calls.substr(at, end - at);
    at = end + 1;
    SCOPED_TRACE(call);
    const std::string body = call.substr(1);
    const std::size_t colon = body.find(':');
    const int value = body.empty() ? 0 : std::stoi(body.substr(colon == std::string::npos ? 0 : colon + 1));
    if (call[0] == 'h') ipamir_add_hard(solver.handle, value);
    if (call[0] == 's') ipamir_add_soft_lit(solver.handle, std::stoi(body.substr(0, colon)), value);
    if (call[0] == 'b') {
      EXPECT_EQ(molvane_block_model(solver.handle), value);
    }
    if (call[0] == '=') code = ipamir_solve(solver.handle);
  }
  EXPECT_EQ(code, GetParam().last_solve);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockModelCalls,
    ::testing::Values(BlockCase{"before_any_solve", "h1 h0 b:0 =", 30},
                      BlockCase{"after_no_model", "h1 h0 h-1 h0 = b:0 =", 20},
                      BlockCase{"in_an_open_clause", "s1:1 = h2 b:0 h0 =", 30},
                      BlockCase{"no_variables", "= b:1 =", 20},
                      BlockCase{"one_variable_both_values", "s1:1 = b:1 = b:1 =", 20},
                      // Variable 2 came after the model: its values are not what the clause excludes.
                      BlockCase{"variable_given_after_the_solve", "s1:1 h1 h0 = s2:1 b:1 =", 20}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
