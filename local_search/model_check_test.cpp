#include "local_search/model_check.h"

#include <gtest/gtest.h>

#include "greedy_start/rng.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "test_support/random_instances.h"

namespace truvik {
namespace {

Formula formula_of(const std::string& text) {
  return greedy::build_formula(maxsat::parse_instance(text, "test"));
}

// The check of the final model must agree with the shared checker on the instance the formula came from,
// whatever was merged, dropped or set aside on the way.
TEST(ModelCheck, AgreesWithTheInstanceChecker) {
  const std::string oddities = "h 1 1 -2 0\n3 2 -2 0\n4 0\n5 -3 -3 1 0\n";
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const maxsat::Instance instance = maxsat::parse_instance(
        oddities + test_support::random_clauses_text(seed, 8, 30, 4, 3, seed % 2 == 0 ? 1 : INT64_MAX),
        "random");
    const Formula f = greedy::build_formula(instance);
    greedy::Rng rng(seed);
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
