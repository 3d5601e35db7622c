// The claim the program makes from how the engine ended and what the bounds say.
#include "exact_solver/shared_state/answer_status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace molvane {
namespace {

// Runs a table of endings through answer_status, each with its own incumbent, bounds and failure
// text. In the second row the engine claims an optimum with a lower bound of 3 under a model of
// cost 4: the bounds do not meet, so the answer is unknown with a problem set.
TEST(AnswerStatus, ClaimsOnlyWhatTheBoundsAndTheModelProve) {
  // One soft unit clause of weight 4: x1 false costs 4.
  maxsat::Instance instance;
  instance.add_clause(std::vector<int>{1}, 4);
  // Variables count from 1, so entry 0 stands for none and entry 1 makes x1 false.
  const maxsat::Assignment costs_four = {0, 0};
  const struct {
    const char* what;
    EngineResult result;
    bool with_model;  // the incumbent: a model of cost 4
    Cost lower_bound;
    const char* failure;
    maxsat::Status status;
    // Whether a reason must be given; its wording is not compared.
    bool problem;
  } cases[] = {
      {"optimum proved", EngineResult::optimum_proved, true, 4, "", maxsat::Status::optimum, false},
      {"optimum claimed below the model", EngineResult::optimum_proved, true, 3, "", maxsat::Status::unknown,
       true},
      {"stopped as the bounds met", EngineResult::interrupted, true, 4, "", maxsat::Status::optimum, false},
      {"gave up as the bounds met", EngineResult::gave_up, true, 4, "", maxsat::Status::optimum, false},
      {"stopped with a gap", EngineResult::interrupted, true, 2, "", maxsat::Status::satisfiable, false},
      {"stopped without a model", EngineResult::interrupted, false, 2, "", maxsat::Status::unknown, false},
      {"unsatisfiable", EngineResult::hard_unsatisfiable, false, 0, "", maxsat::Status::unsatisfiable, false},
      {"unsatisfiable with a model", EngineResult::hard_unsatisfiable, true, 0, "", maxsat::Status::unknown,
       true},
      {"internal failure", EngineResult::gave_up, true, 4, "leaf disagrees", maxsat::Status::unknown, true},
  };
  const std::atomic<bool> never_stop{false};
  for (const auto& c : cases) {
    // Built anew for each row, since a model or a raised bound left from one row would change the
    // next.
    Incumbent incumbent(instance);
    if (c.with_model) incumbent.offer(costs_four);
    SearchContext context(instance, incumbent, never_stop);
    // Requires that no checked model costs less than the bound: the rows keep to this, with no
    // bound above 4, the model's cost.
    context.bounds.raise_lower_bound(c.lower_bound);
    context.failure = c.failure;
    std::string problem;
    EXPECT_EQ(answer_status(c.result, context, problem), c.status) << c.what;
    // The text is printed on a mismatch, which shows the unexpected reason; the remaining rows
    // still run.
    EXPECT_EQ(!problem.empty(), c.problem) << c.what << ": " << problem;
  }
}

}  // namespace
}  // namespace molvane
