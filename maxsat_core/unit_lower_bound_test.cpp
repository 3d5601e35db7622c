/*
 * Parses small instance texts and compares their unit-clause bound with values worked out by hand,
 * some past 64 bits; a stop request must yield no bound.
 */
#include "maxsat_core/unit_lower_bound.h"

#include <gtest/gtest.h>

#include "maxsat_core/reader.h"

namespace maxsat {
namespace {

// The third positive unit takes the 64-bit sum past 2^64, so the pass is redone in Cost; the two
// negative units are lighter, hence 2 * (2^63 - 1).
constexpr const char* kHeavyUnits =
    "9223372036854775807 1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n"
    "9223372036854775807 -1 0\n9223372036854775807 -1 0\n";
constexpr const char* kHeavyUnitsForcedFalse =
    "h -1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n9223372036854775807 1 0\n";

TEST(UnitClauseLowerBound, CountsEmptyAndOpposedUnitSoftClauses) {
  const struct {
    const char* what;
    const char* text;
    Cost bound;
  } cases[] = {
      {"no unit clause", "1 1 2 0\n", 0},
      {"empty soft clauses", "5 0\n7 0\n1 1 0\n", 12},
      {"the lighter polarity of each variable", "3 1 0\n5 -1 0\n2 -1 0\n4 2 0\n", 3},
      {"the polarity a hard unit falsifies", "h 1 0\n3 -1 0\n1 1 0\n", 3},
      {"an empty hard clause adds nothing", "h 0\n2 1 0\n", 0},
      {"empty clauses near 2^63 past 64 bits", "9223372036854775807 0\n9223372036854775807 0\n",
       2 * Cost{INT64_MAX}},
      {"one literal's units past 64 bits", kHeavyUnits, 2 * Cost{INT64_MAX}},
      {"forced units past 64 bits", kHeavyUnitsForcedFalse, 3 * Cost{INT64_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unit_clause_lower_bound(parse_instance(c.text, "test")), c.bound);
  }
}

TEST(UnitClauseLowerBound, NothingOnceAStopIsRequested) {
  // One clause is enough, since the pass already asks at clause 0.
  EXPECT_EQ(unit_clause_lower_bound(parse_instance("3 1 0\n", "test"), [] { return true; }), std::nullopt);
}

}  // namespace
}  // namespace maxsat
