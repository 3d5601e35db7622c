// Instances of the families where an LP relaxation decides, for developing the MIP engine: minimum sum
// colouring of a random graph, and facility location (opening costs, service costs, optionally a
// capacity per facility as an at-most-k over its customers, encoded by a sequential counter).
//
// Usage: generate_mip_families colouring VERTICES DENSITY_PERCENT COLOURS SEED
//        generate_mip_families facility FACILITIES CUSTOMERS CAPACITY SEED   (CAPACITY 0: none)
// Writes a classic-format WCNF instance to standard output.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/generator_support.h"

namespace {

struct Clauses {
  std::vector<std::pair<std::uint64_t, std::vector<int>>> list;  // weight 0: hard
  int vars = 0;
  void add(std::uint64_t weight, std::vector<int> lits) { list.emplace_back(weight, std::move(lits)); }
  void print() const {
    std::uint64_t top = 1;
    for (const auto& [weight, lits] : list) top += weight;
    std::string out = "p wcnf " + std::to_string(vars) + " " + std::to_string(list.size()) + " " +
                      std::to_string(top) + "\n";
    for (const auto& [weight, lits] : list) {
      bench::append_number(out, weight == 0 ? top : weight);
      for (const int lit : lits) {
        out += ' ';
        if (lit < 0) out += '-';
        bench::append_number(out, static_cast<std::uint64_t>(std::abs(lit)));
      }
      out += " 0\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
};

// Vertex v takes colour c (1..colours), which costs c; adjacent vertices differ; each vertex one colour.
Clauses colouring(int vertices, int density_percent, int colours, std::uint64_t seed) {
  Clauses clauses;
  const auto colour = [colours](int v, int c) { return v * colours + c + 1; };
  clauses.vars = vertices * colours;
  for (int v = 0; v < vertices; ++v) {
    std::vector<int> some;
    for (int c = 0; c < colours; ++c) {
      some.push_back(colour(v, c));
      for (int d = c + 1; d < colours; ++d) clauses.add(0, {-colour(v, c), -colour(v, d)});
      clauses.add(c + 1, {-colour(v, c)});
    }
    clauses.add(0, some);
  }
  for (int u = 0; u < vertices; ++u)
    for (int v = u + 1; v < vertices; ++v)
      if (static_cast<int>(bench::xorshift(seed) % 100) < density_percent)
        for (int c = 0; c < colours; ++c) clauses.add(0, {-colour(u, c), -colour(v, c)});
  return clauses;
}

// Facility f open costs 100..199; customer c served by f costs 1 + their distance on a 100 x 100 square.
Clauses facility(int facilities, int customers, int capacity, std::uint64_t seed) {
  Clauses clauses;
  const auto place = [&seed] { return static_cast<double>(bench::xorshift(seed) % 10000) / 100.0; };
  std::vector<std::pair<double, double>> at_facility(facilities), at_customer(customers);
  for (auto& point : at_facility) point = {place(), place()};
  for (auto& point : at_customer) point = {place(), place()};
  const auto open = [](int f) { return f + 1; };
  const auto serves = [facilities](int c, int f) { return facilities + c * facilities + f + 1; };
  clauses.vars = facilities + facilities * customers;
  for (int f = 0; f < facilities; ++f) clauses.add(100 + bench::xorshift(seed) % 100, {-open(f)});
  for (int c = 0; c < customers; ++c) {
    std::vector<int> some;
    for (int f = 0; f < facilities; ++f) {
      some.push_back(serves(c, f));
      clauses.add(0, {-serves(c, f), open(f)});
      const double distance = std::hypot(at_customer[c].first - at_facility[f].first,
                                         at_customer[c].second - at_facility[f].second);
      clauses.add(1 + static_cast<std::uint64_t>(distance), {-serves(c, f)});
    }
    clauses.add(0, some);
  }
  if (capacity <= 0) return clauses;
  // At most `capacity` customers per facility: s(c, j) says at least j of customers 0..c are served by f.
  for (int f = 0; f < facilities; ++f) {
    const int base = clauses.vars;
    const auto count = [base, capacity](int c, int j) {
      return base + c * capacity + j;
    };  // j in 1..capacity
    clauses.vars += customers * capacity;
    for (int c = 0; c < customers; ++c) {
      const int x = serves(c, f);
      clauses.add(0, {-x, count(c, 1)});
      if (c > 0) {
        for (int j = 1; j <= capacity; ++j) clauses.add(0, {-count(c - 1, j), count(c, j)});
        for (int j = 2; j <= capacity; ++j) clauses.add(0, {-x, -count(c - 1, j - 1), count(c, j)});
        clauses.add(0, {-x, -count(c - 1, capacity)});
      }
    }
  }
  return clauses;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: %s colouring VERTICES DENSITY_PERCENT COLOURS SEED\n"
                 "       %s facility FACILITIES CUSTOMERS CAPACITY SEED\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string family = argv[1];
  const int a = std::atoi(argv[2]), b = std::atoi(argv[3]), c = std::atoi(argv[4]);
  const std::uint64_t seed = std::strtoull(argv[5], nullptr, 10) * 2654435761u + 1;
  if (family == "colouring" && a > 0 && b >= 0 && c > 0) {
    colouring(a, b, c, seed).print();
  } else if (family == "facility" && a > 0 && b > 0 && c >= 0) {
    facility(a, b, c, seed).print();
  } else {
    std::fprintf(stderr, "%s: unknown family or bad sizes\n", argv[0]);
    return 2;
  }
  return 0;
}
