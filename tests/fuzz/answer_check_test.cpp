// The campaign is only as good as its judge: the enumeration oracle and the answer check, against
// hand-made answers, right and wrong.
#include "tests/fuzz/answer_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/fuzz/generator.h"
#include "tests/fuzz/oracle.h"
#include "tests/fuzz/outside_families.h"
#include "tests/fuzz/process_group.h"

namespace fuzz {
namespace {

// h -1 -2 0 / 5 1 0 / 3 2 0: optimum 3 (variable 1 true, 2 false).
Instance two_tasks(Header header) {
  // The other assignments give the numbers used by the cases below: 1 false and 2 true costs 5,
  // both false costs 5 + 3 = 8, and both true breaks the hard clause.
  Instance instance;
  instance.header = header;
  instance.declared_vars = 2;
  instance.top = 100;
  instance.clauses = {{{-1, -2}, true, 0, ""}, {{1}, false, 5, ""}, {{2}, false, 3, ""}};
  return instance;
}

TEST(Oracle, FindsOptimumInfeasibilityAndSumsBeyond64Bits) {
  EXPECT_EQ(solve_by_enumeration(two_tasks(Header::modern))->optimum, 3);

  Instance contradiction = two_tasks(Header::modern);
  // Clause {2} forces variable 2 true and {-2, 1} then forces 1 true, which breaks {-1, -2}. The
  // soft empty clause and the tautology {1, -1} play no part in that: they check that such clauses
  // do not disturb the enumeration.
  contradiction.clauses.push_back({{2}, true, 0, ""});
  contradiction.clauses.push_back({{}, false, 7, ""});
  contradiction.clauses.push_back({{1, -1}, true, 0, ""});
  contradiction.clauses.push_back({{-2, 1}, true, 0, ""});
  EXPECT_FALSE(solve_by_enumeration(contradiction)->hard_satisfiable);

  Instance heavy;
  // An empty soft clause is violated by every assignment, so each of the three adds its full
  // weight. `Cost{3}` in the check below makes the expected product a Cost as well.
  for (int i = 0; i < 3; ++i) heavy.clauses.push_back({{}, false, kMaxSoftWeight, ""});
  heavy.clauses.push_back({{4, -4}, false, kMaxSoftWeight, ""});  // a tautology costs nothing
  EXPECT_EQ(solve_by_enumeration(heavy)->optimum, Cost{3} * kMaxSoftWeight);
}

// The rows below fill the fields by position, so a new field belongs at the end, with a default,
// to leave them valid.
struct JudgeCase {
  const char* name;
  Header header;
  const char* out;
  int exit_code;
  const char* expected_kind;  // "" = passes
  bool interrupted = false;   // asked to stop at the budget before it answered
  Program program = Program::molvane;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, ClassifiesTheAnswer) {
  const JudgeCase& c = GetParam();
  const Instance instance = two_tasks(c.header);
  // No process is started: the fields that judge_run reads are set by hand, as if the program had
  // ended by itself.
  ChildResult run;
  run.started = run.exited = true;
  run.exit_code = c.exit_code;
  run.out = c.out;
  const Verdict verdict =
      judge_run(instance, *solve_by_enumeration(instance), run, c.program, 1024, c.interrupted);
  // Only the kind is compared; the detail is printed on a mismatch to show which test fired.
  EXPECT_EQ(verdict.kind, c.expected_kind) << verdict.detail;
}

// Each wrong answer should differ from a right one in a single respect, so that the expected kind
// shows which test caught it. In cost_not_optimal the model 01 really costs the claimed 5, so only
// the comparison with the optimum 3 can fail; in model_costs_other the model -1 -2 costs 8 against
// a claimed 3, which is a bad model although 3 is the optimum. The names become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, Judge,
    ::testing::Values(
        JudgeCase{"modern_optimum", Header::modern, "c x\no 5\no 3\ns OPTIMUM FOUND\nv 10\n", 30, ""},
        JudgeCase{"classic_optimum", Header::wcnf_top, "o 3\ns OPTIMUM FOUND\nv 1 -2\n", 30, ""},
        JudgeCase{"cost_not_optimal", Header::modern, "o 5\ns OPTIMUM FOUND\nv 01\n", 30, "wrong-cost"},
        JudgeCase{"cost_below_optimum", Header::modern, "o 0\ns OPTIMUM FOUND\nv 10\n", 30, "wrong-cost"},
        JudgeCase{"model_breaks_hard", Header::modern, "o 3\ns OPTIMUM FOUND\nv 11\n", 30, "bad-model"},
        JudgeCase{"model_costs_other", Header::wcnf_top, "o 3\ns OPTIMUM FOUND\nv -1 -2\n", 30, "bad-model"},
        JudgeCase{"variable_missing", Header::wcnf_top, "o 3\ns OPTIMUM FOUND\nv 1\n", 30, "bad-model"},
        JudgeCase{"string_too_short", Header::modern, "o 3\ns OPTIMUM FOUND\nv 1\n", 30, "bad-model"},
        JudgeCase{"two_status_lines", Header::modern, "s UNKNOWN\no 3\ns OPTIMUM FOUND\nv 10\n", 30,
                  "status-lines"},
        JudgeCase{"no_status_line", Header::modern, "o 3\n", 30, "status-lines"},
        JudgeCase{"exit_code_off", Header::modern, "o 3\ns OPTIMUM FOUND\nv 10\n", 0, "exit-code"},
        JudgeCase{"unsat_claimed", Header::modern, "s UNSATISFIABLE\n", 20, "wrong-unsat"},
        JudgeCase{"gave_up", Header::modern, "s UNKNOWN\n", 0, "no-proof"},
        JudgeCase{"gave_up_for_memory", Header::modern, "c stopped: std::bad_alloc\ns UNKNOWN\n", 0,
                  "memory"},
        // Stopped at the budget: a checked model without proof passes, nothing below the optimum does.
        JudgeCase{"stopped_model", Header::modern, "o 5\ns SATISFIABLE\nv 01\n", 10, "", true},
        JudgeCase{"unstopped_model", Header::modern, "o 5\ns SATISFIABLE\nv 01\n", 10, "no-proof"},
        JudgeCase{"stopped_model_breaks_hard", Header::modern, "o 8\ns SATISFIABLE\nv 11\n", 10, "bad-model",
                  true},
        JudgeCase{"stopped_below_optimum", Header::modern, "o 0\ns SATISFIABLE\nv 10\n", 10, "wrong-cost",
                  true},
        JudgeCase{"stopped_wrong_unsat", Header::modern, "s UNSATISFIABLE\n", 20, "wrong-unsat", true},
        JudgeCase{"pipeline_stopped_first_stage", Header::modern, "o 5\n", 0, "", true, Program::pipeline},
        JudgeCase{"pipeline_stopped_below_optimum", Header::modern, "o 2\n", 0, "wrong-cost", true,
                  Program::pipeline},
        JudgeCase{"unstopped_pipeline_silent", Header::modern, "o 5\n", 0, "status-lines", false,
                  Program::pipeline}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Judge, ATimeoutOrASignalFailsWhateverWasPrinted) {
  const Instance instance = two_tasks(Header::modern);
  ChildResult run;
  run.started = true;
  // This text passes as modern_optimum above, so the failures below come from how the run ended
  // and not from what it printed.
  run.out = "o 3\ns OPTIMUM FOUND\nv 10\n";
  run.timed_out = true;
  EXPECT_EQ(judge_run(instance, *solve_by_enumeration(instance), run, Program::molvane, 1024).kind,
            "timeout");
  // Has to be cleared, because the timeout is tested before the signal and would hide it.
  run.timed_out = false;
  run.signal = 11;
  EXPECT_EQ(judge_run(instance, *solve_by_enumeration(instance), run, Program::molvane, 1024).kind, "crash");
}

// The planted families are judged by the optimum they were built with: wherever an instance is small
// enough to enumerate too, the two must agree.
TEST(Planting, AgreesWithEnumerationWhereBothAreKnown) {
  int enumerated = 0;
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    const Instance instance = generate("layered-levels", seed, GeneratorLimits{});
    // Stops the test at once, since without a planted optimum there is nothing to compare.
    ASSERT_TRUE(instance.planted_optimum.has_value());
    EXPECT_EQ(planting_disagrees(instance), std::nullopt) << "seed " << seed;
    enumerated += solve_by_enumeration(instance).has_value();
  }
  // At least one of the 80 seeds must be small enough to enumerate, or the agreement would have
  // been checked against nothing.
  EXPECT_GT(enumerated, 0);
}

TEST(Planting, CommonPartCoresAgreeWithEnumeration) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // A fresh generator for each seed, so a failing seed can be repeated alone.
    Random random(seed);
    const Instance instance = planted_common_part(random, 8, 14);
    EXPECT_EQ(planting_disagrees(instance), std::nullopt) << "seed " << seed;
  }
}

