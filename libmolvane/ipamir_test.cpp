// The library through its C interface: random sequences of clauses, soft literals, assumptions and solves
// against the brute-force optimum (small problems) and against the molvane program on the same instance
// (larger ones); objectives beyond 64 bits; the terminate callback; what each misuse gives; and that a
// solve after clauses the last model satisfies takes the earlier proof over. Every model the library gives
// is checked here, apart from the solver.
#include "molvane/ipamir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libmolvane/incremental_solver.h"
#include "maxsat_core/instance.h"
#include "test_support/brute_force.h"
#include "test_support/child_process.h"
#include "test_support/instance_text.h"
#include "test_support/scratch_folder.h"
#include "test_support/soft_literal_problem.h"

namespace {

using maxsat::Cost;

// The caller's variables are sparse, up to the largest index; the test numbers them 1..n.
constexpr std::int32_t kCallerVariable[] = {
    1,         7,  1000, INT32_MAX, 33, 65536,   99999, 5,  2,  400, 12345, INT32_MAX - 1,
    123456789, 3,  64,   8,         9,  10,      11,    13, 14, 15,  16,    17,
    18,        19, 20,   21,        22, 23,      24,    25, 26, 27,  28,    29,
    30,        31, 32,   34,        35, 1 << 30, 36,    37, 38, 39,  40,    41};
constexpr int kMaxTestVariables = static_cast<int>(std::size(kCallerVariable));

std::int32_t caller_literal(int lit) {
  const std::int32_t var = kCallerVariable[std::abs(lit) - 1];
  return lit < 0 ? -var : var;
}

// Owns a solver made by ipamir_init.
struct Solver {
  void* handle = ipamir_init();
  Solver() { EXPECT_NE(handle, nullptr); }
  ~Solver() { ipamir_release(handle); }
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
};

// What the test knows of the problem, in its own numbering, written apart from the library.
using Reference = test_support::SoftLiteralProblem;

void add_hard(void* solver, Reference& reference, const std::vector<int>& clause) {
  for (int lit : clause) ipamir_add_hard(solver, caller_literal(lit));
  ipamir_add_hard(solver, 0);
  reference.hard.push_back(clause);
}

void add_soft(void* solver, Reference& reference, int lit, std::uint64_t weight) {
  ipamir_add_soft_lit(solver, caller_literal(lit), weight);
  reference.soft[lit] = weight;
}

// The model the library gives, by the test's variables (those it never named as false), after checking
// that the values of a literal and its negation agree.
maxsat::Assignment model_of(void* solver, int num_vars) {
  maxsat::Assignment model(static_cast<std::size_t>(num_vars) + 1, 0);
  for (int var = 1; var <= num_vars; ++var) {
    const std::int32_t positive = ipamir_val_lit(solver, caller_literal(var));
    EXPECT_EQ(ipamir_val_lit(solver, -caller_literal(var)), positive) << "variable " << var;
    model[static_cast<std::size_t>(var)] = positive > 0;
  }
  return model;
}

// The solve's code and model against an optimum known apart from the library (nothing: no model).
void expect_answer(void* solver, int code, const maxsat::Instance& instance, std::optional<Cost> optimum) {
  if (!optimum) {
    EXPECT_EQ(code, 20);
    EXPECT_EQ(ipamir_val_obj(solver), UINT64_MAX);
    return;
  }
  ASSERT_EQ(code, 30);
  const test_support::Check check = test_support::check_model(instance, model_of(solver, instance.num_vars));
  EXPECT_TRUE(check.hard_satisfied);
  EXPECT_EQ(maxsat::to_decimal(check.cost), maxsat::to_decimal(*optimum));
  EXPECT_EQ(molvane_val_obj_decimal(solver), maxsat::to_decimal(*optimum));
  EXPECT_EQ(ipamir_val_obj(solver),
            *optimum < UINT64_MAX ? static_cast<std::uint64_t>(*optimum) : UINT64_MAX);
}

struct SequenceShape {
  int vars;
  int solves;
  int clauses_per_solve;
  bool huge_weights;
};

// One step of a random sequence: clauses, soft literals declared or re-weighted, assumptions.
std::vector<int> random_step(std::mt19937_64& random, void* solver, Reference& reference,
                             const SequenceShape& shape) {
  const auto random_lit = [&] {
    const int var = 1 + static_cast<int>(random() % static_cast<unsigned>(shape.vars));
    return random() % 2 ? var : -var;
  };
  const int clauses = static_cast<int>(random() % static_cast<unsigned>(shape.clauses_per_solve + 1));
  for (int c = 0; c < clauses; ++c) {
    std::vector<int> clause(2 + random() % 2);
    for (int& lit : clause) lit = random_lit();
    add_hard(solver, reference, clause);
  }
  for (int s = static_cast<int>(random() % 4); s > 0; --s) {
    const std::uint64_t weight = shape.huge_weights ? UINT64_MAX - random() % 1000 : random() % 10;
    add_soft(solver, reference, random_lit(), weight);
  }
  std::vector<int> assumptions(random() % 3);
  for (int& lit : assumptions) {
    lit = random_lit();
    ipamir_assume(solver, caller_literal(lit));
  }
  return assumptions;
}

struct SequenceCase {
  const char* name;
  SequenceShape shape;
  int sequences;
};

class RandomSequences : public ::testing::TestWithParam<SequenceCase> {};

// Every answer of a random sequence against the brute-force optimum of the problem it was asked.
TEST_P(RandomSequences, AgreeWithBruteForce) {
  const SequenceCase& c = GetParam();
  for (int seed = 0; seed < c.sequences; ++seed) {
    SCOPED_TRACE("sequence " + std::to_string(seed));
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    Solver solver;
    Reference reference;
    reference.num_vars = c.shape.vars;
    // Every variable soft from the start, so that the objective is never trivial.
    for (int var = 1; var <= c.shape.vars; ++var)
      add_soft(solver.handle, reference, random() % 2 ? var : -var, 1 + random() % 5);
    for (int step = 0; step < c.shape.solves; ++step) {
      SCOPED_TRACE("solve " + std::to_string(step));
      const std::vector<int> assumptions = random_step(random, solver.handle, reference, c.shape);
      const int code = ipamir_solve(solver.handle);
      const maxsat::Instance instance = reference.instance(assumptions);
      const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
      expect_answer(solver.handle, code, instance, best ? std::optional<Cost>(best->optimum) : std::nullopt);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RandomSequences,
    ::testing::Values(
        SequenceCase{
            "few_clauses", {.vars = 8, .solves = 10, .clauses_per_solve = 1, .huge_weights = false}, 40},
        SequenceCase{
            "many_clauses", {.vars = 12, .solves = 8, .clauses_per_solve = 4, .huge_weights = false}, 30},
        SequenceCase{
            "huge_weights", {.vars = 10, .solves = 6, .clauses_per_solve = 2, .huge_weights = true}, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// The status and cost molvane prints for an instance written out to a file.
std::pair<std::string, std::string> molvane_answer(const test_support::ScratchFolder& folder,
                                                   const maxsat::Instance& instance) {
  const std::string path = folder.file("instance.wcnf", test_support::instance_text(instance));
  const test_support::ChildResult run = test_support::run_child({MOLVANE_PROGRAM, path}, {}, 120);
  std::string status, cost;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("s ")) status = line.substr(2);
    if (line.starts_with("o ")) cost = line.substr(2);
  }
  return {status, cost};
}

// Problems too large for brute force: each answer against the molvane program's on the same instance.
TEST(RandomSequencesAgainstProgram, AgreeWithMolvane) {
  const test_support::ScratchFolder folder("libmolvane_test");
  const SequenceShape shape{
      .vars = kMaxTestVariables, .solves = 5, .clauses_per_solve = 12, .huge_weights = false};
  for (int seed = 0; seed < 4; ++seed) {
    SCOPED_TRACE("sequence " + std::to_string(seed));
    std::mt19937_64 random(static_cast<std::uint64_t>(seed) + 1000);
    Solver solver;
    Reference reference;
    reference.num_vars = shape.vars;
    for (int var = 1; var <= shape.vars; ++var)
      add_soft(solver.handle, reference, random() % 2 ? var : -var, 1 + random() % 20);
    for (int step = 0; step < shape.solves; ++step) {
      SCOPED_TRACE("solve " + std::to_string(step));
      const std::vector<int> assumptions = random_step(random, solver.handle, reference, shape);
      const int code = ipamir_solve(solver.handle);
      const maxsat::Instance instance = reference.instance(assumptions);
      const auto [status, cost] = molvane_answer(folder, instance);
      if (status == "UNSATISFIABLE") {
        expect_answer(solver.handle, code, instance, std::nullopt);
      } else {
        ASSERT_EQ(status, "OPTIMUM FOUND");
        ASSERT_EQ(code, 30);
        const test_support::Check check =
            test_support::check_model(instance, model_of(solver.handle, shape.vars));
        EXPECT_TRUE(check.hard_satisfied);
        EXPECT_EQ(maxsat::to_decimal(check.cost), cost);
        EXPECT_EQ(molvane_val_obj_decimal(solver.handle), cost);
      }
    }
  }
}

// Sums beyond 64 bits stay exact: ipamir_val_obj saturates, the decimal text does not.
TEST(Objective, BeyondSixtyFourBits) {
  const struct {
    std::vector<std::uint64_t> weights;  // of soft literals forced true
    std::uint64_t value;
    const char* decimal;
  } cases[] = {
      {{INT64_MAX, INT64_MAX}, UINT64_MAX - 1, "18446744073709551614"},
      {{UINT64_MAX, UINT64_MAX, UINT64_MAX}, UINT64_MAX, "55340232221128654845"},
  };
  for (const auto& c : cases) {
    Solver solver;
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      const auto var = static_cast<std::int32_t>(i + 1);
      ipamir_add_soft_lit(solver.handle, var, c.weights[i]);
      ipamir_add_hard(solver.handle, var);
      ipamir_add_hard(solver.handle, 0);
    }
    ASSERT_EQ(ipamir_solve(solver.handle), 30);
    EXPECT_EQ(ipamir_val_obj(solver.handle), c.value);
    EXPECT_STREQ(molvane_val_obj_decimal(solver.handle), c.decimal);
  }
}

// A call sequence in a few letters, run on a fresh solver: hL adds L to the hard clause (h0 ends it), sL:W
// declares soft literal L of weight W, aL assumes L, =C solves and expects code C, oV expects
// ipamir_val_obj to give V, vL:X expects ipamir_val_lit(L) to give X, t1 sets a terminate callback that
// stops every solve at once and t0 removes it. "min" and "max" stand for INT32_MIN and UINT64_MAX.
struct MisuseCase {
  const char* name;
  const char* calls;
};

std::int64_t number(const std::string& text) {
  if (text == "min") return INT32_MIN;
  if (text == "max") return -1;  // read back as UINT64_MAX
  return std::stoll(text);
}

class Misuse : public ::testing::TestWithParam<MisuseCase> {};

int stop_at_once(void*) { return 1; }

TEST_P(Misuse, GivesTheDocumentedAnswer) {
  Solver solver;
  std::istringstream calls(GetParam().calls);
  for (std::string call; calls >> call;) {
    SCOPED_TRACE(call);
    const std::string body = call.substr(1);
    const std::size_t colon = body.find(':');
    const auto first = static_cast<std::int32_t>(number(body.substr(0, colon)));
    const std::int64_t second = colon == std::string::npos ? 0 : number(body.substr(colon + 1));
    switch (call[0]) {
      case 'h':
        ipamir_add_hard(solver.handle, first);
        break;
      case 's':
        ipamir_add_soft_lit(solver.handle, first, static_cast<std::uint64_t>(second));
        break;
      case 'a':
        ipamir_assume(solver.handle, first);
        break;
      case '=':
        EXPECT_EQ(ipamir_solve(solver.handle), first);
        break;
      case 'o':
        EXPECT_EQ(ipamir_val_obj(solver.handle), static_cast<std::uint64_t>(number(body)));
        break;
      case 'v':
        EXPECT_EQ(ipamir_val_lit(solver.handle, first), second);
        break;
      case 't':
        ipamir_set_terminate(solver.handle, nullptr, first ? stop_at_once : nullptr);
        break;
      default:
        FAIL() << "unknown call";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Misuse,
    ::testing::Values(MisuseCase{"values_before_any_solve", "omax v1:0 vmin:0 v0:0"},
                      MisuseCase{"soft_literal_zero_for_good", "h1 h0 s0:3 =40 =40 omax v1:0"},
                      MisuseCase{"soft_literal_int_min", "h1 h0 smin:3 =40"},
                      MisuseCase{"assume_zero", "h1 h0 a0 =40 =40"}, MisuseCase{"assume_int_min", "amin =40"},
                      MisuseCase{"hard_int_min", "h1 hmin h0 =40"},
                      MisuseCase{"unfinished_clause_until_ended", "h1 h2 =40 omax h0 =30"},
                      MisuseCase{"empty_clause", "h0 =20 omax v1:0 h1 h0 =20"},
                      MisuseCase{"no_model_under_assumptions", "h1 h0 a-1 =20 omax v1:0 =30 o0 v1:1"},
                      MisuseCase{"assumptions_last_one_solve", "h1 h2 h0 s1:5 s2:7 a-1 =30 o7 =30 o5"},
                      MisuseCase{"non_literals_after_solve", "h1 h0 =30 v0:0 vmin:0 v5:0 v1:1 v-1:1"},
                      MisuseCase{"weight_zero_costs_nothing", "s1:9 h1 h0 =30 o9 s1:0 =30 o0"},
                      MisuseCase{"weight_declared_again", "s1:9 s1:4 h1 h0 =30 o4 s1:6 =30 o6"},
                      MisuseCase{"largest_variable",
                                 "h2147483647 h0 s2147483647:3 =30 o3 v2147483647:2147483647 "
                                 "v-2147483647:2147483647"},
                      MisuseCase{"negation_both_soft", "s1:4 s-1:3 =30 o3 v1:-1"},
                      // Stopped at once: what earlier solves proved still settles a problem they cover;
                      // otherwise a stop claims no more than a model (the hard clauses' check finds one
                      // when a unit clause decides them, before it looks at the callback; under an
                      // assumption it looks first), and never an optimum.
                      MisuseCase{"stopped_then_settled_by_kept_proof",
                                 "h1 h2 h0 s1:3 s2:5 t1 =0 omax v1:0 t0 =30 o3 v1:1 t1 =30 o3 v2:-2"},
                      MisuseCase{"stopped_after_a_clause_cuts_the_model_off",
                                 "h1 h2 h0 s1:3 s2:5 =30 o3 h-1 h0 t1 =10 o5 v2:2 t0 =30 o5 v2:2"},
                      MisuseCase{"stopped_under_assumptions_the_kept_model_breaks",
                                 "h1 h2 h0 s1:3 s2:5 =30 o3 t1 a-1 =0 omax t0 a-1 =30 o5 =30 o3"},
                      MisuseCase{"stopped_with_the_empty_clause", "h0 t1 =20 omax"},
                      MisuseCase{"infeasible_under_assumptions_then_feasible",
                                 "h1 h2 h0 a-1 a-2 =20 omax v1:0 a-1 =30 o0 v2:2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Misuse, NullSolverIsIgnored) {
  ipamir_add_hard(nullptr, 1);
  ipamir_add_soft_lit(nullptr, 1, 1);
  ipamir_assume(nullptr, 1);
  ipamir_set_terminate(nullptr, nullptr, nullptr);
  EXPECT_EQ(ipamir_solve(nullptr), 40);
  EXPECT_EQ(ipamir_val_obj(nullptr), UINT64_MAX);
  EXPECT_EQ(ipamir_val_lit(nullptr, 1), 0);
  EXPECT_STREQ(molvane_val_obj_decimal(nullptr), "");
  ipamir_release(nullptr);
}

// The callback's state: how often it was called, and from which call on it asks to stop.
struct StopAfter {
  int calls = 0;
  int stop_at_call = 1;
};

int stop_after(void* state) {
  auto& counter = *static_cast<StopAfter*>(state);
  return ++counter.calls >= counter.stop_at_call;
}

TEST(Terminate, StopAtOnceKeepsWhatIsKnown) {
  Solver solver;
  for (std::int32_t lit : {1, 2, 0}) ipamir_add_hard(solver.handle, lit);
  ipamir_add_soft_lit(solver.handle, 1, 2);
  ipamir_add_soft_lit(solver.handle, 2, 3);
  StopAfter at_once;
  ipamir_set_terminate(solver.handle, &at_once, stop_after);
  EXPECT_EQ(ipamir_solve(solver.handle), 0);
  EXPECT_EQ(ipamir_val_obj(solver.handle), UINT64_MAX);
  EXPECT_EQ(at_once.calls, 1);
  ipamir_set_terminate(solver.handle, nullptr, nullptr);
  ASSERT_EQ(ipamir_solve(solver.handle), 30);
  EXPECT_EQ(ipamir_val_obj(solver.handle), 2u);
  // Stopped at once again: the proof kept from the last solve still settles the problem without search.
  ipamir_set_terminate(solver.handle, &at_once, stop_after);
  EXPECT_EQ(ipamir_solve(solver.handle), 30);
  EXPECT_EQ(ipamir_val_obj(solver.handle), 2u);
}

// Random Max-3-SAT of 150 variables at eight clauses a variable, each clause with a literal of its own that
// costs 1 when true: proving its optimum takes any search here far longer than the callback waits, so the
// solve ends only because the callback asked it to; it is never called again after the solve. A later
// solve stopped at once still has the model the first one found, if it found one.
TEST(Terminate, StopsALongSearch) {
  constexpr int kVars = 150, kClauses = 8 * kVars;
  std::mt19937_64 random(2027);
  Solver solver;
  for (int clause = 0; clause < kClauses; ++clause) {
    for (int k = 0; k < 3; ++k) {
      const int var = 1 + static_cast<int>(random() % kVars);
      ipamir_add_hard(solver.handle, random() % 2 ? var : -var);
    }
    const int violated = kVars + 1 + clause;
    ipamir_add_hard(solver.handle, violated);
    ipamir_add_hard(solver.handle, 0);
    ipamir_add_soft_lit(solver.handle, violated, 1);
  }
  StopAfter counter{.calls = 0, .stop_at_call = 5};
  ipamir_set_terminate(solver.handle, &counter, stop_after);
  const int code = ipamir_solve(solver.handle);
  ASSERT_TRUE(code == 0 || code == 10) << code;
  EXPECT_EQ(counter.calls, 5);
  ipamir_set_terminate(solver.handle, nullptr, nullptr);
  EXPECT_EQ(counter.calls, 5);
  if (code == 0) return;
  // Stopped at once, a solve still gives the model an earlier one found, no worse.
  const std::uint64_t cost = ipamir_val_obj(solver.handle);
  EXPECT_GE(cost, 1u);
  StopAfter at_once;
  ipamir_set_terminate(solver.handle, &at_once, stop_after);
  EXPECT_EQ(ipamir_solve(solver.handle), 10);
  EXPECT_LE(ipamir_val_obj(solver.handle), cost);
  EXPECT_EQ(at_once.calls, 1);
}

// Every model the library's search checks is checked under the callback: on a problem with more clauses
// than the checker reads before its first look for a stop, a stop at once cuts short even the check of
// the model the last solve proved optimal, and the solve claims nothing (a small problem keeps its
// answer: see StopAtOnceKeepsWhatIsKnown).
TEST(Terminate, StopsTheCheckOfALargeProblemsModel) {
  constexpr int kVars = 30000;
  Solver solver;
  for (int var = 1; var < kVars; ++var)
    for (int lit : {-var, var + 1, 0}) ipamir_add_hard(solver.handle, lit);  // x_var implies x_var+1
  ipamir_add_soft_lit(solver.handle, kVars, 1);
  ASSERT_EQ(ipamir_solve(solver.handle), 30);
  ASSERT_EQ(ipamir_val_obj(solver.handle), 0u);
  StopAfter at_once;
  ipamir_set_terminate(solver.handle, &at_once, stop_after);
  EXPECT_EQ(ipamir_solve(solver.handle), 0);
  EXPECT_EQ(ipamir_val_obj(solver.handle), UINT64_MAX);
  EXPECT_EQ(at_once.calls, 1);
}

// A solver reads the environment once, when it is made: what it set then holds for every solve, whatever
// the environment says later; a value that is not valid is ignored without a word, the rest still read.
TEST(IncrementalEnvironment, ReadWhenTheSolverIsMade) {
  setenv(molvane::kThreadsVariable, "2", 1);
  setenv(molvane::kCoreGuidedOffVariable, "symmetries,no-such-technique", 1);
  molvane::library::IncrementalSolver made_with_both;
  unsetenv(molvane::kThreadsVariable);
  unsetenv(molvane::kCoreGuidedOffVariable);
  molvane::library::IncrementalSolver made_without;
  EXPECT_EQ(made_with_both.options().threads, 2u);
  EXPECT_FALSE(made_with_both.options().core_guided.break_symmetries);
  EXPECT_TRUE(made_with_both.options().core_guided.minimize_cores);
  EXPECT_TRUE(made_without.options() == molvane::EngineOptions{});
  for (int lit : {1, 2, 0}) made_with_both.add_hard(lit);
  made_with_both.add_soft_literal(1, 3);
  made_with_both.add_soft_literal(2, 5);
  ASSERT_EQ(made_with_both.solve(), molvane::library::SolveCode::optimum);
  EXPECT_EQ(made_with_both.objective(), std::optional<Cost>(3));
  EXPECT_EQ(made_with_both.options().threads, 2u);
}

// A solve after clauses that the last optimal model satisfies has its answer at once: that model, whose
// cost meets the bound the earlier solve proved. A clause that cuts the model off needs a search again,
// and more assumptions than an earlier solve had keep its bound.
TEST(IncrementalReuse, ProofsCarryOverWhereTheyHold) {
  molvane::library::IncrementalSolver solver;
  // Weighted independent set on a cycle of 7: hard "not both" per edge; a chosen vertex costs nothing, a
  // vertex left out costs its weight.
  const std::uint64_t weight[] = {0, 3, 1, 4, 1, 5, 9, 2};
  for (int v = 1; v <= 7; ++v) {
    for (int lit : {-v, -(v % 7 + 1), 0}) solver.add_hard(lit);
    solver.add_soft_literal(-v, weight[v]);
  }
  ASSERT_EQ(solver.solve(), molvane::library::SolveCode::optimum);
  const std::optional<Cost> optimum = solver.objective();
  EXPECT_TRUE(solver.last_reuse().searched);

  int chosen = 0;
  for (int v = 1; v <= 7 && chosen == 0; ++v)
    if (solver.value(v) > 0) chosen = v;
  ASSERT_NE(chosen, 0);
  solver.add_hard(chosen);  // true in the model
  solver.add_hard(0);
  ASSERT_EQ(solver.solve(), molvane::library::SolveCode::optimum);
  EXPECT_EQ(solver.objective(), optimum);
  EXPECT_TRUE(solver.last_reuse().model);
  EXPECT_TRUE(solver.last_reuse().lower_bound);
  EXPECT_FALSE(solver.last_reuse().searched);

  solver.add_hard(-chosen);  // cuts every model off
  solver.add_hard(0);
  EXPECT_EQ(solver.solve(), molvane::library::SolveCode::no_model);
}

}  // namespace
