#include "formula.h"

#include <gtest/gtest.h>

#include "maxsat_core/reader.h"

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

struct LowerBoundCase {
  const char* text;
  maxsat::Cost constant_cost;
  maxsat::Cost lower_bound;
  bool has_empty_hard;
};

void PrintTo(const LowerBoundCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text));
}

class FormulaLowerBound : public ::testing::TestWithParam<LowerBoundCase> {};

TEST_P(FormulaLowerBound, CountsEmptyAndOpposedUnitSoftClauses) {
  const LowerBoundCase& c = GetParam();
  const Formula f = formula_of(c.text);
  EXPECT_EQ(f.constant_cost, c.constant_cost);
  EXPECT_EQ(f.lower_bound, c.lower_bound);
  EXPECT_EQ(f.has_empty_hard, c.has_empty_hard);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormulaLowerBound,
                         ::testing::Values(LowerBoundCase{"1 1 2 0\n", 0, 0, false},
                                           LowerBoundCase{"5 0\n7 0\n1 1 0\n", 12, 12, false},
                                           LowerBoundCase{"3 1 0\n5 -1 0\n2 -1 0\n4 2 0\n", 0, 3, false},
                                           LowerBoundCase{"h 1 0\n3 -1 0\n1 1 0\n", 0, 3, false},
                                           LowerBoundCase{"h 0\n2 1 0\n", 0, 0, true},
                                           // Weights near 2^63 add up past 64 bits without wrapping.
                                           LowerBoundCase{"9223372036854775807 0\n9223372036854775807 0\n",
                                                          2 * maxsat::Cost{INT64_MAX},
                                                          2 * maxsat::Cost{INT64_MAX}, false}));

}  // namespace
}  // namespace truvik
