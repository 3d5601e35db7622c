/*
 * Feeds short instance texts to the reader and compares what comes back with clauses, weights,
 * notes or error messages written out by hand. Most checks are tables of cases: the parameterised
 * suites turn each row into a test of its own, the plain tests loop over a local array. The parsed
 * instance numbers its variables anew, so results are mapped back to the file's indices before
 * they are compared. The later tests turn to that numbering itself, to the places of soft clauses
 * in the file, to stopping half way and to files that cannot be opened or read.
 */
#include "maxsat_core/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "maxsat_core/instance.h"
#include "test_support/scratch_folder.h"

namespace maxsat {
namespace {

// A clause as a case spells it: weight `H` for a hard one, literals with the file's indices but in
// normal form, so sorted by variable and without repeats even when the text has them otherwise.
struct ExpectedClause {
  Weight weight;
  std::vector<int> literals;
};

constexpr Weight H = kHardWeight;

// The clauses in the file's numbering.
std::vector<ExpectedClause> clauses_of(const Instance& instance) {
  // Literals go back through original_variable with their sign set aside, as it takes a variable
  // and not a literal. If a file uses only 3 and 7, the literal -2 of the instance becomes -7
  // here.
  std::vector<ExpectedClause> clauses;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    std::vector<int> lits;
    for (int lit : instance.clause(i))
      lits.push_back(lit < 0 ? -instance.original_variable(-lit) : instance.original_variable(lit));
    clauses.push_back({instance.weights[i], lits});
  }
  return clauses;
}

// Equality and printing stand in the same namespace as the type, because the vector comparison and
// GoogleTest find them by argument-dependent lookup.
bool operator==(const ExpectedClause& a, const ExpectedClause& b) {
  return a.weight == b.weight && a.literals == b.literals;
}

// Prints a clause much as the 2022 format writes it, without the closing 0: {H, {1, -2}} gives "h:
// 1 -2".
void PrintTo(const ExpectedClause& c, std::ostream* os) {
  *os << (c.weight == H ? std::string("h") : std::to_string(c.weight)) << ":";
  for (int lit : c.literals) *os << " " << lit;
}

// One accepted text and all that must come out of it. The description also becomes the test's
// name, so two rows must not differ in punctuation alone: both would get the same name.
struct ValidCase {
  const char* what;
  std::string text;
  Format format;
  int model_width;  // the declared count or the largest index
  std::vector<ExpectedClause> clauses;
  std::vector<std::string> notes;  // exact notes, in order
};

// A test name made of the case's description: its letters and digits, words joined by '_'.
std::string name_of(const std::string& what) {
  // GoogleTest takes only letters, digits and underscores in a parameter's name. "cnf: all soft
  // with weight 1" becomes "cnf_all_soft_with_weight_1": the colon adds one '_', and the blank
  // after it none, since the name already ends with one.
  std::string name;
  for (const char c : what) {
    // The cast matters: std::isalnum is undefined for negative values, which a plain char may
    // hold.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      // A separator is added only after a letter or digit, so the name never starts with '_'; one
      // left at the end is removed after the loop.
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// Failure messages show what a case is about instead of its bytes.
void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.what; }

class ReadsValidInput : public testing::TestWithParam<ValidCase> {};

// Notes are compared as a whole list, so an extra note, a missing one or another order fails, and
// a row with {} demands that the reader had nothing to remark.
TEST_P(ReadsValidInput, GivesTheClausesWeightsAndNotes) {
  const ValidCase& c = GetParam();
  const Instance instance = parse_instance(c.text, "in.wcnf");
  EXPECT_EQ(instance.format, c.format);
  EXPECT_EQ(instance.model_width(), c.model_width);
  EXPECT_EQ(clauses_of(instance), c.clauses);
  EXPECT_EQ(instance.notes, c.notes);
}

// 2^63-1, the largest soft weight, and 2^64-1, the largest top. They are std::string so that the
// cases can join them to literals with +.
const std::string kMaxSoft = "9223372036854775807";
const std::string kMaxTop = "18446744073709551615";

// In the first row the top is 10, so weights 10 and 12 turn hard while 5 and 9 stay soft. In the
// row of tautologies, repeats and zero weights, six clauses shrink to two: `h 1 -1` and `4 2 -2 3`
// always hold, `0 3 0` and `0 0` weigh nothing, and `h 1 1 2 1` stays as {1, 2}. Its note counts
// clauses, not literals, hence "1 clause" for two removed repeats.
INSTANTIATE_TEST_SUITE_P(
    Formats, ReadsValidInput,
    testing::Values(
        ValidCase{"wcnf with top: weights at or above top are hard",
                  "c a comment\np wcnf 3 4 10\n10 1 2 0\n5 -1 0\n12 3 0\n9 -3 0\n",
                  Format::classic,
                  3,
                  {{H, {1, 2}}, {5, {-1}}, {H, {3}}, {9, {-3}}},
                  {}},
        ValidCase{"wcnf without top: all soft",
                  "p wcnf 2 2\n3 1 0\n4 -2 0\n",
                  Format::classic,
                  2,
                  {{3, {1}}, {4, {-2}}},
                  {}},
        ValidCase{"cnf: all soft with weight 1",
                  "p cnf 3 2\n1 -2 0\n3 0\n",
                  Format::classic,
                  3,
                  {{1, {1, -2}}, {1, {3}}},
                  {}},
        ValidCase{"2022 format",
                  "c x\nh 1 2 0\n5 -1 0\nc y\n7 -2 3 0\n",
                  Format::modern,
                  3,
                  {{H, {1, 2}}, {5, {-1}}, {7, {-2, 3}}},
                  {}},
        ValidCase{"clauses span lines, comments between",
                  "p wcnf 3 2 9\n9 1\nc mid\n 2\n3 0 4\n-1 0\n",
                  Format::classic,
                  3,
                  {{H, {1, 2, 3}}, {4, {-1}}},
                  {}},
        ValidCase{"spaces, tabs, CRLF, no final newline",
                  "  p  wcnf\t2 1  5 \r\n  5\t1  -2 0 \r\n\n\t",
                  Format::classic,
                  2,
                  {{H, {1, -2}}},
                  {}},
        ValidCase{
            "no final newline after a clause", "h 1 0\n3 -1 0", Format::modern, 1, {{H, {1}}, {3, {-1}}}, {}},
        ValidCase{"largest soft weight, top 2^64-1",
                  "p wcnf 1 2 " + kMaxTop + "\n" + kMaxTop + " 1 0\n" + kMaxSoft + " -1 0\n",
                  Format::classic,
                  1,
                  {{H, {1}}, {kMaxSoftWeight, {-1}}},
                  {}},
        ValidCase{"weight beyond 2^64-1 is still at least top",
                  "p wcnf 1 1 100\n99999999999999999999999 1 0\n",
                  Format::classic,
                  1,
                  {{H, {1}}},
                  {}},
        ValidCase{"top not above the soft sum",
                  "p wcnf 1 2 3\n2 1 0\n2 -1 0\n",
                  Format::classic,
                  1,
                  {{2, {1}}, {2, {-1}}},
                  {}},
        ValidCase{"largest soft weight in the 2022 format",
                  kMaxSoft + " 1 0\n",
                  Format::modern,
                  1,
                  {{kMaxSoftWeight, {1}}},
                  {}},
        ValidCase{"empty clauses are kept",
                  "7 0\nh 0\nh 2 0\n",
                  Format::modern,
                  2,
                  {{7, {}}, {H, {}}, {H, {2}}},
                  {}},
        ValidCase{"header declares more variables than used",
                  "p cnf 5 1\n1 0\n",
                  Format::classic,
                  5,
                  {{1, {1}}},
                  {}},
        ValidCase{"empty input", "", Format::modern, 0, {}, {}},
        ValidCase{"comments only, last one unterminated", "c one\nc two", Format::modern, 0, {}, {}},
        ValidCase{"header counts disagree with the clauses",
                  "p cnf 2 5\n1 3 0\n",
                  Format::classic,
                  3,
                  {{1, {1, 3}}},
                  {"the p line declares 5 clauses, the file has 1",
                   "the p line declares 2 variables, clauses use variables up to 3"}},
        ValidCase{"tautologies, repeats and zero weights",
                  "h 1 -1 0\n4 2 -2 3 0\nh 1 1 2 1 0\n0 3 0\n0 0\n2 4 0\n",
                  Format::modern,
                  4,
                  {{H, {1, 2}}, {2, {4}}},
                  {"2 tautological clauses dropped (always satisfied)",
                   "1 clause with repeated literals: repeats removed", "2 zero-weight soft clauses dropped"}},
        // Clauses come in normal form: sorted by variable (positive first), each literal once.
        ValidCase{"repeats and tautology in long clauses, sorted",
                  "h 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 -3 0\n"
                  "h 9 8 7 6 5 4 3 2 1 10 11 12 13 14 15 16 17 9 1 0\n",
                  Format::modern,
                  17,
                  {{H, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}},
                  {"1 tautological clause dropped (always satisfied)",
                   "1 clause with repeated literals: repeats removed"}},
        ValidCase{"a '%' line ends the input",
                  "p cnf 2 1\n1 -2 0\n%\n0\n\n",
                  Format::classic,
                  2,
                  {{1, {1, -2}}},
                  {"input ended at a '%' line (old end marker)"}}),
    [](const testing::TestParamInfo<ValidCase>& info) { return name_of(info.param.what); });

// A text the reader must refuse, the 1-based line the message must name, and a piece of the
// message. The piece leaves the rest of the wording free to change.
struct ErrorCase {
  std::string text;
  int line;
  std::string message_part;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "line " << c.line << ": " << c.message_part; }

class RejectsBadInput : public testing::TestWithParam<ErrorCase> {};

// FAIL returns from the test without throwing, so an accepted text does not reach the handler. An
// exception of another type is not caught here and fails the test as well.
TEST_P(RejectsBadInput, NamingFileLineAndProblem) {
  const ErrorCase& c = GetParam();
  try {
    parse_instance(c.text, "bad.wcnf");
    FAIL() << "accepted: " << c.text;
  } catch (const ParseError& e) {
    const std::string message = e.what();
    EXPECT_TRUE(message.starts_with("bad.wcnf:" + std::to_string(c.line) + ": ")) << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RejectsBadInput,
    testing::Values(
        ErrorCase{"p cnf 2 1\n1 x 0\n", 2, "bad token 'x' where a literal"},
        ErrorCase{"p cnf 2 1\n1 2x 0\n", 2, "bad token '2x'"},
        ErrorCase{"p cnf 2 1\n1 -0 0\n", 2, "bad token '-0'"},
        ErrorCase{"h 1\n\n3000000000 0\n", 3, "literal '3000000000' out of range"},
        ErrorCase{"h -99999999999999 0\n", 1, "out of range"},
        ErrorCase{"p wcnf 2 1 5\n-1 2 0\n", 2, "negative or missing weight '-1'"},
        ErrorCase{"p wcnf 2 1 5\n1.5 1 0\n", 2, "weight '1.5' is not an integer"},
        ErrorCase{"c\n2e3 1 0\n", 2, "weight '2e3' is not an integer"},
        ErrorCase{"x 1 0\n", 1, "bad token 'x' where a weight was expected"},
        ErrorCase{"p wcnf 2 1 5\nh 1 0\n", 2, "bad token 'h' where a weight"},
        ErrorCase{"p wcnf 1 1\n9223372036854775808 1 0\n", 2, "above the largest allowed"},
        ErrorCase{"p wcnf 1 1 " + kMaxTop + "\n9223372036854775808 1 0\n", 2, "above the largest allowed"},
        ErrorCase{"99999999999999999999999 1 0\n", 1, "above the largest allowed"},
        ErrorCase{"p cnf 2 1\n1 2\n", 2, "not closed by 0 at the end"},
        ErrorCase{"c\n7\n", 2, "not closed by 0 at the end"},
        ErrorCase{"h 1 2\nh 3 0\n", 1, "not closed by 0 before 'h' on line 2"},
        ErrorCase{"p cnf 2 2\n1 2\n%\n", 2, "not closed by 0 at the end"},
        ErrorCase{"p cnf 2 1\n1 2 0\n%\n0\n\nc fine\n3 -1 0\n", 7, "unexpected '3' after the '%'"},
        ErrorCase{"1 1 0\n%\n0 0\n\x01\x02garbage\n", 4, "unexpected '??garbage' after the '%'"},
        ErrorCase{"h 1 0\np wcnf 1 1 1\n", 2, "p line after clauses"},
        ErrorCase{"p cnf 1 1\np cnf 1 1\n1 0\n", 2, "second p line"},
        ErrorCase{"p wcnf x 1\n", 1, "bad variable count 'x'"},
        ErrorCase{"p wcnf 1 -1 4\n", 1, "bad clause count '-1'"},
        ErrorCase{"p wcnf 1 1 0\n", 1, "bad top weight '0'"},
        ErrorCase{"p wcnf 1 1 18446744073709551616\n", 1, "bad top weight"},
        ErrorCase{"p foo 1 1\n", 1, "bad p line 'p foo 1 1'"}, ErrorCase{"p cnf 1 1 5\n", 1, "bad p line"},
        ErrorCase{"pcnf 1 1\n", 1, "bad p line"}, ErrorCase{"p wcnf 1 1 5 6\n", 1, "bad p line"},
        ErrorCase{std::string("h 1\0 0\n", 7), 1, "bad token '1?'"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return "case" + std::to_string(info.index); });

// The '%' end marker, one rule in both formats: '%' as a token of its own at the start of a line, then only
// 0, blanks and comments, on its line and after it.
struct EndMarkerCase {
  // Goes into the test's name unchanged, so it may hold only letters, digits and underscores and
  // must differ from the other rows.
  const char* name;
  const char* tail;  // what follows the clauses
  int error_line;    // counted from the marker's line (1); 0: accepted
  const char* message_part;
};

// The bool picks the format in which the clauses before the marker are written: true for classic,
// false for 2022.
class EndMarker : public testing::TestWithParam<std::tuple<EndMarkerCase, bool>> {};

TEST_P(EndMarker, StandsAloneWithOnlyZerosAndCommentsAfterIt) {
  const auto& [c, classic] = GetParam();
  // Both texts hold the same single hard clause {1, -2}, as weight 9 reaches the top of 9. One
  // expected result therefore serves both formats.
  const std::string clauses = classic ? "p wcnf 2 1 9\n9 1 -2 0\n" : "h 1 -2 0\n";
  const int clause_lines = classic ? 2 : 1;
  const std::string text = clauses + c.tail;
  if (c.error_line == 0) {
    const Instance instance = parse_instance(text, "marker.wcnf");
    EXPECT_EQ(clauses_of(instance), (std::vector<ExpectedClause>{{H, {1, -2}}}));
    EXPECT_EQ(instance.notes.back(), "input ended at a '%' line (old end marker)");
    return;
  }
  try {
    parse_instance(text, "marker.wcnf");
    FAIL() << "accepted: " << text;
  } catch (const ParseError& e) {
    const std::string message = e.what();
    EXPECT_TRUE(message.starts_with("marker.wcnf:" + std::to_string(clause_lines + c.error_line) + ": "))
        << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
  }
}

// Eleven tails times two formats make 22 tests; a new row is run in both formats without further
// work.
INSTANTIATE_TEST_SUITE_P(
    BothFormats, EndMarker,
    testing::Combine(
        testing::Values(
            EndMarkerCase{"alone", "%\n0\n\n", 0, ""}, EndMarkerCase{"blanks_around", "  %\t \n0\n", 0, ""},
            EndMarkerCase{"zero_on_its_line", "% 0\n", 0, ""},
            EndMarkerCase{"comment_lines_after", "%\nc the end\n0 0\n", 0, ""},
            EndMarkerCase{"last_line_unterminated", "%", 0, ""},
            EndMarkerCase{"carriage_returns", "%\r\n0\r\n", 0, ""},
            EndMarkerCase{"junk_glued_to_it", "%yyyy\n", 1, "unexpected '%yyyy' (a '%' end marker"},
            EndMarkerCase{"doubled", "%%\n0\n", 1, "unexpected '%%'"},
            EndMarkerCase{"junk_on_its_line", "% yyyy\n", 1, "unexpected 'yyyy' after the '%'"},
            EndMarkerCase{"junk_on_the_next_line", "%\nyyyy\n", 2, "unexpected 'yyyy' after the '%'"},
            EndMarkerCase{"a_clause_after_it", "%\n0\n1 2 0\n", 3, "unexpected '1' after the '%'"}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<EndMarkerCase, bool>>& info) {
      // The suffix keeps the two runs of a row apart, as in "alone_classic" and "alone_2022";
      // names within a suite must be unique.
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_classic" : "_2022");
    });

// Every clause of an instance is in normal form, whether read or added: sorted by variable with the
// positive literal first, each literal once, tautologies dropped. The engines rely on it.
TEST(Instance, ClausesAreInNormalForm) {
  // Counts down from 20 with even variables negative, so it starts with -20; the -20 added at the
  // end is a repeat and not a tautology. The 21 literals must come out as 20, in rising order of
  // variable.
  std::vector<int> long_clause;
  for (int v = 20; v >= 1; --v) long_clause.push_back(v % 2 ? v : -v);
  long_clause.push_back(-20);
  const struct {
    std::vector<int> clause;
    std::optional<std::vector<int>> normal;  // nothing: a tautology
  } cases[] = {
      {{3, -1, 2}, std::vector<int>{-1, 2, 3}},
      {{-2, 2}, std::nullopt},
      {{-2, 5, -2, 5}, std::vector<int>{-2, 5}},
      {{4, 1, -4}, std::nullopt},
      {{}, std::vector<int>{}},
      {long_clause,
       std::vector<int>{1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12, 13, -14, 15, -16, 17, -18, 19, -20}},
  };
  for (const auto& c : cases) {
    std::string text = "h";
    for (int lit : c.clause) {
      text += ' ';
      text += std::to_string(lit);
    }
    // The same literals take the second way in, add_clause without any text. The weight differs
    // from the parsed hard clause, but only the number of clauses and the literals are compared.
    Instance added;
    added.add_clause(c.clause, 1);
    for (const Instance& instance : {parse_instance(text + " 0\n", "in"), added}) {
      // An assertion that ends the test, since clause(0) is read next and must exist. A tautology
      // leaves no clause, while the empty clause counts as one.
      ASSERT_EQ(instance.num_clauses(), c.normal ? 1u : 0u) << text;
      if (!c.normal) continue;
      std::vector<int> lits;
      for (int lit : instance.clause(0))
        lits.push_back(lit < 0 ? -instance.original_variable(-lit) : instance.original_variable(lit));
      EXPECT_EQ(lits, *c.normal) << text;
    }
  }
}

// Only the variables that occur are numbered, in the order of their indices, whether the indices are
// few enough to mark in a table or so sparse that they are sorted; an answer still lists every index.
TEST(ReadInstance, NumbersOnlyTheVariablesThatOccur) {
  const struct {
    std::string text;
    int num_vars;
    // Entry v is the file's index of variable v, and entry 0 is a filler. {0, 3, 7} says that
    // variable 1 was 3 in the file and variable 2 was 7. When the indices used have no gaps, as
    // with 1 to 4, the list stays empty.
    std::vector<int> original_index;  // empty: numbered as in the file
    int model_width;
  } cases[] = {
      {"h 1 10000000 0\n1 -10000000 0\n1 -1 0\n", 2, {0, 1, 10000000}, 10000000},
      {"p wcnf 9 2 5\n5 7 -3 0\n1 -7 0\n", 2, {0, 3, 7}, 9},
      {"p wcnf 2147483646 1 5\n1 2147483646 0\n", 1, {0, 2147483646}, 2147483646},
      {"1 4 0\n1 -2 0\n1 3 -1 0\n", 4, {}, 4},
      {"1 3 -3 0\n1 2 0\n", 1, {0, 2}, 3},  // a dropped tautology still widens the answer
  };
  for (const auto& c : cases) {
    const Instance instance = parse_instance(c.text, "in.wcnf");
    EXPECT_EQ(instance.num_vars, c.num_vars) << c.text;
    EXPECT_EQ(instance.original_index, c.original_index) << c.text;
    EXPECT_EQ(instance.model_width(), c.model_width) << c.text;
    // With literals confined to 1..num_vars in absolute value, an array of num_vars + 1 entries
    // can be indexed by variable, however large the file's indices are.
    for (int lit : instance.literals) EXPECT_TRUE(lit != 0 && std::abs(lit) <= c.num_vars) << c.text;
    // The two translations must undo each other, also where original_index is empty.
    for (int var = 1; var <= instance.num_vars; ++var)
      EXPECT_EQ(instance.variable_of_original(instance.original_variable(var)), var);
  }
}

// Each kept soft clause knows its place among the file's soft clauses: hard clauses take none, dropped
// soft clauses (tautologies, zero weights) take theirs, so that the places are the file's.
TEST(ReadInstance, SoftClausesKeepTheirPlaceInTheFile) {
  // In the first row the soft clauses are `3 1`, `5 2 -2`, `0 1`, two of `4 2 2` and `7`, at
  // places 1 to 6. The tautology at 2 and the zero weight at 3 are dropped, which leaves 1, 4, 5
  // and 6. In the second row the weights 9 and 12 reach the top, so those clauses are hard and
  // take no place.
  const struct {
    std::string text;
    SoftClausePositions positions;
  } cases[] = {
      {"h 1 0\n3 1 0\n5 2 -2 0\nh 2 0\n0 1 0\n4 2 2 0\n4 2 2 0\n7 0\n", {1, 4, 5, 6}},
      {"p wcnf 2 5 9\n9 1 0\n3 1 0\n12 -1 0\n1 1 -1 0\n2 2 0\n", {1, 3}},
      {"p cnf 2 3\n1 -1 0\n2 0\n-2 -1 0\n", {2, 3}},
      {"h 1 2 0\n", {}},
  };
  const test_support::ScratchFolder folder("reader_positions");
  for (const auto& c : cases) {
    SoftClausePositions positions{99};  // whatever was there is replaced
    parse_instance(c.text, "in.wcnf", &positions);
    EXPECT_EQ(positions, c.positions) << c.text;
    // The vector still holds the results of the first call, so this also checks that reading from
    // a file starts the list afresh instead of appending to it.
    read_instance(folder.file("in.wcnf", c.text), {}, &positions);
    EXPECT_EQ(positions, c.positions) << c.text;
  }
}

// Numbering looks for a stop request between pieces of its passes over the literals (the sort of sparse
// indices included): stopped at any one of its looks it gives up; never stopped, it numbers the indices
// in order. Both ways of finding the indices: so sparse that they are sorted, and few enough to mark.
TEST(RenumberVariables, GivesUpAtEveryLookForAStop) {
  // The large spread scatters about 200000 literals over two billion indices; the small one packs
  // them into 300000, so that most indices drawn come up more than once.
  for (const std::uint32_t spread : {2000000000u, 300000u}) {
    Instance instance;
    // A fixed seed and wrapping 32-bit arithmetic give the same clauses on each run and platform,
    // so a failure can be repeated.
    std::uint32_t random = 12345;
    std::vector<int> clause(2);
    for (int c = 0; c < 100000; ++c) {
      for (int& lit : clause) {
        random = random * 1664525u + 1013904223u;
        // The lowest bit is shifted out here because it decides the sign on the next line. Adding
        // 1 keeps the literal off 0, which cannot be a variable; the largest value, 2000000000,
        // still fits an int.
        lit = static_cast<int>((random >> 1) % spread) + 1;
        if (random & 1) lit = -lit;
      }
      instance.add_clause(clause, 1);
    }
    // Gathered from the literals the instance kept, not from those drawn, as add_clause drops
    // tautologies. The set's rising order is the order the numbering must follow.
    std::set<int> occurring;
    for (int lit : instance.literals) occurring.insert(std::abs(lit));
    int looks = 0;
    // Works on a copy, because the untouched literals are needed below to check the translation
    // back.
    Instance numbered = instance;
    ASSERT_TRUE(renumber_variables(numbered, instance.num_vars, [&looks] {
      ++looks;
      return false;
    }));
    // One entry more than there are variables, for the filler at index 0; the comparison that
    // follows skips it.
    EXPECT_EQ(numbered.original_index.size(), occurring.size() + 1) << spread;
    EXPECT_TRUE(std::equal(occurring.begin(), occurring.end(), numbered.original_index.begin() + 1))
        << spread;
    // Numbering must replace each literal in place, keeping its sign and position, so the two
    // arrays can be compared entry by entry.
    for (std::size_t i = 0; i < instance.literals.size(); ++i) {
      const int lit = numbered.literals[i];
      ASSERT_EQ(lit < 0 ? -numbered.original_variable(-lit) : numbered.original_variable(lit),
                instance.literals[i]);
    }
    // Guards the loop below: with only a few looks, stopping at each of them would say little
    // about the separate passes.
    EXPECT_GT(looks, 8) << spread;
    // The input is the same each time, so the looks counted in the full run are the ones met here,
    // and each gets its turn as the stopping point.
    for (int stop_at = 1; stop_at <= looks; ++stop_at) {
      // A fresh copy for each round, so that nothing an abandoned numbering changed reaches the
      // next one.
      Instance stopped = instance;
      int look = 0;
      // The answer is true at exactly one look and false again afterwards. A numbering that missed
      // that one answer would run to its end, return true and fail here.
      EXPECT_FALSE(renumber_variables(stopped, instance.num_vars, [&] { return ++look == stop_at; }))
          << spread << ", stopped at look " << stop_at;
    }
  }
}

TEST(ReadInstance, UnreadableFilesAreErrorsNamingTheFile) {
  // One path does not exist; the other does, but is a directory and has no text to read.
  for (const std::string path : {"/nonexistent/x.wcnf", "/"}) {
    try {
      read_instance(path);
      FAIL() << path;
    } catch (const ParseError& e) {
      // No line number stands between the path and the message, since the trouble is with the file
      // as a whole and not with a line in it.
      EXPECT_TRUE(std::string(e.what()).starts_with(path + ": cannot ")) << e.what();
    }
  }
}

}  // namespace
}  // namespace maxsat
