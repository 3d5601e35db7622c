// The three built programs together: the front-end, run from a folder that holds it and its two stages, on
// the examples and the fixtures. Each answer is checked here against the known optimum and against the
// instance itself, and the run file left behind shows that the second stage started from the first
// stage's model.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "tests/front_end/front_end_harness.h"

namespace front_end_testing {
namespace {

namespace fs = std::filesystem;

struct PipelineCase {
  std::string name;
  std::string instance;  // relative to the source tree
  std::string status;    // the `s` line must read "s " + status
  std::string optimum;   // in decimal; empty when the answer has no model
};

void PrintTo(const PipelineCase& c, std::ostream* out) { *out << c.instance; }

const PipelineCase kCases[] = {
    {"ExampleModern", "examples/small.wcnf", "OPTIMUM FOUND", "5"},
    {"ExampleClassic", "examples/small-classic.wcnf", "OPTIMUM FOUND", "5"},
    {"ExamplePlainCnf", "examples/pigeons-4-3.cnf", "OPTIMUM FOUND", "1"},
    {"ClassicWeightedPartial", "tests/fixtures/weighted-partial.wcnf", "OPTIMUM FOUND", "21"},
    {"Modern2022", "tests/fixtures/weighted-2022.wcnf", "OPTIMUM FOUND", "9"},
    {"UnsatisfiableHardPart", "tests/fixtures/unsatisfiable-hard.wcnf", "UNSATISFIABLE", ""},
    {"NoSoftClauses", "tests/fixtures/no-soft-clauses.wcnf", "OPTIMUM FOUND", "0"},
    {"GzipOf600Variables", "tests/fixtures/pairs-600.wcnf.gz", "OPTIMUM FOUND", "1611"},
    {"ReaderOddities", "tests/fixtures/oddities.wcnf", "OPTIMUM FOUND", "5"},
    {"WeightsSummingPast64Bits", "tests/fixtures/huge-weights.wcnf", "OPTIMUM FOUND", "4611686018427387907"},
    // Strands branch and bound alone: the answer comes only when core-guided search gets its turns.
    {"LayeredPriorities", "tests/fixtures/layered-priorities-42.wcnf", "OPTIMUM FOUND", "13511869171"},
};

// The working directory as a user would set it up: the three programs (links to the built ones) and the
// instance in a folder of its own, given to the front-end by a relative path.
std::string set_up_run(const scratch_folder& folder, const PipelineCase& c) {
  fs::create_symlink(FRONT_END_BUILT_PROGRAM, folder.work() / "truvik_to_molvane");
  fs::create_symlink(TRUVIK2014_PROGRAM, folder.work() / "TRUVIK2014");
  fs::create_symlink(MOLVANE_PROGRAM, folder.work() / "molvane");
  const fs::path source = fs::path(SOURCE_TREE) / c.instance;
  fs::create_directory(folder.work() / "instances");
  const fs::path relative = fs::path("instances") / source.filename();
  fs::copy_file(source, folder.work() / relative);
  return relative.string();
}

std::vector<std::string> lines_starting_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
  }
  return found;
}

// The model of a `v` line, read here rather than by the solvers' code: a 0/1 string for the 2022 format,
// a list of every index's literal, each once, for the classic one, in the file's numbering (indices up to
// the model width). Nothing when it is malformed.
std::optional<maxsat::Assignment> model_by_file_index(const std::string& values,
                                                      const maxsat::Instance& instance) {
  const int width = instance.model_width();
  maxsat::Assignment model(static_cast<std::size_t>(width) + 1, 0);
  if (instance.format == maxsat::Format::modern) {
    if (values.size() != static_cast<std::size_t>(width)) return std::nullopt;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != '0' && values[i] != '1') return std::nullopt;
      model[i + 1] = values[i] == '1';
    }
    return model;
  }
  std::vector<bool> seen(model.size(), false);
  std::istringstream literals(values);
  for (long long literal; literals >> literal;) {
    const long long variable = literal < 0 ? -literal : literal;
    if (variable == 0 || variable > width || seen[variable]) return std::nullopt;
    seen[variable] = true;
    model[variable] = literal > 0;
  }
  if (!literals.eof() || std::count(seen.begin() + 1, seen.end(), true) != width) return std::nullopt;
  return model;
}

