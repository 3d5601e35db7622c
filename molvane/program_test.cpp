// molvane as a program: answers and exit codes for a table of instances and run files, random instances in
// both formats against a brute-force optimum, and real SIGTERM/SIGINT during a long search. Every printed
// model is checked here, apart from the solver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "maxsat_core/reader.h"
#include "maxsat_core/standard_output.h"
#include "molvane/command_line.h"
#include "test_support/brute_force.h"
#include "test_support/child_process.h"
#include "test_support/instance_text.h"
#include "test_support/random_instances.h"
#include "test_support/scratch_folder.h"
#include "test_support/v_line.h"

namespace molvane {
namespace {

using namespace std::chrono_literals;

// What a run of molvane gave, with its standard output cut into lines.
struct ProgramRun : test_support::ChildResult {
  std::vector<std::string> lines;
};

// CTest runs the cases of this file as separate processes side by side: each process works in a scratch
// folder of its own, removed when the process ends.
const test_support::ScratchFolder& scratch() {
  static const test_support::ScratchFolder folder("molvane_test");
  return folder;
}

std::string scratch_path(const std::string& name) { return scratch().at(name); }

std::string write_file(const std::string& name, const std::string& text) {
  return scratch().file(name, text);
}

// A signal to send once molvane has printed `after_line` (its summary line: its handlers are in place by
// then; its account of the run file: the hint is taken, the search begins) and has searched a while longer.
struct SignalPlan {
  int signal;
  std::chrono::milliseconds after;
  bool from_start = false;  // count `after` from the start of the program (once it handles the signal)
  const char* after_line = "c molvane: ";
};

// Runs molvane. A program that does not end within `limit` is killed and the test fails.
ProgramRun run_molvane(const std::vector<std::string>& args, std::optional<SignalPlan> plan = std::nullopt,
                       std::chrono::seconds limit = 60s, const test_support::ChildOptions& options = {}) {
  std::vector<std::string> argv{MOLVANE_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::optional<test_support::TimedSignal> timed_signal;
  if (plan)
    timed_signal = {plan->signal, plan->after, plan->from_start ? "" : plan->after_line, plan->from_start};
  ProgramRun run{test_support::run_child(argv, options, static_cast<double>(limit.count()), timed_signal),
                 {}};
  if (run.timed_out) ADD_FAILURE() << "molvane did not end within " << limit.count() << " s";
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  return run;
}

std::vector<std::string> lines_starting(const ProgramRun& run, char kind) {
  std::vector<std::string> found;
  for (const std::string& line : run.lines)
    if (!line.empty() && line[0] == kind) found.push_back(line);
  return found;
}

// The answer is well formed and true of the instance: one `s` line; with a model, a `v` line that satisfies
// every hard clause and an `o` line with the cost recomputed here. Returns the cost of the printed model.
std::optional<maxsat::Cost> expect_sound_answer(const ProgramRun& run, const maxsat::Instance& instance) {
  const std::vector<std::string> status = lines_starting(run, 's');
  EXPECT_EQ(status.size(), 1u) << run.out;
  for (const std::string& line : run.lines)
    EXPECT_TRUE(line.empty() || std::string("cosv").find(line[0]) != std::string::npos) << line;
  const std::vector<std::string> values = lines_starting(run, 'v');
  if (values.empty()) return std::nullopt;
  EXPECT_EQ(values.size(), 1u);
  // The v line speaks the file's numbering: every index up to the model width.
  const std::optional<maxsat::Assignment> model =
      test_support::parse_v_line(values.back(), instance.model_width());
  EXPECT_TRUE(model) << values.back();
  if (!model) return std::nullopt;
  const test_support::Check check =
      test_support::check_model(instance, maxsat::from_original_numbering(instance, *model));
  EXPECT_TRUE(check.hard_satisfied);
  const std::vector<std::string> costs = lines_starting(run, 'o');
  EXPECT_FALSE(costs.empty());
  if (!costs.empty()) {
    EXPECT_EQ(costs.back(), "o " + maxsat::to_decimal(check.cost));
  }
  for (std::size_t i = 1; i < costs.size(); ++i) EXPECT_NE(costs[i], costs[i - 1]) << "twice in a row";
  return check.cost;
}

std::string status_line(const ProgramRun& run) {
  const std::vector<std::string> status = lines_starting(run, 's');
  return status.empty() ? "" : status.back();
}

// A small weighted instance with hard clauses; optimum 5 (x1 false, x2 true, x3 false).
constexpr const char* kWeightedClassic =
    "c weighted partial\n"
    "p wcnf 3 6 100\n"
    "100 -1 -2 0\n"
    "100 2 3 0\n"
    "5 1 0\n"
    "3 -3 0\n"
    "4 2 0\n"
    "6 3 -1 0\n";

constexpr const char* kWeightedModern =
    "h -1 -2 0\n"
    "h 2 3 0\n"
    "5 1 0\n"
    "3 -3 0\n"
    "4 2 0\n"
    "6 3 -1 0\n";

struct AnswerCase {
  const char* name;
  const char* instance;
  std::optional<const char*> run_file;  // contents; nothing: no run file argument
  int exit_code;
  const char* status;
};

void PrintTo(const AnswerCase& answer_case, std::ostream* out) { *out << answer_case.name; }

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, PrintsTheProvenAnswer) {
  const AnswerCase& c = GetParam();
  const std::string instance_path = write_file(std::string(c.name) + ".wcnf", c.instance);
  std::vector<std::string> args{instance_path};
  if (c.run_file) args.push_back(write_file(std::string(c.name) + ".run", *c.run_file));
  const ProgramRun run = run_molvane(args);
  EXPECT_EQ(run.code(), c.exit_code) << run.out << run.err;
  // Tiny instances, whatever indices they name: memory follows the variables that occur.
  EXPECT_LT(run.max_rss_kb, 256 * 1024);
  EXPECT_EQ(status_line(run), c.status) << run.out;
  if (c.exit_code == 1) {
    EXPECT_TRUE(lines_starting(run, 'v').empty());
    EXPECT_NE(run.err.find(instance_path), std::string::npos) << run.err;
    return;
  }
  const maxsat::Instance instance = maxsat::parse_instance(c.instance, "instance");
  const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
  const std::optional<maxsat::Cost> cost = expect_sound_answer(run, instance);
  if (std::string(c.status) == "s OPTIMUM FOUND") {
    ASSERT_TRUE(best && cost);
    EXPECT_TRUE(*cost == best->optimum) << maxsat::to_decimal(*cost);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Molvane, AnswerTest,
    ::testing::Values(
        AnswerCase{"classic", kWeightedClassic, std::nullopt, 30, "s OPTIMUM FOUND"},
        AnswerCase{"modern", kWeightedModern, std::nullopt, 30, "s OPTIMUM FOUND"},
        AnswerCase{"hard_unsat", "h 1 0\nh -1 0\n3 1 0\n", std::nullopt, 20, "s UNSATISFIABLE"},
        AnswerCase{"empty_hard_clause", "p wcnf 1 2 9\n9 0\n1 1 0\n", std::nullopt, 20, "s UNSATISFIABLE"},
        AnswerCase{"empty_soft_clause", "h 1 2 0\n7 0\n2 -1 0\n", std::nullopt, 30, "s OPTIMUM FOUND"},
        // Hard clauses with no model under a soft clause: once a search that ran forever.
        AnswerCase{"tiny_hard_unsat_modern", "h -3 2 0\nh 3 -2 0\nh 3 2 0\nh -3 -2 0\n1 -2 1 0\n",
                   std::nullopt, 20, "s UNSATISFIABLE"},
        AnswerCase{"tiny_hard_unsat_classic",
                   "p wcnf 3 5 10\n10 -3 2 0\n10 3 -2 0\n10 3 2 0\n10 -3 -2 0\n1 -2 1 0\n", std::nullopt, 20,
                   "s UNSATISFIABLE"},
        // Two variables with indices far apart: memory and time follow the two, the answer lists all.
        AnswerCase{"sparse_indices", "h 1 10000000 0\n1 -10000000 0\n1 -1 0\n", std::nullopt, 30,
                   "s OPTIMUM FOUND"},
        AnswerCase{"nothing_soft_left", "h 1 2 0\n3 1 -1 0\n4 0\n", std::nullopt, 30, "s OPTIMUM FOUND"},
        AnswerCase{"no_clauses", "p wcnf 2 0 1\n", std::nullopt, 30, "s OPTIMUM FOUND"},
        AnswerCase{"huge_weights",
                   "9223372036854775807 1 0\n9223372036854775807 -1 0\n9223372036854775807 2 0\n"
                   "9223372036854775807 -2 0\nh 3 0\n9223372036854775806 -3 0\n",
                   std::nullopt, 30, "s OPTIMUM FOUND"},
        // ProgramRun files: a hint only, whatever is in them.
        AnswerCase{"run_optimal", kWeightedModern, "o 5\ns SATISFIABLE\nv 010\n", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_worse", kWeightedModern, "o 11\nv 000\n", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_violates_hard", kWeightedModern, "o 0\nv 110\n", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_lying_cost", kWeightedModern, "o 0\ns OPTIMUM FOUND\nv 101\n", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_literal_list", kWeightedClassic, "v -1 2 -3\n", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_garbled", kWeightedModern, "v 0x1\x01\nv 1 2 3 4 5 6 7 8 9 0\n", 30,
                   "s OPTIMUM FOUND"},
        AnswerCase{"run_truncated", kWeightedModern, "o 5\ns SATISFIABLE\nv 01", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_empty", kWeightedModern, "", 30, "s OPTIMUM FOUND"},
        AnswerCase{"run_for_unsat", "h 1 0\nh -1 0\n", "v 1\n", 20, "s UNSATISFIABLE"},
        // The run file's model solves the part over indices 5 and 9: the search sees only the conflict
        // over 1 and 2, and the answer lists every index.
        AnswerCase{"run_settles_a_part", "1 1 0\n1 2 0\nh -1 -2 0\nh 5 9 0\n1 9 0\n2 -5 0\n", "v 100000001\n",
                   30, "s OPTIMUM FOUND"},
        // Bad input: the reader's message, no model, a distinct exit code.
        AnswerCase{"bad_literal", "p wcnf 2 1 10\n5 1 x 0\n", std::nullopt, 1, "s UNKNOWN"},
        AnswerCase{"bad_weight", "-3 1 0\n", std::nullopt, 1, "s UNKNOWN"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MolvaneCommandLine, RejectsBadUsageAndUnreadableFiles) {
  const std::string instance = write_file("usage.wcnf", kWeightedModern);
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "missing instance file"},
      {{instance, instance, instance}, "too many arguments"},
      {{"--engine=magic", instance}, "unknown engine"},
      {{instance, "--verbose"}, "unknown option '--verbose'"},
      {{"--", "--help"}, "--help"},
      {{scratch_path("does_not_exist.wcnf")}, "does_not_exist.wcnf"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_molvane(c.args);
    EXPECT_EQ(run.code(), 1);
    EXPECT_EQ(status_line(run), "s UNKNOWN");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_TRUE(lines_starting(run, 'v').empty());
  }
}

// --help and --version answer on standard output with exit 0, whatever else the command line holds.
TEST(MolvaneCommandLine, HelpAndVersionExitZero) {
  const ProgramRun help = run_molvane({"--help", scratch_path("not_read.wcnf")});
  EXPECT_EQ(help.code(), 0);
  EXPECT_TRUE(help.out.starts_with("Usage: molvane ")) << help.out;
  for (const char* part : {"--engine=", kThreadsVariable, "Exit status:", "OPTIMUM FOUND"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const ProgramRun version = run_molvane({"--version"});
  EXPECT_EQ(version.code(), 0);
  EXPECT_TRUE(version.out.starts_with("molvane ")) << version.out;
  EXPECT_TRUE(version.err.empty()) << version.err;
}

TEST(MolvaneCommandLine, BadInputNamesFileAndLine) {
  const std::string path = write_file("bad_line.wcnf", "p wcnf 2 2 10\n5 1 0\n5 1 x 0\n");
  const ProgramRun run = run_molvane({path});
  EXPECT_NE(run.err.find(path + ":3"), std::string::npos) << run.err;
}

TEST(MolvaneCommandLine, MissingRunFileIsNoHeadStart) {
  const std::string path = write_file("missing_run.wcnf", kWeightedModern);
  const ProgramRun run = run_molvane({path, scratch_path("no_such_run_file")});
  EXPECT_EQ(run.code(), 30);
  EXPECT_EQ(lines_starting(run, 'o').back(), "o 5");
}

// --engine=clique proves an independent-set problem (here the vertex cover encoding: choosing 2 alone
// covers both conflicts) and says in a `c` line what it searched; anything else it leaves unsolved.
TEST(MolvaneCommandLine, CliqueEngineOnItsShapeOnly) {
  const std::string shaped = write_file("cover.wcnf", "h 1 2 0\nh 2 3 0\n3 -1 0\n4 -2 0\n3 -3 0\n");
  const ProgramRun run = run_molvane({shaped, "--engine=clique"});
  EXPECT_EQ(run.code(), 30);
  EXPECT_EQ(lines_starting(run, 'o').back(), "o 4");
  EXPECT_NE(run.out.find("c clique: vertices 3"), std::string::npos) << run.out;
  const std::string other = write_file("not_cover.wcnf", "h 1 2 3 0\nh -1 -2 0\n3 -1 0\n4 -2 0\n3 -3 0\n");
  const ProgramRun refused = run_molvane({other, "--engine=clique"});
  EXPECT_NE(refused.code(), 30);
  EXPECT_NE(refused.out.find("not an independent-set problem"), std::string::npos) << refused.out;
}

// MOLVANE_THREADS caps branch and bound's threads; a value that is no count is named in a `c` line and
// the default used. Every setting proves the same optimum.
TEST(MolvaneThreads, EnvironmentCapsTheThreads) {
  const std::string path = write_file("threads.wcnf", kWeightedModern);
  for (const char* value : {"1", "3", "zero", "0", "300"}) {
    SCOPED_TRACE(value);
    setenv(kThreadsVariable, value, 1);
    const ProgramRun run = run_molvane({path, "--engine=branch-and-bound"});
    unsetenv(kThreadsVariable);
    EXPECT_EQ(run.code(), 30);
    EXPECT_EQ(lines_starting(run, 'o').back(), "o 5");
    const bool warned = run.out.find("is not a thread count") != std::string::npos;
    EXPECT_EQ(warned, std::string_view(value) == "zero" || std::string_view(value) == "0" ||
                          std::string_view(value) == "300");
  }
}

// MOLVANE_CORE_GUIDED_OFF reaches the engine: with minimisation off, no literal is dropped from a core (the
// statistics line says so), where the search with it drops some. An unknown name is named in a `c` line,
// and the names known still apply; the answer is the optimum whatever is off.
TEST(MolvaneEnvironment, CoreGuidedTechniquesOff) {
  const std::string path = std::string(MOLVANE_TEST_FIXTURES) + "/layered-priorities-42.wcnf";
  const struct {
    const char* value;  // null: unset
    bool minimised;
    bool warned;
  } cases[] = {
      {nullptr, true, false},         {"", true, false},
      {"minimisation", false, false}, {"symmetries,minimisation", false, false},
      {"bogus", true, true},          {" minimisation,bogus", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    test_support::ChildOptions options;
    options.environment = {std::string(kThreadsVariable) + "=1"};  // one search, the same on every run
    if (c.value) options.environment.push_back(std::string(kCoreGuidedOffVariable) + "=" + c.value);
    const ProgramRun run = run_molvane({"--engine=core-guided", path}, std::nullopt, 60s, options);
    EXPECT_EQ(run.code(), 30);
    EXPECT_EQ(lines_starting(run, 'o').back(), "o 13511869171");
    ASSERT_NE(run.out.find("c core-guided: cores "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(" minimized 0 ") == std::string::npos, c.minimised) << run.out;
    EXPECT_EQ(run.out.find("c MOLVANE_CORE_GUIDED_OFF names 'bogus'") != std::string::npos, c.warned)
        << run.out;
  }
}

// MAXSAT_PHASE_TRACE, set to anything (even empty), puts the start of each phase on standard error;
// unset, nothing is traced. Standard output is the same either way.
TEST(MolvaneEnvironment, PhaseTraceGoesToStandardError) {
  const std::string path = write_file("traced.wcnf", kWeightedModern);
  for (const char* value : {static_cast<const char*>(nullptr), "", "1"}) {
    SCOPED_TRACE(value ? value : "unset");
    test_support::ChildOptions options;
    if (value) options.environment = {std::string("MAXSAT_PHASE_TRACE=") + value};
    const ProgramRun run = run_molvane({path}, std::nullopt, 60s, options);
    EXPECT_EQ(run.code(), 30);
    EXPECT_EQ(run.err.find("c phase reading the instance at ") != std::string::npos, value != nullptr)
        << run.err;
    EXPECT_EQ(run.err.find("c phase writing the answer at ") != std::string::npos, value != nullptr)
        << run.err;
    EXPECT_EQ(run.out.find("c phase"), std::string::npos) << run.out;
  }
}

// Random instances through the whole program, in both formats, against the brute-force optimum.
TEST(MolvaneDifferential, RandomInstancesInBothFormats) {
  const test_support::RandomInstanceShape shape{
      .max_vars = 10, .weighted = true, .huge_weights = false, .with_hard = true};
  for (maxsat::Format format : {maxsat::Format::classic, maxsat::Format::modern}) {
    for (int seed = 0; seed < 12; ++seed) {
      maxsat::Instance generated = test_support::random_instance(77 + seed, shape);
      generated.format = format;
      const std::string text = test_support::instance_text(generated);
      SCOPED_TRACE(text);
      const maxsat::Instance instance = maxsat::parse_instance(text, "random");
      const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
      const ProgramRun run = run_molvane({write_file("random.wcnf", text)});
      const std::optional<maxsat::Cost> cost = expect_sound_answer(run, instance);
      if (!best) {
        EXPECT_EQ(run.code(), 20);
        continue;
      }
      EXPECT_EQ(run.code(), 30);
      ASSERT_TRUE(cost);
      EXPECT_TRUE(*cost == best->optimum);
    }
  }
}

// 18 variables, 215 soft three-literal clauses with distinct weights from 5e10 to 1e14: once minutes of
// core-guided search, chosen for the spread of the weights. 2^18 assignments: the answer must come at once
// (the limit only catches a relapse on a busy machine).
TEST(MolvaneSmallDense, DistinctWeightsOfSimilarSize) {
  std::mt19937_64 random(7);
  std::string text;
  for (int clause = 0; clause < 215; ++clause) {
    text += std::to_string(50'000'000'000 + random() % 99'950'000'000'000);
    std::vector<int> vars;
    while (vars.size() < 3) {
      const int var = 1 + static_cast<int>(random() % 18);
      if (std::find(vars.begin(), vars.end(), var) == vars.end()) vars.push_back(var);
    }
    for (int var : vars) text += (random() & 1 ? " " : " -") + std::to_string(var);
    text += " 0\n";
  }
  const maxsat::Instance instance = maxsat::parse_instance(text, "dense");
  const std::optional<test_support::BruteForce> best = test_support::brute_force(instance);
  ASSERT_TRUE(best);
  const ProgramRun run = run_molvane({write_file("dense.wcnf", text)}, std::nullopt, 20s);
  EXPECT_EQ(run.code(), 30);
  const std::optional<maxsat::Cost> cost = expect_sound_answer(run, instance);
  ASSERT_TRUE(cost);
  EXPECT_TRUE(*cost == best->optimum);
  std::printf("18-variable dense weighted instance: %.2f s\n", run.seconds);
}

// Random Max-3-SAT, far too hard to finish within the time the tests wait before signalling.
std::string hard_instance() {
  std::mt19937 random(7);
  const int vars = 250, clauses = 2500;
  std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
  for (int c = 0; c < clauses; ++c) {
    for (int i = 0; i < 3; ++i) {
      const int var = 1 + static_cast<int>(random() % vars);
      text += std::to_string(random() % 2 ? var : -var) + " ";
    }
    text += "0\n";
  }
  return text;
}

TEST(MolvaneSignals, StopPromptlyWithTheBestCheckedModel) {
  const std::string text = hard_instance();
  const std::string path = write_file("hard.cnf", text);
  const maxsat::Instance instance = maxsat::parse_instance(text, "hard");
  const std::string all_false = write_file("hard.run", "v " + std::string(250, '0') + "\n");
  const test_support::Check hint = test_support::check_model(instance, maxsat::Assignment(251, 0));
  const struct {
    int signal;
    bool with_hint;
    std::chrono::milliseconds after;
  } cases[] = {{SIGTERM, true, 0ms}, {SIGINT, true, 300ms}, {SIGTERM, false, 300ms}, {SIGTERM, true, 1000ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.with_hint ? " with hint" : " without hint"));
    std::vector<std::string> args{path};
    if (c.with_hint) args.push_back(all_false);
    // With a hint, not before it is taken: a stop while the run file is read leaves it unread.
    const char* search_begun = c.with_hint ? "c run file: " : "c molvane: ";
    const ProgramRun run = run_molvane(args, SignalPlan{c.signal, c.after, false, search_begun}, 60s);
    const std::optional<maxsat::Cost> cost = expect_sound_answer(run, instance);
    if (status_line(run) == "s UNKNOWN") {
      EXPECT_FALSE(c.with_hint);  // the hint is a model: there is always one to print
      EXPECT_EQ(run.code(), 0);
      continue;
    }
    EXPECT_EQ(status_line(run), "s SATISFIABLE");
    EXPECT_EQ(run.code(), 10);
    ASSERT_TRUE(cost);
    if (c.with_hint) {
      EXPECT_TRUE(*cost <= hint.cost);
    }
  }
}

// Run files that no first stage writes: each is a hint that is ignored, with a `c` line, and the instance is
// solved all the same, promptly and in little memory.
TEST(MolvaneFiles, RunFilesOfAnyKindLeaveTheInstanceSolved) {
  const std::string instance = write_file("any_run_file.wcnf", kWeightedModern);
  const std::string fifo = scratch_path("run_fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string endless_v_line = "v";
  for (int i = 0; i < 1000000; ++i) endless_v_line += " 1";
  const struct {
    const char* what;
    std::string path;
    const char* account;
  } cases[] = {
      {"a directory", ::testing::TempDir(), "c run file ignored: "},
      {"/dev/zero", "/dev/zero", "c run file: the rest ignored after"},
      {"a FIFO without a writer", fifo, "c run file: no usable model"},
      {"a v line longer than any model", write_file("long_v_line.run", endless_v_line + "\n"),
       "c run file: the rest ignored after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = run_molvane({instance, c.path}, std::nullopt, 20s);
    EXPECT_EQ(run.code(), 30) << run.out << run.err;
    EXPECT_EQ(status_line(run), "s OPTIMUM FOUND");
    EXPECT_NE(run.out.find(c.account), std::string::npos) << run.out;
  }
}

// Instance files that are no regular files: a directory is an error naming it; a FIFO nobody writes to is
// waited for, but a stop request ends the wait at once.
TEST(MolvaneFiles, InstancesThatAreNoRegularFiles) {
  const ProgramRun directory = run_molvane({::testing::TempDir()});
  EXPECT_EQ(directory.code(), 1);
  EXPECT_NE(directory.err.find(::testing::TempDir() + ": cannot read: Is a directory"), std::string::npos)
      << directory.err;

  const std::string fifo = scratch_path("instance_fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ProgramRun waiting = run_molvane({fifo}, SignalPlan{SIGTERM, 300ms, true}, 20s);
  EXPECT_EQ(waiting.code(), 0);
  EXPECT_EQ(status_line(waiting), "s UNKNOWN");
  EXPECT_LT(waiting.seconds_after_signal.value_or(1e9), 5.0);
}

// About a million variables and a million clauses (~25 MB): large enough that reading, building the SAT
// solver's formula and the first SAT calls each take a noticeable time.
std::string large_instance() {
  std::mt19937_64 random(11);
  const int vars = 400000;
  std::string text = "p wcnf " + std::to_string(vars) + " 1300000 1000000\n";
  for (int c = 0; c < 1300000; ++c) {
    const bool hard = c % 3 != 0;
    text += hard ? "1000000" : std::to_string(1 + random() % 1000);
    const int length = hard ? 3 : 1 + static_cast<int>(random() % 2);
    for (int i = 0; i < length; ++i) {
      const auto var = static_cast<long long>(1 + random() % vars);
      text += random() % 2 ? " " : " -";
      text += std::to_string(var);
    }
    text += " 0\n";
  }
  return text;
}

// A stop request is answered at any point: while reading, building the formula or inside a SAT call.
TEST(MolvaneSignals, StopIsAnsweredPromptlyOnALargeInstance) {
  const std::string text = large_instance();
  const std::string path = write_file("large.wcnf", text);
  const maxsat::Instance instance = maxsat::parse_instance(text, "large");
  for (const auto after : {100ms, 400ms, 1000ms, 2000ms, 4000ms}) {
    const ProgramRun run = run_molvane({path}, SignalPlan{SIGTERM, after, true}, 120s);
    std::printf("[ stop    ] SIGTERM %lld ms after the start answered in %.2f s\n",
                static_cast<long long>(after.count()), run.seconds_after_signal.value_or(1e9));
    EXPECT_LE(run.seconds_after_signal.value_or(1e9), 5.0) << after.count() << " ms";
    expect_sound_answer(run, instance);
    EXPECT_TRUE(run.code() == 0 || run.code() == 10 || run.code() == 30) << run.code();
  }
}

// The run file's model is announced by its `o` line as soon as it is checked, right after the account of
// the run file and before any search; a stop at that point leaves that cost as the last one shown.
TEST(MolvaneProgress, TheRunFilesModelIsShownAtOnce) {
  const std::string text = hard_instance();
  const maxsat::Instance instance = maxsat::parse_instance(text, "hard");
  const test_support::Check hint = test_support::check_model(instance, maxsat::Assignment(251, 0));
  const std::string path = write_file("announced.cnf", text);
  const std::string run_file = write_file("announced.run", "v " + std::string(250, '0') + "\n");
  const std::string account =
      "c run file: model of cost " + maxsat::to_decimal(hint.cost) + " used as the starting bound";
  const ProgramRun run = run_molvane({path, run_file}, SignalPlan{SIGTERM, 0ms, false, "c run file: "});
  const auto at = std::find(run.lines.begin(), run.lines.end(), account);
  ASSERT_NE(at, run.lines.end()) << run.out;
  ASSERT_NE(at + 1, run.lines.end());
  EXPECT_EQ(*(at + 1), "o " + maxsat::to_decimal(hint.cost)) << run.out;
  expect_sound_answer(run, instance);
}

// Values the options cannot take: each is named on standard error, with exit 1 and no search.
TEST(MolvaneCommandLine, RejectsBadOptionValues) {
  const std::string instance = write_file("bad_values.wcnf", kWeightedModern);
  const struct {
    std::string option;
    const char* error;
  } cases[] = {
      {"--time-limit=0", "--time-limit needs a number of seconds above 0"},
      {"--time-limit=-1", "got '-1'"},
      {"--time-limit=1e3", "got '1e3'"},
      {"--time-limit=inf", "got 'inf'"},
      {"--time-limit=1.5s", "got '1.5s'"},
      {"--time-limit", "needs a value: --time-limit=SECONDS"},
      {"--top=0", "--top needs a whole number"},
      {"--top=-2", "got '-2'"},
      {"--top=99999999999999999999", "got '99999999999999999999'"},
      {"--model=hex", "unknown model style 'hex'"},
      {"--falsified=", "--falsified needs a file name"},
      {"--quiet=yes", "takes no value"},
      {"--falsified=/no/such/folder/list", "cannot write /no/such/folder/list"},
      {"--falsified=" + instance, "names the instance or the run file: not overwritten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const ProgramRun run = run_molvane({c.option, instance});
    EXPECT_EQ(run.code(), 1);
    EXPECT_EQ(status_line(run), "s UNKNOWN");
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(test_support::read_file(instance), kWeightedModern);
}

// --time-limit stops a search that cannot end in time with the best model so far, and leaves one that
// ends in time alone. (How close to the limit the answer comes is measured in bench/time_limit.)
TEST(MolvaneTimeLimit, StopsWithTheBestModelOrLetsTheOptimumThrough) {
  const std::string text = hard_instance();
  const maxsat::Instance hard = maxsat::parse_instance(text, "hard");
  const ProgramRun stopped = run_molvane({"--time-limit=0.5", write_file("limited.cnf", text)});
  EXPECT_EQ(stopped.code(), 10) << stopped.out;
  EXPECT_EQ(status_line(stopped), "s SATISFIABLE");
  EXPECT_NE(stopped.out.find("\nc time limit reached while "), std::string::npos) << stopped.out;
  EXPECT_TRUE(expect_sound_answer(stopped, hard));
  EXPECT_LT(stopped.seconds, 30.0);  // it stopped at all

  const ProgramRun proven = run_molvane({"--time-limit=60", write_file("in_time.wcnf", kWeightedModern)});
  EXPECT_EQ(proven.code(), 30);
  EXPECT_EQ(lines_starting(proven, 'o').back(), "o 5");
  EXPECT_EQ(proven.out.find("time limit"), std::string::npos) << proven.out;
}

// --quiet leaves the answer's lines alone: the `o` line, the `s` line and the model.
TEST(MolvaneQuiet, OnlyTheAnswerLines) {
  const std::string modern = write_file("quiet.wcnf", kWeightedModern);
  const std::string hint = write_file("quiet.run", "v 010\n");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int code;
  } cases[] = {
      {{"--quiet", modern}, {"o 5", "s OPTIMUM FOUND", "v 010"}, 30},
      {{"--quiet", modern, hint}, {"o 5", "s OPTIMUM FOUND", "v 010"}, 30},
      {{"--quiet", "--top=2", modern},
       {"o 5", "s OPTIMUM FOUND", "v 010", "c model 2 of at most 2", "o 7", "v 101"},
       30},
      {{"--quiet", write_file("quiet_unsat.wcnf", "h 1 0\nh -1 0\n3 1 0\n")}, {"s UNSATISFIABLE"}, 20},
      {{"--quiet", write_file("quiet_bad.wcnf", "-3 1 0\n")}, {"s UNKNOWN"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun run = run_molvane(c.args);
    EXPECT_EQ(run.lines, c.lines) << run.out;
    EXPECT_EQ(run.code(), c.code);
  }
}

// --model chooses the `v` line's form whatever the input's format; either way it is the optimum.
TEST(MolvaneModelStyle, LiteralsOrBitsForEitherFormat) {
  const struct {
    const char* text;
    const char* option;
    const char* line;
  } cases[] = {
      {kWeightedModern, "--model=literals", "v -1 2 -3"},
      {kWeightedModern, "--model=bits", "v 010"},
      {kWeightedClassic, "--model=bits", "v 010"},
      {kWeightedClassic, "--model=literals", "v -1 2 -3"},
      // Indices that occur in no clause are listed too, as false.
      {"p wcnf 5 2 9\n9 2 0\n1 -2 -5 0\n", "--model=bits", "v 01000"},
      {"h 2 0\n1 -2 -5 0\n", "--model=literals", "v -1 2 -3 -4 -5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " on " + c.text);
    const ProgramRun run = run_molvane({c.option, write_file("style.wcnf", c.text)});
    EXPECT_EQ(run.code(), 30);
    EXPECT_EQ(lines_starting(run, 'v'), std::vector<std::string>{c.line}) << run.out;
  }
}

// A soft clause as the file has it, for checking --falsified apart from the solver's reader.
struct FileSoftClause {
  std::uint64_t weight = 0;
  std::vector<long long> literals;
};

// The soft clauses of a small instance in either format, in file order, as written: tautologies,
// repeats and zero weights included.
std::vector<FileSoftClause> soft_clauses_of(const std::string& text) {
  std::vector<FileSoftClause> soft;
  std::istringstream lines(text);
  std::optional<std::uint64_t> top;
  bool all_unit_weight = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream tokens(line);
    std::string first;
    if (!(tokens >> first) || first == "c") continue;
    if (first == "p") {
      std::string kind, vars, clauses, top_text;
      tokens >> kind >> vars >> clauses;
      all_unit_weight = kind == "cnf";
      if (tokens >> top_text) top = std::stoull(top_text);
      continue;
    }
    FileSoftClause clause;
    long long lit = 0;
    if (all_unit_weight) {
      clause.weight = 1;
      if (std::stoll(first) != 0) clause.literals.push_back(std::stoll(first));
      if (std::stoll(first) == 0) {
        soft.push_back(clause);
        continue;
      }
    } else if (first == "h") {
      continue;
    } else {
      clause.weight = std::stoull(first);
      if (top && clause.weight >= *top) continue;
    }
    while (tokens >> lit && lit != 0) clause.literals.push_back(lit);
    soft.push_back(clause);
  }
  return soft;
}

// The lines --falsified must write for a model given by file index: each falsified soft clause of
// non-zero weight, its literals each once, ordered by variable.
std::string expected_falsified(const std::vector<FileSoftClause>& soft, const maxsat::Assignment& by_index,
                               maxsat::Cost& total) {
  std::string text;
  total = 0;
  for (std::size_t k = 0; k < soft.size(); ++k) {
    std::vector<long long> lits = soft[k].literals;
    const bool holds = std::any_of(lits.begin(), lits.end(), [&](long long lit) {
      return (by_index[static_cast<std::size_t>(std::llabs(lit))] != 0) == (lit > 0);
    });
    if (holds || soft[k].weight == 0) continue;
    std::sort(lits.begin(), lits.end(),
              [](long long a, long long b) { return std::llabs(a) < std::llabs(b); });
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    std::ostringstream line;
    line << k + 1 << ' ' << soft[k].weight;
    for (long long lit : lits) line << ' ' << lit;
    text += line.str() + " 0\n";
    total += soft[k].weight;
  }
  return text;
}

// --falsified lists the answer's falsified soft clauses by their place in the file, whatever the reader
// dropped (tautologies, zero weights), merged (repeated literals) or kept twice; their weights add up to
// the cost. Fixtures in each format, and random clause lists with repeats and tautologies.
TEST(MolvaneFalsified, ListsTheFilesSoftClausesTheModelFalsifies) {
  std::vector<std::string> texts = {
      // soft: 1 ok, 2 tautology, 3 zero weight, 4 repeated literal, 5 its duplicate, 6 empty, 7 reversed
      "c hard clauses count no position\nh 1 2 0\n3 -1 0\n5 2 -2 0\nh -1 -2 0\n0 1 0\n4 2 2 -3 0\n"
      "4 2 2 -3 0\n7 0\n2 3 -1 0\n",
      "p wcnf 4 8 50\n50 1 2 0\n3 -1 0\n5 2 -2 0\n50 -1 -2 0\n60 -2 0\n4 2 2 -3 0\n0 4 0\n2 3 -1 0\n",
      "p cnf 3 5\n1 2 0\n-1 0\n2 -2 0\n-2 -2 0\n3 -1 0\n",
      "9223372036854775807 1 0\n9223372036854775807 -1 0\nh 2 0\n9223372036854775807 -2 0\n",
  };
  for (int seed = 0; seed < 8; ++seed)
    texts.push_back(test_support::random_clauses_text(300 + seed, 6, 14, 4, 5, 20));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string list = scratch_path("falsified.txt");
    const ProgramRun run = run_molvane({"--falsified=" + list, write_file("falsified.wcnf", text)});
    const maxsat::Instance instance = maxsat::parse_instance(text, "falsified");
    const std::optional<maxsat::Cost> cost = expect_sound_answer(run, instance);
    const std::string written = test_support::read_file(list);
    if (!cost) {
      EXPECT_EQ(run.code(), 20);
      EXPECT_EQ(written, "");
      continue;
    }
    EXPECT_EQ(run.code(), 30);
    const std::optional<maxsat::Assignment> by_index =
        test_support::parse_v_line(lines_starting(run, 'v').back(), instance.model_width());
    ASSERT_TRUE(by_index);
    maxsat::Cost total = 0;
    EXPECT_EQ(written, expected_falsified(soft_clauses_of(text), *by_index, total));
    EXPECT_TRUE(total == *cost) << maxsat::to_decimal(total);
  }
}

// The costs of every model of the hard clauses over the instance's variables, cheapest first.
std::vector<maxsat::Cost> all_model_costs(const maxsat::Instance& instance) {
  std::vector<maxsat::Cost> costs;
  const int n = instance.num_vars;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << n); ++bits) {
    maxsat::Assignment model(static_cast<std::size_t>(n) + 1, 0);
    for (int var = 1; var <= n; ++var) model[var] = (bits >> (var - 1)) & 1;
    const test_support::Check check = test_support::check_model(instance, model);
    if (check.hard_satisfied) costs.push_back(check.cost);
  }
  std::sort(costs.begin(), costs.end());
  return costs;
}

// --top=N against brute force on random instances in both formats: the N cheapest costs there are (all
// of them on instances with fewer models), each printed model distinct, satisfying the hard clauses and
// costing what its `o` line says, one `s` line for the first, and the first answer's exit code.
TEST(MolvaneTop, TheCheapestModelsInOrder) {
  const test_support::RandomInstanceShape shape{
      .max_vars = 6, .weighted = true, .huge_weights = false, .with_hard = true};
  for (int seed = 0; seed < 14; ++seed) {
    maxsat::Instance generated = test_support::random_instance(500 + seed, shape);
    generated.format = seed % 2 ? maxsat::Format::classic : maxsat::Format::modern;
    const std::string text = test_support::instance_text(generated);
    SCOPED_TRACE(text);
    const maxsat::Instance instance = maxsat::parse_instance(text, "top");
    const std::vector<maxsat::Cost> costs = all_model_costs(instance);
    const std::size_t wanted = seed % 3 == 0 ? 100 : 5;  // more than some instances have
    const ProgramRun run = run_molvane({"--top=" + std::to_string(wanted), write_file("top.wcnf", text)});
    EXPECT_EQ(lines_starting(run, 's').size(), 1u);
    if (costs.empty()) {
      EXPECT_EQ(run.code(), 20);
      EXPECT_TRUE(lines_starting(run, 'v').empty());
      continue;
    }
    EXPECT_EQ(run.code(), 30);
    // Each `v` line with the `o` line last before it.
    std::vector<maxsat::Cost> printed;
    std::set<std::string> models;  // as bytes
    std::string last_cost;
    for (const std::string& line : run.lines) {
      if (line.starts_with("o ")) last_cost = line;
      if (!line.starts_with("v")) continue;
      const std::optional<maxsat::Assignment> by_index =
          test_support::parse_v_line(line, instance.model_width());
      ASSERT_TRUE(by_index) << line;
      const maxsat::Assignment model = maxsat::from_original_numbering(instance, *by_index);
      const test_support::Check check = test_support::check_model(instance, model);
      EXPECT_TRUE(check.hard_satisfied) << line;
      EXPECT_EQ(last_cost, "o " + maxsat::to_decimal(check.cost)) << line;
      EXPECT_TRUE(models.insert(std::string(model.begin(), model.end())).second) << "printed twice: " << line;
      printed.push_back(check.cost);
    }
    const std::size_t expected = std::min(wanted, costs.size());
    EXPECT_EQ(printed.size(), expected) << run.out;
    EXPECT_TRUE(std::equal(printed.begin(), printed.end(), costs.begin(), costs.begin() + expected));
    EXPECT_EQ(lines_starting(run, 'c').back().starts_with("c no model "), expected < wanted) << run.out;
  }
}

// A lost answer is an error: with standard output full, closed or a pipe nobody reads, molvane says so
// on standard error and exits 74, also when the loss comes at the first progress line of a search that
// would otherwise run long (the search then stops: no one is left to answer).
TEST(MolvaneWriteErrors, ALostAnswerIsReported) {
  const std::string easy = write_file("lost.wcnf", kWeightedModern);
  const std::string hard = write_file("lost_hard.cnf", hard_instance());
  for (const test_support::LostOutput& lost : test_support::lost_outputs()) {
    for (const std::string& path : {easy, hard}) {
      SCOPED_TRACE(std::string(lost.what) + " " + path);
      const ProgramRun run = run_molvane({path}, std::nullopt, 60s, lost.options);
      EXPECT_EQ(run.code(), maxsat::kWriteErrorExit) << run.err;
      EXPECT_NE(run.err.find("molvane: error: cannot write the answer to standard output: "),
                std::string::npos)
          << run.err;
    }
  }
  const ProgramRun full_list = run_molvane({"--falsified=/dev/full", easy});
  EXPECT_EQ(full_list.code(), maxsat::kWriteErrorExit);
  EXPECT_EQ(status_line(full_list), "s OPTIMUM FOUND");
  EXPECT_NE(full_list.err.find("cannot write the answer to /dev/full: "), std::string::npos) << full_list.err;
}

}  // namespace
}  // namespace molvane
