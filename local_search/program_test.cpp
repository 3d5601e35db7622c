// The program as the front-end runs it: its output lines, the models it prints (checked here with the
// core's answer reader and checker, whatever the program claims), signals, budget and errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "maxsat_core/standard_output.h"
#include "test_support/child_process.h"
#include "test_support/random_instances.h"
#include "test_support/scratch_folder.h"
#include "test_support/v_line.h"

namespace truvik {
namespace {

using test_support::ChildProcess;

// Each test's files live in a scratch folder of its own; the name shows in the program's messages.
constexpr const char* kScratchPrefix = "truvik_ls_test";

test_support::ChildResult run_program(const std::vector<std::string>& argv, double timeout_seconds) {
  return test_support::run_child(argv, {}, timeout_seconds);
}

const std::string kProgram = TRUVIK2014_PROGRAM;

std::vector<std::string> lines_starting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// The answer must be a well-formed SATISFIABLE answer whose model satisfies the hard clauses and whose
// last `o` line is the model's true cost.
void expect_valid_answer(const maxsat::Instance& instance, const std::string& out) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.size() >= 1 && std::string("cosv").find(line[0]) != std::string::npos) << line;
  }
  EXPECT_EQ(lines_starting(out, "s "), std::vector<std::string>{"s SATISFIABLE"});
  const std::vector<std::string> models = lines_starting(out, "v ");
  ASSERT_EQ(models.size(), 1u);
  const auto by_file_index = test_support::parse_v_line(models[0], instance.model_width());
  ASSERT_TRUE(by_file_index.has_value());
  const maxsat::Evaluation check =
      maxsat::evaluate(instance, maxsat::from_original_numbering(instance, *by_file_index));
  EXPECT_TRUE(check.hard_satisfied);
  const auto costs = lines_starting(out, "o ");
  ASSERT_FALSE(costs.empty());
  EXPECT_EQ(costs.back(), "o " + maxsat::to_decimal(check.cost));
}

struct AnswerCase {
  const char* name;
  const char* text;
  const char* optimum;  // nullptr: no hard-feasible assignment
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ProgramAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProgramAnswer, PrintsACheckedModelOrNone) {
  const AnswerCase& c = GetParam();
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", c.text);
  const auto result = run_program({kProgram, instance_path, "1", "60"}, 120);
  EXPECT_TRUE(result.err.empty()) << result.err;
  if (c.optimum == nullptr) {
    EXPECT_EQ(result.code(), 0);
    EXPECT_EQ(lines_starting(result.out, "s "), std::vector<std::string>{"s UNKNOWN"});
    EXPECT_TRUE(lines_starting(result.out, "v").empty());
    EXPECT_TRUE(lines_starting(result.out, "o").empty());
    return;
  }
  EXPECT_EQ(result.code(), 10);
  expect_valid_answer(maxsat::parse_instance(c.text, c.name), result.out);
  EXPECT_EQ(lines_starting(result.out, "o ").back(), std::string("o ") + c.optimum);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramAnswer,
    ::testing::Values(AnswerCase{"modern", "h -1 -2 -3 0\nh -4 1 0\n5 2 0\n7 3 0\n4 1 0\n6 4 0\n", "5"},
                      AnswerCase{"classic",
                                 "p wcnf 4 6 100\n100 -1 -2 -3 0\n100 -4 1 0\n5 2 0\n7 3 0\n4 1 0\n6 4 0\n",
                                 "5"},
                      AnswerCase{"cnf", "p cnf 2 4\n1 2 0\n-1 2 0\n1 -2 0\n-1 -2 0\n", "1"},
                      AnswerCase{"unused variables", "p wcnf 9 2 10\n10 3 0\n1 -3 0\n", "1"},
                      AnswerCase{"infeasible", "h 1 0\nh -1 2 0\nh -2 0\n3 1 0\n", nullptr},
                      AnswerCase{"empty hard clause", "h 0\n3 1 0\n", nullptr}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Large enough that the search is still improving when it is stopped.
const std::string& large_instance() {
  static const std::string text = test_support::random_clauses_text(11, 50'000, 215'000, 3, 0, 100);
  return text;
}

class ProgramStopSignal : public ::testing::TestWithParam<int> {};

TEST_P(ProgramStopSignal, PrintsItsBestModelAndExits) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", large_instance());
  // Without progress the search could end by itself before the signal comes.
  ChildProcess child({kProgram, "--until-budget", instance_path, "1", "1000"});
  ASSERT_TRUE(child.wait_for_line("o ", 120)) << child.err();
  child.send(GetParam());
  const auto result = child.finish(30);
  ASSERT_FALSE(result.timed_out) << "still running 30 s after the signal";
  EXPECT_EQ(result.code(), 10) << child.err();
  EXPECT_EQ(lines_starting(child.out(), "c stop: interrupted").size(), 1u) << child.out().substr(0, 2000);
  // An improvement was printed: the search was under way when the signal came.
  EXPECT_EQ(lines_starting(child.out(), "c stop request while searching").size(), 1u)
      << child.out().substr(0, 2000);
  expect_valid_answer(maxsat::parse_instance(large_instance(), "large"), child.out());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStopSignal, ::testing::Values(SIGTERM, SIGINT));

TEST(Program, HonoursTheTimeBudget) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", large_instance());
  const auto started = std::chrono::steady_clock::now();
  const auto result = run_program({kProgram, "--until-budget", instance_path, "1", "1"}, 120);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(lines_starting(result.out, "c stop: time budget spent").size(), 1u) << result.out;
  // Generous: only a search that ignores its budget takes this long.
  EXPECT_LT(elapsed, 60);
  // On a machine busy enough to spend the second before the instance is read, the budget ends the run
  // without a model; otherwise (every clause is soft) with one.
  if (lines_starting(result.out, "s ") == std::vector<std::string>{"s UNKNOWN"}) {
    EXPECT_EQ(result.code(), 0) << result.err;
    EXPECT_EQ(lines_starting(result.out, "c stop: time budget spent while ").size(), 1u) << result.out;
    return;
  }
  EXPECT_EQ(result.code(), 10) << result.err;
  expect_valid_answer(maxsat::parse_instance(large_instance(), "large"), result.out);
}

