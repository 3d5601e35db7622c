#include "greedy_start/clause_formula.h"

#include <gtest/gtest.h>

#include <memory>

#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "test_support/random_instances.h"

namespace greedy {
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
    const Formula f = formula_of(test_support::random_clauses_text(7, vars, 3000, max_len, 3, 100));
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

// Enough clauses for several stop checks during compaction, with empty ones at the start, at a check and
// at the end.
std::string many_clauses_with_empty_ones() {
  std::string text = "4 0\n";
  const std::string clauses = test_support::random_clauses_text(5, 500, 40'000, 3, 4, 9);
  std::size_t line = 1;
  for (std::size_t at = 0; at < clauses.size(); ++line) {
    const std::size_t end = clauses.find('\n', at) + 1;
    text += clauses.substr(at, end - at);
    if (line == (1 << 14) - 1 || line == 20'000) text += line % 2 == 0 ? "h 0\n" : "7 0\n";
    at = end;
  }
  return text + "2 0\n";
}

// When no stop comes, the instance is whole again after the loan: clauses in their order and form, the
// empty ones in their places with their weights. Whatever stop check a stop request comes at, and after a
// forfeit, it is left without clauses, consistently.
TEST(ClauseLoan, GivesTheInstanceBackWholeUnlessStopped) {
  for (const std::string& text :
       {std::string("3 0\nh 1 -2 0\nh 0\n5 -1 0\n2 0\n"), many_clauses_with_empty_ones()}) {
    const maxsat::Instance original = maxsat::parse_instance(text, "test");
    bool completed = false;
    for (int stop_at = 1; !completed; ++stop_at) {
      SCOPED_TRACE(::testing::Message() << original.num_clauses() << " clauses, stop at check " << stop_at);
      maxsat::Instance instance = original;
      int checks = 0;
      std::unique_ptr<Formula> left;
      {
        ClauseLoan loan(instance);
        try {
          loan.take([&] { return ++checks == stop_at; });
          const Formula& f = loan.formula();
          EXPECT_EQ(f.num_clauses() + f.empty_clauses.size(), original.num_clauses());
          EXPECT_TRUE(instance.literals.empty());
          completed = true;
        } catch (const SetUpStopped&) {
          left = loan.forfeit();
        }
      }
      if (!completed) {
        ASSERT_EQ(instance.num_clauses(), 0u);
        ASSERT_TRUE(instance.literals.empty());
        ASSERT_EQ(instance.clause_begin, std::vector<std::size_t>{0});
        ASSERT_NE(left, nullptr);  // what was taken, for the caller to free
        continue;
      }
      ASSERT_EQ(instance.literals, original.literals);
      ASSERT_EQ(instance.clause_begin, original.clause_begin);
      ASSERT_EQ(instance.weights, original.weights);
    }
    maxsat::Instance forfeited = original;
    std::unique_ptr<Formula> taken;
    {
      ClauseLoan loan(forfeited);
      loan.take({});
      taken = loan.forfeit();
    }
    EXPECT_EQ(forfeited.num_clauses(), 0u);
    EXPECT_EQ(forfeited.num_vars, original.num_vars);
    EXPECT_EQ(taken->num_clauses() + taken->empty_clauses.size(), original.num_clauses());
  }
}

}  // namespace
}  // namespace greedy
