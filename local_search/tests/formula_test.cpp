#include "formula.h"

#include <gtest/gtest.h>

#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "model_check.h"
#include "random_instances.h"

namespace truvik {
namespace {

Formula formula_of(const std::string& text) { return build_formula(maxsat::parse_instance(text, "test")); }

TEST(Formula, MergesDuplicateLiteralsAndDropsTautologies) {
  const Formula f = formula_of("h 1 1 -2 0\n3 2 -2 0\n4 -3 -3 0\nh 1 -1 2 0\n");
  ASSERT_EQ(f.num_clauses(), 2u);
  EXPECT_EQ(std::vector<Lit>(f.clause(0).begin(), f.clause(0).end()), (std::vector<Lit>{2, 5}));
  EXPECT_TRUE(f.is_hard(0));
  EXPECT_EQ(std::vector<Lit>(f.clause(1).begin(), f.clause(1).end()), (std::vector<Lit>{7}));
  EXPECT_EQ(f.weights[1], 4u);
  EXPECT_EQ(f.num_soft, 1u);
  // Occurrences point back at the clauses with the right polarity.
  ASSERT_EQ(f.occurrences(1).size(), 1u);
  EXPECT_EQ(f.occurrences(1)[0], 2u * 0 + 1);
  ASSERT_EQ(f.occurrences(3).size(), 1u);
  EXPECT_EQ(f.occurrences(3)[0], 2u * 1 + 0);
}

// Each variable's occurrences name exactly the clauses it is in, in clause order and with its sign: on
// short clauses, and on long ones over variables spread across several buckets (their build needs more
// scratch memory than the instance's clause offsets leave).
TEST(Formula, OccurrencesListEveryClauseOfEachVariable) {
  for (const auto& [vars, max_len] : {std::pair{30, 3}, std::pair{10000, 40}}) {
    const Formula f = formula_of(testing::random_instance(7, vars, 3000, max_len, 3, 100));
    std::vector<std::vector<Occurrence>> expected(f.num_vars + 1);
    for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
      for (Lit lit : f.clause(c)) expected[var_of(lit)].push_back(2 * c + (is_negated(lit) ? 0 : 1));
    }
    for (std::uint32_t v = 1; v <= f.num_vars; ++v) {
      const auto occurrences = f.occurrences(v);
      ASSERT_EQ(std::vector<Occurrence>(occurrences.begin(), occurrences.end()), expected[v])
          << vars << " variables, variable " << v;
    }
  }
}

struct LowerBoundCase {
  const char* text;
  maxsat::Cost constant_cost;
  maxsat::Cost lower_bound;
  bool has_empty_hard;
};

void PrintTo(const LowerBoundCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text));
}

constexpr const char* kHeavyUnits =
    "9223372036854775807 1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n"
    "9223372036854775807 -1 0\n9223372036854775807 -1 0\n";
constexpr const char* kHeavyUnitsForcedFalse =
    "h -1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n";

class FormulaLowerBound : public ::testing::TestWithParam<LowerBoundCase> {};

TEST_P(FormulaLowerBound, CountsEmptyAndOpposedUnitSoftClauses) {
  const LowerBoundCase& c = GetParam();
  const Formula f = formula_of(c.text);
  EXPECT_EQ(f.constant_cost, c.constant_cost);
  EXPECT_EQ(f.lower_bound, c.lower_bound);
  EXPECT_EQ(f.has_empty_hard, c.has_empty_hard);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaLowerBound,
    ::testing::Values(LowerBoundCase{"1 1 2 0\n", 0, 0, false},
                      LowerBoundCase{"5 0\n7 0\n1 1 0\n", 12, 12, false},
                      LowerBoundCase{"3 1 0\n5 -1 0\n2 -1 0\n4 2 0\n", 0, 3, false},
                      LowerBoundCase{"h 1 0\n3 -1 0\n1 1 0\n", 0, 3, false},
                      LowerBoundCase{"h 0\n2 1 0\n", 0, 0, true},
                      // Weights near 2^63 add up past 64 bits without wrapping.
                      LowerBoundCase{"9223372036854775807 0\n9223372036854775807 0\n",
                                     2 * maxsat::Cost{INT64_MAX}, 2 * maxsat::Cost{INT64_MAX}, false},
                      // Unit weights of one literal summing past 64 bits.
                      LowerBoundCase{kHeavyUnits, 0, 2 * maxsat::Cost{INT64_MAX}, false},
                      LowerBoundCase{kHeavyUnitsForcedFalse, 0, 3 * maxsat::Cost{INT64_MAX}, false}));

TEST(Formula, TakingTheClausesLeavesWhatAnAnswerNeeds) {
  maxsat::Instance instance = maxsat::parse_instance("h 5 -9 0\n3 9 0\n", "test");
  const Formula f = take_formula(instance);
  EXPECT_EQ(f.num_clauses(), 2u);
  EXPECT_EQ(instance.num_clauses(), 0u);
  EXPECT_TRUE(instance.literals.empty());
  EXPECT_EQ(instance.num_vars, 2);
  EXPECT_EQ(instance.original_variable(2), 9);
  EXPECT_EQ(instance.model_width(), 9);
}

// The check of the final model must agree with the shared checker on the instance the formula came from,
// whatever was merged, dropped or set aside on the way.
TEST(ModelCheck, AgreesWithTheInstanceChecker) {
  const std::string oddities = "h 1 1 -2 0\n3 2 -2 0\n4 0\n5 -3 -3 1 0\n";
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const maxsat::Instance instance = maxsat::parse_instance(
        oddities + testing::random_instance(seed, 8, 30, 4, 3, seed % 2 == 0 ? 1 : INT64_MAX), "random");
    const Formula f = build_formula(instance);
    Rng rng(seed);
    for (int round = 0; round < 20; ++round) {
      maxsat::Assignment model(instance.num_vars + 1, 0);
      for (int v = 1; v <= instance.num_vars; ++v) model[v] = rng.coin() ? 1 : 0;
      const maxsat::Evaluation expected = maxsat::evaluate(instance, model);
      const ModelCheck check = check_model(f, model);
      ASSERT_EQ(check.hard_satisfied, expected.hard_satisfied) << "seed " << seed;
      ASSERT_EQ(check.cost, expected.cost) << "seed " << seed;
    }
  }
  const Formula unsatisfiable = formula_of("h 0\n1 1 0\n");
  EXPECT_FALSE(check_model(unsatisfiable, {0, 1}).hard_satisfied);
  EXPECT_FALSE(check_model(formula_of("h 1 0\n"), {0}).hard_satisfied);  // a model too short for the formula
}

}  // namespace
}  // namespace truvik