// The budget counts from the start, reading included: an instance that never comes (a FIFO nobody writes
// to) ends the run when the budget does, without a model.
TEST(Program, TheBudgetCoversReading) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string fifo = folder.fifo("fifo");
  const auto started = std::chrono::steady_clock::now();
  const auto result = run_program({kProgram, fifo, "1", "1"}, 30);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(result.code(), 0) << result.err;
  EXPECT_EQ(lines_starting(result.out, "c stop: time budget spent while reading the instance").size(), 1u)
      << result.out;
  EXPECT_EQ(lines_starting(result.out, "s "), std::vector<std::string>{"s UNKNOWN"});
  EXPECT_LT(elapsed, 10);
}

// Two million soft unit clauses, one per variable, and a hard clause against each pair of them: reading
// and the greedy start take a while, and the start is not optimal, so the search goes on after them.
const std::string& many_soft_units() {
  static const std::string text = [] {
    std::string units;
    const auto literal = [](int var, bool negated) {
      std::string text = (var % 3 == 0) != negated ? "-" : "";
      return text += std::to_string(var);
    };
    for (int var = 1; var <= 2'000'000; ++var) {
      units += std::to_string(1 + var % 7) + " " + literal(var, false) + " 0\n";
      if (var % 2 == 0) units += "h " + literal(var - 1, true) + " " + literal(var, true) + " 0\n";
    }
    return units;
  }();
  return text;
}

