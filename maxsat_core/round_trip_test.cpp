// Every instance kept in the repository (tests/fixtures, examples), and every bundled benchmark instance
// when the benchmark set is beside the checkout, survives read -> write -> read, and a model written as an
// answer reads back the same and costs the same on both copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"
#include "test_support/instance_text.h"

namespace maxsat {
namespace {

namespace fs = std::filesystem;

// The instance files under `root`, known by their names (the notes and programs beside them left out),
// sorted; none when it is missing.
std::vector<fs::path> instances_under(const fs::path& root) {
  std::vector<fs::path> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    const bool instance = name.find(".cnf") != std::string::npos || name.find(".wcnf") != std::string::npos ||
                          name.find(".dimacs") != std::string::npos;
    if (entry.is_regular_file() && instance) {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void expect_round_trips(const std::vector<fs::path>& files) {
  std::mt19937 rng(7);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const Instance first = read_instance(file.string());
    const Instance second = parse_instance(test_support::instance_text(first), "rewritten");
    EXPECT_EQ(second.format, first.format);
    // The 2022 format has no variable count: a variable seen only in a dropped clause is not written.
    if (first.format == Format::classic) {
      EXPECT_EQ(second.model_width(), first.model_width());
    } else {
      EXPECT_LE(second.model_width(), first.model_width());
    }
    EXPECT_EQ(second.num_vars, first.num_vars);
    EXPECT_EQ(second.original_index, first.original_index);
    EXPECT_EQ(second.literals, first.literals);
    EXPECT_EQ(second.clause_begin, first.clause_begin);
    EXPECT_EQ(second.weights, first.weights);
    EXPECT_TRUE(second.notes.empty());

    Assignment model(static_cast<std::size_t>(first.num_vars) + 1, 0);
    for (std::size_t v = 1; v < model.size(); ++v) model[v] = rng() & 1;
    const Evaluation evaluation = evaluate(first, model);
    const std::string answer = final_answer(first, Status::satisfiable, &model, evaluation.cost);
    const auto read_back = parse_answer_model(answer, first.model_width());
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(from_original_numbering(first, *read_back), model);
    EXPECT_TRUE(evaluate(second, model).cost == evaluation.cost);
  }
}

TEST(RoundTrip, InstancesInTheRepositoryReadWriteReadAndAnswersReadBack) {
  std::vector<fs::path> files;
  for (const char* folder : {MAXSAT_TEST_FIXTURES, MAXSAT_EXAMPLES}) {
    const std::vector<fs::path> found = instances_under(folder);
    ASSERT_FALSE(found.empty()) << "no instances at " << folder;
    files.insert(files.end(), found.begin(), found.end());
  }
  expect_round_trips(files);
}

TEST(RoundTrip, BundledInstancesReadWriteReadAndAnswersReadBack) {
  const auto files = instances_under(MAXSAT_BUNDLED_INSTANCES);
  if (files.empty()) GTEST_SKIP() << "no bundled instances at " << MAXSAT_BUNDLED_INSTANCES;
  expect_round_trips(files);
}

}  // namespace
}  // namespace maxsat