// The same in the instance's own numbering (indices that occur in no clause dropped).
std::optional<maxsat::Assignment> model_of(const std::string& values, const maxsat::Instance& instance) {
  const std::optional<maxsat::Assignment> by_index = model_by_file_index(values, instance);
  if (!by_index) return std::nullopt;
  return maxsat::from_original_numbering(instance, *by_index);
}

std::vector<fs::path> run_files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("truvik_res_")) found.push_back(entry.path());
  }
  return found;
}

// What the second stage must say about the run file the first stage left: the cost of its model, which it
// takes as its starting bound, or that there is none.
std::string expected_hand_over(const fs::path& run_file, const maxsat::Instance& instance, bool has_model) {
  std::optional<maxsat::Assignment> model =
      maxsat::read_answer_model(run_file.string(), instance.model_width());
  if (model) model = maxsat::from_original_numbering(instance, *model);
  if (!has_model) {
    EXPECT_FALSE(model.has_value()) << "the first stage claims a model of an unsatisfiable instance";
    return "c run file: no usable model";
  }
  if (!model) {
    ADD_FAILURE() << "the first stage left no model in " << run_file << ":\n" << read_file(run_file);
    return "";
  }
  const maxsat::Evaluation evaluation = maxsat::evaluate(instance, *model);
  EXPECT_TRUE(evaluation.hard_satisfied) << "the first stage's model violates a hard clause";
  return "c run file: model of cost " + maxsat::to_decimal(evaluation.cost) + " used as the starting bound";
}

class Pipeline : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(Pipeline, CorrectAnswerAfterHandOver) {
  const PipelineCase& c = GetParam();
  scratch_folder folder;
  const std::string instance_path = set_up_run(folder, c);
  const maxsat::Instance instance = maxsat::read_instance((folder.work() / instance_path).string());

  const finished_run run = run_front_end({.working_directory = folder.work(), .arguments = {instance_path}});
  ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::string opening = std::string(kBanner) + "c start TRUVIK\nc stop TRUVIK\nc start molvane\n";
  EXPECT_TRUE(run.out.starts_with(opening)) << run.out;
  EXPECT_TRUE(run.out.ends_with("\nc stop molvane\n")) << run.out;

  EXPECT_EQ(lines_starting_with(run.out, "s "), std::vector<std::string>{c.status}) << run.out;
  const std::vector<std::string> costs = lines_starting_with(run.out, "o ");
  const std::vector<std::string> models = lines_starting_with(run.out, "v ");
  if (c.optimum.empty()) {
    EXPECT_TRUE(costs.empty() && models.empty()) << run.out;
  } else {
    ASSERT_FALSE(costs.empty()) << run.out;
    EXPECT_EQ(costs.back(), c.optimum);
    ASSERT_EQ(models.size(), 1u) << run.out;
    const std::optional<maxsat::Assignment> model = model_of(models.front(), instance);
    ASSERT_TRUE(model.has_value()) << "malformed model: v " << models.front();
    const maxsat::Evaluation evaluation = maxsat::evaluate(instance, *model);
    EXPECT_TRUE(evaluation.hard_satisfied);
    EXPECT_EQ(maxsat::to_decimal(evaluation.cost), c.optimum);
  }

  const std::vector<fs::path> run_files = run_files_in(folder.work());
  ASSERT_EQ(run_files.size(), 1u);
  const std::string hand_over = expected_hand_over(run_files.front(), instance, !c.optimum.empty());
  EXPECT_EQ(lines_starting_with(run.out, hand_over).size(), 1u) << "no \"" << hand_over << "\" in\n"
                                                                << run.out;
}

INSTANTIATE_TEST_SUITE_P(ExamplesAndFixtures, Pipeline, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PipelineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace front_end_testing
