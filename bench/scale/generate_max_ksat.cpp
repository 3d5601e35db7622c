// Writes a random Max-k-SAT instance to standard output: CLAUSES soft clauses of weight 1, each of K
// distinct variables with random signs. With --planted every clause has one literal true under a hidden
// assignment (the optimum is 0); without it, at more than about one clause per variable for K = 2 (four
// for K = 3), most assignments falsify many clauses and the optimum is not known. With --hard F, a share F
// (0 to 1) of the clauses is hard instead, planted or not. Deterministic for given arguments.
//
// Usage: generate_max_ksat VARIABLES CLAUSES K [--planted] [--hard F]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/generator_support.h"

namespace {

std::uint64_t state = 0x2545f4914f6cdd1dull;
std::uint64_t next_random() { return bench::xorshift(state); }

// K distinct variables out of 1..vars.
std::vector<std::uint64_t> distinct_variables(std::uint64_t vars, int k) {
  std::vector<std::uint64_t> chosen;
  while (static_cast<int>(chosen.size()) < k) {
    const std::uint64_t var = 1 + next_random() % vars;
    bool seen = false;
    for (std::uint64_t other : chosen) seen = seen || other == var;
    if (!seen) chosen.push_back(var);
  }
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s VARIABLES CLAUSES K [--planted] [--hard F]\n", argv[0]);
    return 2;
  }
  const std::uint64_t vars = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t clauses = std::strtoull(argv[2], nullptr, 10);
  const int k = std::atoi(argv[3]);
  bool planted = false;
  double hard_share = 0;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--planted") == 0) {
      planted = true;
    } else if (std::strcmp(argv[i], "--hard") == 0 && i + 1 < argc) {
      hard_share = std::strtod(argv[++i], nullptr);
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (k < 1 || static_cast<std::uint64_t>(k) > vars) {
    std::fprintf(stderr, "%s: K must be between 1 and VARIABLES\n", argv[0]);
    return 2;
  }
  std::vector<bool> hidden(vars + 1);
  for (std::uint64_t v = 1; v <= vars; ++v) hidden[v] = next_random() & 1;
  const std::uint64_t top = clauses + 1;
  const auto hard_threshold = static_cast<std::uint64_t>(hard_share * 1e9);
  std::string out =
      "p wcnf " + std::to_string(vars) + " " + std::to_string(clauses) + " " + std::to_string(top) + "\n";
  for (std::uint64_t i = 0; i < clauses; ++i) {
    const bool hard = next_random() % 1000000000 < hard_threshold;
    bench::append_number(out, hard ? top : 1);
    const std::vector<std::uint64_t> chosen = distinct_variables(vars, k);
    const int satisfied = static_cast<int>(next_random() % static_cast<std::uint64_t>(k));
    for (int j = 0; j < k; ++j) {
      const bool positive = planted && j == satisfied ? hidden[chosen[j]] : (next_random() & 1) != 0;
      out += positive ? " " : " -";
      bench::append_number(out, chosen[j]);
    }
    out += " 0\n";
    if (out.size() > (1u << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