// The budget's stop request waits until the group catches SIGINT: here a program that sets its handler
// after a moment, then ends (perl: a shell may catch SIGINT from its start).
TEST(ProcessGroup, TellsWhenAHandlerIsThereAndWhenTheGroupHasEnded) {
  test_support::ChildOptions options;
  // The child leads a group of its own, so its pid also names the group that interrupt_state is
  // asked about.
  options.own_process_group = true;
  // During the first sleep there is no handler; the second sleep keeps the program alive long
  // enough to be seen with one.
  test_support::ChildProcess child({"/usr/bin/perl", "-e", "sleep 1; $SIG{INT} = sub { exit 3 }; sleep 1"},
                                   options);
  child.release();
  ASSERT_TRUE(child.started());
  // Relies on getting here within the program's first second of sleep.
  EXPECT_EQ(interrupt_state(child.pid()), GroupState::not_yet);
  // The deadline keeps the test from hanging if the handler never shows up; the check after the
  // loop then fails.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (interrupt_state(child.pid()) == GroupState::not_yet && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(interrupt_state(child.pid()), GroupState::catches);
  const ChildResult result = child.finish(30);
  // The handler would exit with 3, so 0 shows that asking for the state sent no SIGINT.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(interrupt_state(child.pid()), GroupState::ended);
}

}  // namespace
}  // namespace fuzz
