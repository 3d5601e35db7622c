// Writing answer lines and reading models back from another program's output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/reader.h"
#include "test_support/instance_text.h"
#include "test_support/scratch_folder.h"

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

// Indices up to six digits, each length reached by a carry through every digit (9, 99, ..., 99999), and a
// line far longer than the pieces it is written in: every index named once, in order, with its sign.
TEST(AnswerWriter, LongModelLineNamesEveryIndexInOrder) {
  const int width = 250'000;
  Instance classic;  // a soft unit on every variable: indices and variables are the same
  Assignment model(width + 1, 0);
  std::string expected = "v";
  for (int index = 1; index <= width; ++index) {
    classic.add_clause(std::vector<int>{index}, 1);
    model[index] = index % 3 == 0;
    expected += (model[index] ? " " : " -") + std::to_string(index);
  }
  const std::string line = model_line(classic, model);
  EXPECT_TRUE(line == expected + "\n")
      << "first difference at character "
      << std::mismatch(line.begin(), line.end(), expected.begin(), expected.end()).first - line.begin();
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

// The model style overrides the format's own; without the cost line the answer starts at `s`.
TEST(AnswerWriter, ModelStyleAndCostLineAsAsked) {
  // In both, variable 2 is index 3 (index 2 occurs in no clause).
  const Instance classic = parse_instance("p wcnf 3 1 5\n5 1 -3 0\n", "c");
  const Instance modern = parse_instance("h 1 0\n1 -3 0\n", "m");
  const Assignment model = {0, 1, 1};
  const struct {
    const Instance& instance;
    ModelStyle style;
    const char* line;
  } cases[] = {{classic, ModelStyle::per_format, "v 1 -2 3\n"}, {classic, ModelStyle::bits, "v 101\n"},
               {classic, ModelStyle::literals, "v 1 -2 3\n"},   {modern, ModelStyle::per_format, "v 101\n"},
               {modern, ModelStyle::literals, "v 1 -2 3\n"},    {modern, ModelStyle::bits, "v 101\n"}};
  for (const auto& c : cases) EXPECT_EQ(model_line(c.instance, model, c.style), c.line);
  EXPECT_EQ(
      final_answer(modern, Status::optimum, &model, 7, {.cost_line = false, .model = ModelStyle::literals}),
      "s OPTIMUM FOUND\nv 1 -2 3\n");
}

TEST(AnswerWriter, NotesBecomeCommentLines) {
  const Instance instance = parse_instance("h 1 -1 0\n0 1 0\n", "m");
  EXPECT_EQ(test_support::note_lines(instance),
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
    // A file is read in chunks: every cut, even inside a token or between 'v' and its blank, reads alike.
    for (std::size_t piece : {1, 2, 3, 5}) {
      EXPECT_EQ(as_bits(detail::parse_answer_in_pieces(c.text, c.num_vars, piece)), c.bits)
          << c.what << ", pieces of " << piece;
    }
  }
}

TEST(AnswerReader, MissingFileIsNoAnswer) {
  EXPECT_FALSE(read_answer_model("/nonexistent/run-file", 3).has_value());
}

// An answer speaks the file's numbering; the model read back is in the instance's, where only the
// variables that occur are numbered (here indices 3 and 9 of 10 become 1 and 2).
TEST(AnswerReader, MapsTheFilesIndicesToTheInstancesVariables) {
  const test_support::ScratchFolder scratch("answer_test");
  const Instance instance = parse_instance("p wcnf 10 2 5\n5 3 9 0\n1 -9 0\n", "sparse");
  const struct {
    const char* text;
    std::optional<Assignment> model;
  } cases[] = {
      {"v -1 -2 3 -4 -5 -6 -7 -8 9 -10\n", Assignment{0, 1, 1}},
      {"v 1 -3 9\n", Assignment{0, 0, 1}},  // index 1 occurs in no clause: read, not kept
      {"v 0010000010\n", Assignment{0, 1, 1}},
      {"v 001000001\n", std::nullopt},  // one index short
      {"v 11 3\n", std::nullopt},       // beyond the width
  };
  for (const auto& c : cases) {
    const AnswerFileReading reading = read_answer_file(scratch.file("run", c.text), instance);
    EXPECT_EQ(reading.model, c.model) << c.text;
  }
}

// Run files that are not files a first stage writes: each is read in bounded time and memory, and what
// comes of it is said.
TEST(AnswerReader, RunFilesOfAnyKindAreReadWithinBounds) {
  const test_support::ScratchFolder scratch("answer_test");
  const int kVars = 3;
  std::string oversized_line(answer_stretch_limit(kVars) + 2, '1');
  oversized_line.front() = 'v';
  oversized_line.back() = '\n';
  const struct {
    const char* what;
    std::string path;
    std::optional<std::string> bits;
    bool cut_short;
    const char* unreadable;  // part of the reason, or "" when it could be read
  } cases[] = {
      {"a directory", scratch.path(), std::nullopt, false, "Is a directory"},
      {"a FIFO without a writer", scratch.fifo("fifo"), std::nullopt, false, ""},
      {"an endless line", "/dev/zero", std::nullopt, true, ""},
      {"a v line longer than any model", scratch.file("long", "v 111\no 3\n" + oversized_line + "v 000\n"),
       "111", true, ""},
      {"a model after a long preamble", scratch.file("preamble", std::string(1 << 20, '\n') + "v 010\n"),
       "010", false, ""},
  };
  for (const auto& c : cases) {
    const AnswerFileReading reading = read_answer_file(c.path, kVars);
    EXPECT_EQ(as_bits(reading.model), c.bits) << c.what;
    EXPECT_EQ(reading.cut_short, c.cut_short) << c.what;
    EXPECT_LE(reading.bytes_read, answer_file_limit(kVars)) << c.what;
    EXPECT_NE(reading.unreadable.find(c.unreadable), std::string::npos)
        << c.what << ": " << reading.unreadable;
    EXPECT_EQ(reading.unreadable.empty(), std::string(c.unreadable).empty()) << c.what;
  }
}

// An endless stream of short lines, as from a program that never stops printing: reading ends at the
// limit.
TEST(AnswerReader, AnEndlessStreamOfShortLinesIsCutAtTheLimit) {
  const test_support::ScratchFolder scratch("answer_test");
  const std::string path = scratch.fifo("endless");
  // A read end of our own lets the write end open at once, and keeps the writer going until we close it.
  const int holder = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_TRUE(holder >= 0 && fd >= 0);
  const auto previous = signal(SIGPIPE, SIG_IGN);
  std::thread writer([fd] {
    std::string lines;
    for (int i = 0; i < 4096; ++i) lines += "o 1\n";
    while (write(fd, lines.data(), lines.size()) > 0) {
    }
    close(fd);
  });
  const AnswerFileReading reading = read_answer_file(path, 3);
  close(holder);  // the writer's next write fails: no reader is left
  writer.join();
  signal(SIGPIPE, previous);
  EXPECT_TRUE(reading.cut_short);
  EXPECT_FALSE(reading.model);
  EXPECT_LE(reading.bytes_read, answer_file_limit(3));
  EXPECT_GT(reading.bytes_read, answer_file_limit(3) - 65536);
}

}  // namespace
}  // namespace maxsat
