// Writes an RNA secondary-structure instance: a random sequence of LENGTH bases, a variable per base pair
// that may form (A-U, G-C, G-U, at least four bases apart), and hard clauses that pair each base at most
// once and, unless pseudoknots are allowed, let no two pairs cross. A stack (pair i-j with pair i+1-j-1
// inside it) is a variable of its own that needs both pairs; each stack is a soft unit clause weighing its
// stacking energy (tenths of kcal/mol, the two pairs' contributions added), so that the cheapest model is
// the structure of lowest energy. Nearly every possible stack is left out of it: the optimum falsifies most
// soft clauses. Deterministic for given arguments. Output in the `h`-line format.
//
// Usage: generate_rna LENGTH SEED [pseudoknots] > file.wcnf
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/generator_support.h"

namespace {

std::uint64_t state = 1;
std::uint64_t uniform(std::uint64_t n) { return bench::xorshift(state) % n; }

// The energy a pair adds to a stack, by its two bases; 0 when they do not pair.
int pair_energy(char a, char b) {
  static const std::map<std::pair<char, char>, int> energy{{{'G', 'C'}, 34}, {{'C', 'G'}, 24},
                                                           {{'A', 'U'}, 11}, {{'U', 'A'}, 13},
                                                           {{'G', 'U'}, 5},  {{'U', 'G'}, 13}};
  const auto found = energy.find({a, b});
  return found == energy.end() ? 0 : found->second;
}

constexpr int kMinLoop = 4;  // a pair i-j needs j - i >= kMinLoop

struct Writer {
  std::string out;
  void hard(std::initializer_list<int> lits) { clause("h", lits); }
  void soft(int weight, int lit) { clause(std::to_string(weight), {lit}); }
  void clause(const std::string& head, std::initializer_list<int> lits) {
    out += head;
    for (const int lit : lits) {
      out += lit < 0 ? " -" : " ";
      bench::append_number(out, static_cast<std::uint64_t>(lit < 0 ? -lit : lit));
    }
    out += " 0\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "pseudoknots") != 0)) {
    std::fprintf(stderr, "usage: %s LENGTH SEED [pseudoknots]\n", argv[0]);
    return 1;
  }
  const int length = std::atoi(argv[1]);
  state = std::strtoull(argv[2], nullptr, 10) * 0x9E3779B97F4A7C15ULL + 1;
  const bool pseudoknots = argc == 4;
  if (length < 1 || length > 2000) {
    std::fprintf(stderr, "%s: LENGTH must be 1 to 2000\n", argv[0]);
    return 1;
  }
  std::string sequence;
  for (int i = 0; i < length; ++i) sequence += "AUGC"[uniform(4)];

  std::map<std::pair<int, int>, int> pair_var;
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < length; ++i)
    for (int j = i + kMinLoop; j < length; ++j)
      if (pair_energy(sequence[i], sequence[j]) > 0) {
        pairs.emplace_back(i, j);
        pair_var[{i, j}] = static_cast<int>(pairs.size());
      }
  Writer writer;
  writer.out = "c RNA secondary structure of " + sequence + "\n";
  std::vector<std::vector<int>> pairs_of_base(static_cast<std::size_t>(length));
  for (const auto& [i, j] : pairs) {
    pairs_of_base[i].push_back(pair_var[{i, j}]);
    pairs_of_base[j].push_back(pair_var[{i, j}]);
  }
  for (const std::vector<int>& vars : pairs_of_base)
    for (std::size_t a = 0; a < vars.size(); ++a)
      for (std::size_t b = a + 1; b < vars.size(); ++b) writer.hard({-vars[a], -vars[b]});
  if (!pseudoknots)
    for (const auto& [i, j] : pairs)
      for (const auto& [k, l] : pairs)
        if (i < k && k < j && j < l) writer.hard({-pair_var[{i, j}], -pair_var[{k, l}]});
  int vars = static_cast<int>(pairs.size());
  for (const auto& [i, j] : pairs) {
    const auto inner = pair_var.find({i + 1, j - 1});
    if (inner == pair_var.end()) continue;
    const int stack = ++vars;
    writer.hard({-stack, pair_var[{i, j}]});
    writer.hard({-stack, inner->second});
    writer.soft(pair_energy(sequence[i], sequence[j]) + pair_energy(sequence[i + 1], sequence[j - 1]), stack);
  }
  std::fwrite(writer.out.data(), 1, writer.out.size(), stdout);
  return 0;
}
