// Writing answer lines and reading models back from another program's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/reader.h"

namespace maxsat {
namespace {

TEST(AnswerWriter, StatusLinesAndExitCodes) {
  const struct {
    Status status;
    const char* text;
    int code;
  } cases[] = {{Status::optimum, "OPTIMUM FOUND", 30},
               {Status::satisfiable, "SATISFIABLE", 10},
               {Status::unsatisfiable, "UNSATISFIABLE", 20},
               {Status::unknown, "UNKNOWN", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(status_text(c.status), c.text);
    EXPECT_EQ(exit_code(c.status), c.code);
  }
}

TEST(AnswerWriter, ModelLineMatchesTheInputFormat) {
  const Instance classic = parse_instance("p wcnf 4 1 5\n5 1 2 0\n", "c");
  const Instance modern = parse_instance("h 1 2 0\n1 -4 0\n", "m");
  // Both list indices 1..4: the classic one up to its declared count, the modern one up to its largest
  // index; index 3 occurs in no clause of the modern one (variable 3 there is index 4) and is false.
  EXPECT_EQ(model_line(classic, {0, 1, 0}), "v 1 -2 -3 -4\n");
  EXPECT_EQ(model_line(modern, {0, 1, 0, 1}), "v 1001\n");
  EXPECT_EQ(model_line(modern, {0, 1}), "v 1000\n");  // a short model: the rest false
}

TEST(AnswerWriter, FinalAnswerCarriesAModelOnlyWithASolution) {
  const Instance instance = parse_instance("h 1 0\n9223372036854775807 -1 0\n", "m");
  const Assignment model = {0, 1};
  const Cost cost = Cost{kMaxSoftWeight} * 3;
  EXPECT_EQ(final_answer(instance, Status::optimum, &model, cost),
            "o 27670116110564327421\ns OPTIMUM FOUND\nv 1\n");
  EXPECT_EQ(final_answer(instance, Status::satisfiable, &model, 0), "o 0\ns SATISFIABLE\nv 1\n");
  EXPECT_EQ(final_answer(instance, Status::unknown, nullptr, 0), "s UNKNOWN\n");
  EXPECT_EQ(final_answer(instance, Status::unsatisfiable, &model, 0), "s UNSATISFIABLE\n");
  EXPECT_EQ(final_answer(instance, Status::unknown, &model, 0), "s UNKNOWN\n");
}

TEST(AnswerWriter, NotesBecomeCommentLines) {
  const Instance instance = parse_instance("h 1 -1 0\n0 1 0\n", "m");
  EXPECT_EQ(note_lines(instance),
            "c 1 tautological clause dropped (always satisfied)\nc 1 zero-weight soft clause dropped\n");
}

TEST(AnswerWriter, WriteFullyWritesEverythingOrReportsFailure) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text(200000, 'x');  // more than a pipe holds: needs several writes
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(write_fully(fds[1], text));
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received, text);
  EXPECT_FALSE(write_fully(-1, "x"));
}

struct ReadCase {
  const char* what;
  std::string text;
  int num_vars;
  std::optional<std::string> bits;  // expected model as 0/1 for variables 1..n; nothing: no answer
};

std::optional<std::string> as_bits(const std::optional<Assignment>& model) {
  if (!model) return std::nullopt;
  std::string bits;
  for (std::size_t v = 1; v < model->size(); ++v) bits += (*model)[v] ? '1' : '0';
  return bits;
}

TEST(AnswerReader, ReadsTheLastGroupOfVLinesInEitherForm) {
  const ReadCase cases[] = {
      {"literal list", "v 1 -2 3\n", 3, "101"},
      {"0/1 string", "v 101\n", 3, "101"},
      {"list over several lines", "v 1 -2\nv 3\n", 3, "101"},
      {"string over several lines", "v 10\nv 1\n", 3, "101"},
      {"closing 0, blanks, no final newline", "  v\t1 -2  3 0", 3, "101"},
      {"unmentioned variables false", "v 2\n", 3, "010"},
      {"other lines ignored", "c v 1\ns SATISFIABLE\no 3\nv 011\nc end\n", 3, "011"},
      {"a later group replaces an earlier one", "o 5\nv 1 2 3\no 4\nv -1 -2 -3\n", 3, "000"},
      {"no variables", "v\n", 0, ""},
      {"no v line", "o 3\ns UNKNOWN\n", 3, std::nullopt},
      {"empty", "", 3, std::nullopt},
      {"bad token", "v 1 x\n", 3, std::nullopt},
      {"literal beyond num_vars", "v 4\n", 3, std::nullopt},
      {"string of the wrong length", "v 10\n", 3, std::nullopt},
      {"both signs", "v 1 -1\n", 3, std::nullopt},
      {"0 inside a line", "v 1 0 2\n", 3, std::nullopt},
      {"minus zero", "v 1 -0\n", 3, std::nullopt},
      {"huge literal", "v 99999999999999999999\n", 3, std::nullopt},
      {"garbled last group hides an earlier one", "v 111\no 2\nv 1 ?\n", 3, std::nullopt},
      {"not a v line", "vv 1\nvalue 1\n", 3, std::nullopt},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(as_bits(parse_answer_model(c.text, c.num_vars)), c.bits) << c.what;
  }
}

TEST(AnswerReader, MissingFileIsNoAnswer) {
  EXPECT_FALSE(read_answer_model("/nonexistent/run-file", 3).has_value());
}

}  // namespace
}  // namespace maxsat
