// Writes instances of two classes on which one exact engine settles quickly what the other cannot: small
// formulas with a layered hard part and many distinct large weights (core-guided search with weight levels
// proves them in milliseconds, while unit propagation, on which branch and bound's bounds rest, sees almost
// nothing of the hard part), and maximum weighted clique (hard "not both" clauses for the non-edges, a soft
// unit clause per vertex: branch and bound's home ground, slow for core-guided search). Deterministic for
// given arguments. Output in the `h`-line format.
//
// Usage: generate_classes layered VARIABLES SEED > file.wcnf
//        generate_classes clique VERTICES DENSITY_PERCENT MAX_WEIGHT SEED > file.wcnf
//   layered: VARIABLES in six layers; each variable after the first layer is the exclusive or of two of the
//            layer before (four hard clauses); about 2.2 soft unit clauses per variable, each on a random
//            variable and sign, with weights near 4*10^9 on the last layer and about thirty times lighter
//            on each layer before, nearly all distinct (priorities, as in lexicographic objectives).
//   clique:  a random graph with the given edge density; vertex weights uniform in 1..MAX_WEIGHT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/generator_support.h"

namespace {

std::uint64_t state = 1;
std::uint64_t uniform(std::uint64_t n) { return bench::xorshift(state) % n; }

struct Output {
  std::string text;
  void hard(const std::vector<int>& clause) { clause_line("h", clause); }
  void soft(std::uint64_t weight, const std::vector<int>& clause) {
    std::string prefix;
    bench::append_number(prefix, weight);
    clause_line(prefix, clause);
  }
  void clause_line(const std::string& prefix, const std::vector<int>& clause) {
    text += prefix;
    for (int lit : clause) {
      text += ' ';
      if (lit < 0) text += '-';
      bench::append_number(text, static_cast<std::uint64_t>(lit < 0 ? -lit : lit));
    }
    text += " 0\n";
  }
};

constexpr int kLayers = 6;

// A weight of the layer's magnitude, spread over a factor of two: about 4*10^9 on the last layer and
// thirty times less on each layer before it, so the deepest layer's wishes come first.
std::uint64_t layer_weight(int layer) {
  std::uint64_t base = 4'000'000'000;
  for (int i = layer + 1; i < kLayers; ++i) base /= 30;
  return base / 2 + uniform(base / 2 + 1);
}

void layered(int variables, int soft_clauses, Output& out) {
  const int width = variables / kLayers > 1 ? variables / kLayers : 2;
  const auto var = [width](int layer, int i) { return layer * width + i + 1; };
  for (int layer = 1; layer < kLayers; ++layer) {
    for (int i = 0; i < width; ++i) {
      const int x = var(layer, i), a = var(layer - 1, static_cast<int>(uniform(width)));
      int b = a;
      while (b == a) b = var(layer - 1, static_cast<int>(uniform(width)));
      for (const std::vector<int>& clause :
           {std::vector{-x, a, b}, std::vector{-x, -a, -b}, std::vector{x, -a, b}, std::vector{x, a, -b}})
        out.hard(clause);
    }
  }
  for (int k = 0; k < soft_clauses; ++k) {
    const int layer = static_cast<int>(uniform(kLayers));
    const int v = var(layer, static_cast<int>(uniform(width)));
    out.soft(layer_weight(layer), {uniform(2) == 1 ? v : -v});
  }
}

void clique(int vertices, int density_percent, std::uint64_t max_weight, Output& out) {
  for (int a = 1; a <= vertices; ++a)
    for (int b = a + 1; b <= vertices; ++b)
      if (uniform(100) >= static_cast<std::uint64_t>(density_percent)) out.hard({-a, -b});
  for (int v = 1; v <= vertices; ++v) out.soft(1 + uniform(max_weight), {v});
}

int usage() {
  std::fputs(
      "usage: generate_classes layered VARIABLES SEED\n"
      "       generate_classes clique VERTICES DENSITY_PERCENT MAX_WEIGHT SEED\n",
      stderr);
  return 2;
}

std::uint64_t number(const char* text) { return std::strtoull(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view family = argv[1];
  Output out;
  if (family == "layered" && argc == 4) {
    state = 0x9e3779b97f4a7c15ULL ^ number(argv[3]);
    const int variables = static_cast<int>(number(argv[2]));
    layered(variables, variables * 94 / 42, out);
  } else if (family == "clique" && argc == 6) {
    state = 0x9e3779b97f4a7c15ULL ^ number(argv[5]);
    if (state == 0) state = 1;
    clique(static_cast<int>(number(argv[2])), static_cast<int>(number(argv[3])), number(argv[4]), out);
  } else {
    return usage();
  }
  std::fwrite(out.text.data(), 1, out.text.size(), stdout);
  return 0;
}
