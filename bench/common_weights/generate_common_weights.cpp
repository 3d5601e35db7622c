// Writes a MaxSAT instance whose weights share a huge common part: random soft clauses of MIN_WIDTH to 6
// literals over a few variables, no hard clauses, some of them tautological (a literal beside its negation, as
// fuzzers write them), each weighing BASE + r with r below SPREAD, so that the weights all differ in their
// last digits only. Deterministic for given arguments. Output in the `h`-line format.
//
// Usage: generate_common_weights VARIABLES CLAUSES SEED [MIN_WIDTH [BASE [SPREAD]]] > file.wcnf
//   MIN_WIDTH defaults to 1, BASE to 13,300,000,000,000,000 and SPREAD to 10,000; a third of the clauses
//   are tautologies.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/generator_support.h"

namespace {

std::uint64_t state = 1;
std::uint64_t uniform(std::uint64_t n) { return bench::xorshift(state) % n; }

std::vector<int> random_clause(int variables, int min_width) {
  const int width = min_width + static_cast<int>(uniform(static_cast<std::uint64_t>(7 - min_width)));
  std::vector<int> clause;
  for (int i = 0; i < width; ++i) {
    const int var = 1 + static_cast<int>(uniform(static_cast<std::uint64_t>(variables)));
    clause.push_back(uniform(2) ? var : -var);
  }
  if (uniform(3) == 0) clause.push_back(-clause[uniform(clause.size())]);
  return clause;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 7) {
    std::fprintf(stderr, "usage: %s VARIABLES CLAUSES SEED [MIN_WIDTH [BASE [SPREAD]]]\n", argv[0]);
    return 1;
  }
  const int variables = std::atoi(argv[1]);
  const long clauses = std::atol(argv[2]);
  state = std::strtoull(argv[3], nullptr, 10) * 0x9E3779B97F4A7C15ULL + 1;
  const int min_width = argc > 4 ? std::atoi(argv[4]) : 1;
  const std::uint64_t base = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 13'300'000'000'000'000ULL;
  const std::uint64_t spread = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 10'000;
  if (variables < 1 || clauses < 0 || min_width < 1 || min_width > 6 || spread == 0 || base == 0 ||
      base > INT64_MAX - spread) {
    std::fprintf(stderr,
                 "%s: VARIABLES and BASE must be positive, MIN_WIDTH 1 to 6, SPREAD non-zero, BASE + SPREAD "
                 "< 2^63\n",
                 argv[0]);
    return 1;
  }
  std::string out = "c common-part weights: base " + std::to_string(base) + ", residues below " +
                    std::to_string(spread) + "\n";
  for (long c = 0; c < clauses; ++c) {
    bench::append_number(out, base + uniform(spread));
    for (const int lit : random_clause(variables, min_width)) {
      out += ' ';
      if (lit < 0) out += '-';
      bench::append_number(out, static_cast<std::uint64_t>(lit < 0 ? -lit : lit));
    }
    out += " 0\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