// A stop request is answered at any point of the set-up (reading, building the formula, the start
// assignment) and of the search; a budget that runs out during the set-up gives the start assignment,
// finished at random, checked.
TEST(Program, StopAndBudgetAreAnsweredDuringSetUp) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", many_soft_units());
  const maxsat::Instance instance = maxsat::parse_instance(many_soft_units(), "units");
  for (const int after_ms : {100, 500, 1000, 2000}) {
    ChildProcess child({kProgram, "--until-budget", instance_path, "1", "1000"});
    ASSERT_TRUE(child.wait_until_catching(SIGTERM, 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
    child.send(SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    const auto result = child.finish(60);
    const double latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    std::printf("[ stop    ] SIGTERM %d ms after the start answered in %.2f s\n", after_ms, latency);
    ASSERT_FALSE(result.timed_out);
    EXPECT_LE(latency, 5.0) << after_ms << " ms";
    EXPECT_EQ(lines_starting(child.out(), "c stop: interrupted").size(), 1u) << child.out().substr(0, 500);
    if (result.code() == 10)
      expect_valid_answer(instance, child.out());
    else
      EXPECT_EQ(result.code(), 0);
  }
  // The budget runs out in the set-up: in the start assignment (its random completion is printed, checked)
  // or, on a busy machine, already while reading or building (then no model).
  const auto started = std::chrono::steady_clock::now();
  const auto result = run_program({kProgram, "--until-budget", instance_path, "1", "1"}, 60);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[ budget  ] 1 s budget: ended after %.2f s\n", elapsed);
  EXPECT_LE(elapsed, 6.0);
  EXPECT_EQ(lines_starting(result.out, "c stop: time budget spent").size(), 1u) << result.out.substr(0, 500);
  if (result.code() == 10) {
    expect_valid_answer(instance, result.out);
  } else {
    EXPECT_EQ(result.code(), 0);
    EXPECT_EQ(lines_starting(result.out, "s "), std::vector<std::string>{"s UNKNOWN"});
  }
}

TEST(Program, SameSeedSameAnswer) {
  // Cost 0 is out of reach, so both runs end by the stagnation rule, never by the clock.
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path =
      folder.file("instance.wcnf", test_support::random_clauses_text(12, 30, 300, 3, 5, 9));
  const auto first = run_program({kProgram, instance_path, "7", "1000"}, 300);
  const auto second = run_program({kProgram, instance_path, "7", "1000"}, 300);
  ASSERT_EQ(lines_starting(first.out, "c stop: no progress").size(), 1u) << first.out;
  for (const char* prefix : {"o ", "s ", "v "}) {
    EXPECT_EQ(lines_starting(first.out, prefix), lines_starting(second.out, prefix)) << prefix;
  }
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for a file holding `content`
  const char* content;
  const char* expected_in_message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ProgramError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ProgramError, ExplainsOnStandardErrorAndPrintsNoAnswer) {
  const ErrorCase& c = GetParam();
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", c.content);
  std::vector<std::string> argv = {kProgram};
  for (const std::string& arg : c.args) argv.push_back(arg == "@" ? instance_path : arg);
  const auto result = run_program(argv, 60);
  EXPECT_NE(result.code(), 0);
  EXPECT_NE(result.code(), -1) << "hung";
  EXPECT_NE(result.err.find(c.expected_in_message), std::string::npos) << result.err;
  EXPECT_TRUE(lines_starting(result.out, "o").empty());
  EXPECT_TRUE(lines_starting(result.out, "v").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramError,
    ::testing::Values(
        ErrorCase{"no_arguments", {}, "", "usage"},
        ErrorCase{"unknown_option", {"--seed", "@", "1", "10"}, "1 1 0\n", "unknown option '--seed'"},
        ErrorCase{"bad_seed", {"@", "x", "10"}, "1 1 0\n", "SEED"},
        ErrorCase{"bad_seconds", {"@", "1", "-1"}, "1 1 0\n", "SECONDS"},
        ErrorCase{"missing_file", {"/nonexistent/dir/f.wcnf", "1", "10"}, "", "/nonexistent/dir/f.wcnf"},
        ErrorCase{"malformed", {"@", "1", "10"}, "h 1 2 0\n5 1 x 0\n", ":2"},
        ErrorCase{"unterminated_clause", {"@", "1", "10"}, "p wcnf 2 1 9\n9 1 2\n", "truvik_ls_test"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help and --version answer on standard output with exit 0 and read no instance.
TEST(ProgramInformation, HelpAndVersionExitZero) {
  const auto help = run_program({kProgram, "--help"}, 60);
  EXPECT_EQ(help.code(), 0);
  EXPECT_TRUE(help.out.starts_with("Usage: TRUVIK2014 ")) << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  const auto version = run_program({kProgram, "--version"}, 60);
  EXPECT_EQ(version.code(), 0);
  EXPECT_TRUE(version.out.starts_with("TRUVIK2014 ")) << version.out;
  EXPECT_TRUE(version.err.empty()) << version.err;
}

// MAXSAT_PHASE_TRACE, set to anything (even empty), puts the start of each phase on standard error;
// unset, nothing is traced.
TEST(ProgramInformation, PhaseTraceGoesToStandardError) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("traced.wcnf", "h -1 -2 0\n3 1 0\n4 2 0\n");
  for (const char* value : {static_cast<const char*>(nullptr), "", "1"}) {
    SCOPED_TRACE(value ? value : "unset");
    test_support::ChildOptions options;
    if (value) options.environment = {std::string("MAXSAT_PHASE_TRACE=") + value};
    const auto run = test_support::run_child({kProgram, instance_path, "1", "10"}, options, 60);
    EXPECT_EQ(run.code(), 10);
    EXPECT_EQ(run.err.find("c phase reading the instance at ") != std::string::npos, value != nullptr)
        << run.err;
    EXPECT_EQ(run.out.find("c phase"), std::string::npos) << run.out;
  }
}

// A lost answer is an error: with standard output full, closed or a pipe nobody reads, the program says so
// on standard error and exits 74 instead of 10; a long budget does not keep it searching for no one.
TEST(ProgramWriteErrors, ALostAnswerIsReported) {
  const test_support::ScratchFolder folder(kScratchPrefix);
  const std::string instance_path = folder.file("instance.wcnf", "h -1 -2 0\n3 1 0\n4 2 0\n");
  for (const test_support::LostOutput& lost : test_support::lost_outputs()) {
    SCOPED_TRACE(lost.what);
    const auto result =
        test_support::run_child({kProgram, "--until-budget", instance_path, "1", "600"}, lost.options, 60);
    EXPECT_EQ(result.code(), maxsat::kWriteErrorExit) << result.err;
    EXPECT_NE(result.err.find("TRUVIK2014: error: cannot write the answer to standard output: "),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace truvik
