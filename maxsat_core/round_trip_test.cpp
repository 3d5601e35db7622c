// Every bundled benchmark instance survives read -> write -> read, and a model written as an answer
// reads back the same and costs the same on both copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/instance_writer.h"
#include "maxsat_core/reader.h"

namespace maxsat {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> bundled_instances() {
  std::vector<fs::path> files;
  const fs::path root = MAXSAT_BUNDLED_INSTANCES;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() != "MANIFEST.tsv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RoundTrip, BundledInstancesReadWriteReadAndAnswersReadBack) {
  const auto files = bundled_instances();
  if (files.empty()) GTEST_SKIP() << "no bundled instances at " << MAXSAT_BUNDLED_INSTANCES;
  std::mt19937 rng(7);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const Instance first = read_instance(file.string());
    const Instance second = parse_instance(instance_text(first), "rewritten");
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

}  // namespace
}  // namespace maxsat
