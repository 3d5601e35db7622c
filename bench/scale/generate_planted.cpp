// Writes a large, easy weighted partial MaxSAT instance with optimum 0 to standard output: a hidden
// assignment satisfies every clause. Hard clauses of 2 to 4 literals and soft clauses of 1 to 2 literals
// each get one literal true under it, the rest random. Deterministic for given arguments.
//
// Usage: generate_planted VARIABLES HARD SOFT [--weighted]   (unweighted: every soft weight 1; weighted:
// weights 1 to 1000)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../generator_support.h"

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
    std::fprintf(stderr, "usage: %s VARIABLES HARD SOFT [--weighted]\n", argv[0]);
    return 2;
  }
  const std::uint64_t vars = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t hard = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t soft = std::strtoull(argv[3], nullptr, 10);
  const bool weighted = argc > 4 && std::strcmp(argv[4], "--weighted") == 0;
  std::vector<bool> hidden(vars + 1);
  for (std::uint64_t v = 1; v <= vars; ++v) hidden[v] = next_random() & 1;
  const std::uint64_t top = weighted ? 1000 * soft + 1 : soft + 1;
  std::string out =
      "p wcnf " + std::to_string(vars) + " " + std::to_string(hard + soft) + " " + std::to_string(top) + "\n";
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
  flush();
  return 0;
}
