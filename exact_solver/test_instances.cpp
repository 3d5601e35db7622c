/*
 * Builds small pseudo-random weighted clause sets for the solver's tests and reads a printed model
 * back into an assignment. Each generator seeds its own std::mt19937_64 and shares no state, so a
 * seed and shape fix the instance. The order of the draws is therefore part of the result: adding,
 * dropping or moving one changes what later draws give for that seed.
 */
#include "test_instances.h"

#include <charconv>
#include <cstdlib>
#include <random>
#include <string>

namespace molvane::testing {

namespace {

// huge_weights wins over weighted. It gives kMaxSoftWeight less 0 to 999, weighted gives 1 to 100,
// and with neither flag no number is drawn.
maxsat::Weight random_weight(std::mt19937_64& random, const RandomInstanceShape& shape) {
  if (shape.huge_weights) return maxsat::kMaxSoftWeight - random() % 1000;
  if (shape.weighted) return 1 + random() % 100;
  return 1;
}

}  // namespace

// max_vars must be at least 1, since it is the divisor of the first draw. With 3 variables the
// loop makes 1 to 16 attempts at a clause, and skipped ones are not replaced.
maxsat::Instance random_instance(std::uint64_t seed, const RandomInstanceShape& shape) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  const int vars = 1 + static_cast<int>(random() % shape.max_vars);
  instance.num_vars = vars;
  const int clauses = 1 + static_cast<int>(random() % (4 * vars + 4));
  for (int c = 0; c < clauses; ++c) {
    // Mostly short clauses, now and then an empty one or a tautology.
    const int length = static_cast<int>(random() % 20 == 0 ? 0 : 1 + random() % 3);
    std::vector<int> lits;
    for (int i = 0; i < length; ++i) {
      const int var = 1 + static_cast<int>(random() % vars);
      lits.push_back(random() % 2 ? var : -var);
    }
    const bool hard = shape.with_hard && random() % 3 == 0;
    // An empty hard clause can't be satisfied, so three in four of them are dropped; the rest
    // still exercise the no-model answer.
    if (hard && lits.empty() && random() % 4 != 0) continue;  // keep most hard-clause instances satisfiable
    instance.add_clause(lits, hard ? maxsat::kHardWeight : random_weight(random, shape));
  }
  return instance;
}

// Needs max_vars of at least 2, or the divisor is zero. About two in three vertex pairs get an
// edge, and vertex weights run from 1 to 3.
maxsat::Instance random_independent_set(std::uint64_t seed, int max_vars) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  instance.num_vars = 2 + static_cast<int>(random() % (max_vars - 1));
  for (int a = 1; a <= instance.num_vars; ++a)
    for (int b = a + 1; b <= instance.num_vars; ++b)
      if (random() % 3 != 0) instance.add_clause(std::vector<int>{-a, -b}, maxsat::kHardWeight);
  for (int v = 1; v <= instance.num_vars; ++v) instance.add_clause(std::vector<int>{v}, 1 + random() % 3);
  return instance;
}

maxsat::Instance random_mirrored(std::uint64_t seed, int max_vars) {
  std::mt19937_64 random(seed);
  maxsat::Instance instance;
  instance.num_vars = 2 + static_cast<int>(random() % (max_vars - 1));
  const auto weight = [&random] { return 1 + random() % 4; };
  // Takes the literals by value, so it can negate them in place after adding the first clause: {1,
  // -2, 3} is followed by {-1, 2, -3} at the same weight.
  const auto add_pair = [&instance](std::vector<int> lits, maxsat::Weight w) {
    instance.add_clause(lits, w);
    for (int& lit : lits) lit = -lit;
    instance.add_clause(lits, w);
  };
  for (int a = 1; a <= instance.num_vars; ++a) {
    for (int b = a + 1; b <= instance.num_vars; ++b) {
      if (random() % 2 == 0) add_pair({a, b}, weight());
    }
  }
  if (random() % 2 == 0) add_pair({1}, weight());
  if (instance.num_vars >= 3) add_pair({1, -2, 3}, weight());
  if (seed % 5 == 0) instance.add_clause(std::vector<int>{2, -1}, weight());
  return instance;
}

// Variables not named in a literal list stay false, and slot 0 of the model is unused. A bare "v"
// gives the all-false model.
std::optional<maxsat::Assignment> parse_v_line(const std::string& line, int num_vars) {
  if (line.rfind("v ", 0) != 0 && line != "v") return std::nullopt;
  maxsat::Assignment model(static_cast<std::size_t>(num_vars) + 1, 0);
  const std::string body = line.size() > 2 ? line.substr(2) : "";
  // A body of just 0s and 1s counts as bits when its length equals num_vars: "10" sets variable 1
  // of two, but names literal 10 when there are twelve.
  const bool bits = !body.empty() && body.find_first_not_of("01") == std::string::npos &&
                    body.size() == static_cast<std::size_t>(num_vars);
  if (bits) {
    for (int var = 1; var <= num_vars; ++var) model[var] = body[var - 1] == '1';
    return model;
  }
  // In place: a literal list of a million variables is read in linear time.
  const char* next = body.data();
  const char* const end = body.data() + body.size();
  while (next != end) {
    while (next != end && *next == ' ') ++next;
    if (next == end) break;
    int lit = 0;
    // from_chars skips no blanks, hence the loop above, and reports both stray text and numbers
    // too large for int as errors.
    const auto [after, error] = std::from_chars(next, end, lit);
    if (error != std::errc()) return std::nullopt;
    next = after;
    if (lit == 0) break;
    if (std::abs(lit) > num_vars) return std::nullopt;
    model[static_cast<std::size_t>(std::abs(lit))] = lit > 0;
  }
  return model;
}

}  // namespace molvane::testing
