// Writes a MaxSAT instance shaped like the application instances core-guided search meets: many soft unit
// clauses with few distinct weights, over a hard part with auxiliary variables and deep propagation, whose
// cores overlap heavily. Deterministic for given arguments. Output in the `h`-line format.
//
// Usage: generate_structured FAMILY SIZE WEIGHTS SEED > file.wcnf
//   FAMILY   groups: SIZE objects, each wanted (soft), reached through an implication chain, and limited by
//                    overlapping "at most k of these" groups (sequential counters);
//            bins:   SIZE items, each wanted placed (soft) in one of a few allowed bins of small capacity
//                    (a pigeonhole-like matching: the cores are sets of items crowding the same bins);
//            cover:  SIZE sets, each costly to take (soft), covering random elements that must be covered.
//   WEIGHTS  number of distinct soft weights (1: unweighted)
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

struct Formula {
  int vars = 0;
  std::vector<std::vector<int>> hard;
  std::vector<std::pair<std::uint64_t, int>> soft;  // weight, unit literal

  int new_var() { return ++vars; }
  void add(std::vector<int> clause) { hard.push_back(std::move(clause)); }
};

// A few weights of different sizes (1, 3, 7, 15, ...), one picked per soft clause.
std::uint64_t pick_weight(int distinct) { return (std::uint64_t{2} << uniform(distinct)) - 1; }

// Sinz's sequential counter for "at most k of lits": prefix[i][j] says that at least j+1 of the first i+1
// literals are true.
void at_most(Formula& f, const std::vector<int>& lits, int k) {
  const int n = static_cast<int>(lits.size());
  if (n <= k) return;
  std::vector<std::vector<int>> prefix(n, std::vector<int>(k));
  for (auto& row : prefix)
    for (int& v : row) v = f.new_var();
  for (int i = 0; i < n; ++i) {
    f.add({-lits[i], prefix[i][0]});
    if (i == 0) {
      for (int j = 1; j < k; ++j) f.add({-prefix[0][j]});
      continue;
    }
    for (int j = 0; j < k; ++j) f.add({-prefix[i - 1][j], prefix[i][j]});
    for (int j = 1; j < k; ++j) f.add({-lits[i], -prefix[i - 1][j - 1], prefix[i][j]});
    f.add({-lits[i], -prefix[i - 1][k - 1]});
  }
}

// `count` distinct numbers from `window` consecutive ones starting at `first` (wrapping around at n): the
// structure stays local, as in scheduling or routing instances, and the cores stay small.
std::vector<int> local_sample(int first, int window, int n, int count) {
  std::vector<int> picked;
  while (static_cast<int>(picked.size()) < count) {
    const int x = (first + static_cast<int>(uniform(window))) % n;
    bool seen = false;
    for (int y : picked) seen = seen || y == x;
    if (!seen) picked.push_back(x);
  }
  return picked;
}

void groups(Formula& f, int objects, int weights) {
  constexpr int kChain = 4, kGroupSize = 8, kAtMost = 6, kGroupsPerObject = 2, kWindow = 12;
  std::vector<int> end(objects);
  for (int i = 0; i < objects; ++i) {
    int at = f.new_var();
    f.soft.emplace_back(pick_weight(weights), at);
    for (int step = 0; step < kChain; ++step) {
      const int next = f.new_var();
      f.add({-at, next});
      if (step % 2 == 0) f.add({at, -next});  // every other link an equivalence
      at = next;
    }
    end[i] = at;
  }
  for (int g = 0; g < objects * kGroupsPerObject / kGroupSize; ++g) {
    std::vector<int> members;
    const int first = g * kGroupSize / kGroupsPerObject;
    for (int i : local_sample(first, kWindow, objects, kGroupSize)) members.push_back(end[i]);
    at_most(f, members, kAtMost);
  }
}

void bins(Formula& f, int items, int weights) {
  constexpr int kChoices = 2, kCapacity = 2, kWindow = 4;
  const int bin_count = items * 9 / (10 * kCapacity);  // slightly too few places
  std::vector<std::vector<int>> in_bin(bin_count);
  for (int i = 0; i < items; ++i) {
    const int placed = f.new_var();
    f.soft.emplace_back(pick_weight(weights), placed);
    std::vector<int> somewhere{-placed};
    for (int b : local_sample(i * bin_count / items, kWindow, bin_count, kChoices)) {
      const int there = f.new_var();
      somewhere.push_back(there);
      in_bin[b].push_back(there);
    }
    f.add(somewhere);
  }
  for (const auto& members : in_bin) at_most(f, members, kCapacity);
}

void cover(Formula& f, int sets, int weights) {
  constexpr int kSetsPerElement = 4, kWindow = 12;
  const int elements = sets * 3;
  std::vector<int> taken(sets);
  for (int s = 0; s < sets; ++s) {
    taken[s] = f.new_var();
    f.soft.emplace_back(pick_weight(weights), -taken[s]);
  }
  for (int e = 0; e < elements; ++e) {
    std::vector<int> clause;
    for (int s : local_sample(e / 3, kWindow, sets, kSetsPerElement)) clause.push_back(taken[s]);
    f.add(clause);
  }
}

void write(const Formula& f, std::string_view family) {
  std::string out = "c structured MaxSAT instance (";
  out += family;
  out += ") for core-guided benchmarks\n";
  for (const auto& clause : f.hard) {
    out += 'h';
    for (int lit : clause) {
      out += lit < 0 ? " -" : " ";
      bench::append_number(out, static_cast<std::uint64_t>(lit < 0 ? -lit : lit));
    }
    out += " 0\n";
  }
  for (const auto& [weight, lit] : f.soft) {
    bench::append_number(out, weight);
    out += lit < 0 ? " -" : " ";
    bench::append_number(out, static_cast<std::uint64_t>(lit < 0 ? -lit : lit));
    out += " 0\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view family = argc == 5 ? argv[1] : "";
  const int size = argc == 5 ? std::atoi(argv[2]) : 0;
  const int weights = argc == 5 ? std::atoi(argv[3]) : 0;
  if ((family != "groups" && family != "bins" && family != "cover") || size < 20 || weights < 1 ||
      weights > 20) {
    std::fprintf(stderr, "usage: %s groups|bins|cover SIZE(>=20) WEIGHTS(1-20) SEED > file.wcnf\n", argv[0]);
    return 2;
  }
  state = (std::strtoull(argv[4], nullptr, 10) * 0x9e3779b97f4a7c15ull) | 1;  // xorshift needs non-zero
  Formula f;
  if (family == "groups") groups(f, size, weights);
  if (family == "bins") bins(f, size, weights);
  if (family == "cover") cover(f, size, weights);
  write(f, family);
  return 0;
}
