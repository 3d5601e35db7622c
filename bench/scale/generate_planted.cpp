// Writes a large, easy weighted partial MaxSAT instance to standard output: a hidden assignment satisfies
// every clause, so the optimum is 0. Hard clauses of 2 to 4 literals and soft clauses of 1 to 2 literals
// each get one literal true under it, the rest random. With --conflicts N, N small conflicts over fresh
// variables follow (soft units a and b, hard clause -a | -b): each costs 1, so the optimum is N, and no
// greedy assignment is known to be optimal without a search for cores. With --traps N, N traps over fresh
// variables follow (soft unit a, hard clauses -a | b and -a | -b): a greedy pass that satisfies the soft
// unit breaks a hard clause, so the hard clauses must be checked by the SAT solver; each costs 1 more. A
// fourth hard clause, -b | x with x a planted literal true under the hidden assignment, ties each trap to
// the planted part: one component, which no known model settles, so the whole formula goes to the solver.
// Deterministic for given arguments.
//
// Usage: generate_planted VARIABLES HARD SOFT [--weighted] [--conflicts N] [--traps N]   (unweighted:
// every soft weight 1; weighted: weights 1 to 1000)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/generator_support.h"

namespace {

std::uint64_t state = 0x9e3779b97f4a7c15ull;
std::uint64_t next_random() { return bench::xorshift(state); }

using bench::append_number;

void append_clause(std::string& out, std::uint64_t vars, const std::vector<bool>& hidden, int length) {
  const int satisfied = static_cast<int>(next_random() % static_cast<std::uint64_t>(length));
  for (int i = 0; i < length; ++i) {
    const std::uint64_t var = 1 + next_random() % vars;
    const bool positive = i == satisfied ? hidden[var] : (next_random() & 1) != 0;
    out += ' ';
    if (!positive) out += '-';
    append_number(out, var);
  }
  out += " 0\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s VARIABLES HARD SOFT [--weighted] [--conflicts N] [--traps N]\n", argv[0]);
    return 2;
  }
  const std::uint64_t vars = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t hard = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t soft = std::strtoull(argv[3], nullptr, 10);
  bool weighted = false;
  std::uint64_t conflicts = 0;
  std::uint64_t traps = 0;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--weighted") == 0) {
      weighted = true;
    } else if (std::strcmp(argv[i], "--conflicts") == 0 && i + 1 < argc) {
      conflicts = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--traps") == 0 && i + 1 < argc) {
      traps = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  std::vector<bool> hidden(vars + 1);
  for (std::uint64_t v = 1; v <= vars; ++v) hidden[v] = next_random() & 1;
  const std::uint64_t top = (weighted ? 1000 * soft : soft) + 2 * conflicts + traps + 1;
  std::string out = "p wcnf " + std::to_string(vars + 2 * conflicts + 2 * traps) + " " +
                    std::to_string(hard + soft + 3 * conflicts + 4 * traps) + " " + std::to_string(top) +
                    "\n";
  const auto flush = [&out] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  for (std::uint64_t i = 0; i < hard; ++i) {
    append_number(out, top);
    append_clause(out, vars, hidden, 2 + static_cast<int>(next_random() % 3));
    if (out.size() > (1u << 20)) flush();
  }
  for (std::uint64_t i = 0; i < soft; ++i) {
    append_number(out, weighted ? 1 + next_random() % 1000 : 1);
    append_clause(out, vars, hidden, 1 + static_cast<int>(next_random() % 2));
    if (out.size() > (1u << 20)) flush();
  }
  for (std::uint64_t i = 0; i < conflicts; ++i) {
    const std::uint64_t a = vars + 2 * i + 1;
    out += "1 ";
    append_number(out, a);
    out += " 0\n1 ";
    append_number(out, a + 1);
    out += " 0\n";
    append_number(out, top);
    out += " -";
    append_number(out, a);
    out += " -";
    append_number(out, a + 1);
    out += " 0\n";
  }
  for (std::uint64_t i = 0; i < traps; ++i) {
    const std::uint64_t a = vars + 2 * conflicts + 2 * i + 1;
    out += "1 ";
    append_number(out, a);
    out += " 0\n";
    for (const char* sign : {"", "-"}) {
      append_number(out, top);
      out += " -";
      append_number(out, a);
      out += std::string(" ") + sign;
      append_number(out, a + 1);
      out += " 0\n";
    }
    const std::uint64_t x = 1 + i % vars;
    append_number(out, top);
    out += " -";
    append_number(out, a + 1);
    out += hidden[x] ? " " : " -";
    append_number(out, x);
    out += " 0\n";
  }
  flush();
  return 0;
}
