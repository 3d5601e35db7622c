// How long the formula's symmetry search takes to end when abandoned (stop request and join), against
// how long it takes in full, on pigeonhole formulas of growing size (bliss's search grows fast on them).
// Prints per size the graph's build, the full search, and the abandonment 20 ms into a search, each the
// median of three, with CPU time and load beside.
//
// Usage: symmetry_abandon_bench [LARGEST_PIGEONS]   (default 80)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "exact_solver/symmetry/formula_symmetries.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string load() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each pigeon in a hole (soft), no two in one hole (hard).
maxsat::Instance pigeons_in_holes(int pigeons, int holes) {
  maxsat::Instance instance;
  const auto var = [holes](int pigeon, int hole) { return pigeon * holes + hole + 1; };
  for (int p = 0; p < pigeons; ++p) {
    std::vector<int> somewhere;
    for (int h = 0; h < holes; ++h) somewhere.push_back(var(p, h));
    instance.add_clause(somewhere, 1);
  }
  for (int h = 0; h < holes; ++h)
    for (int p = 0; p < pigeons; ++p)
      for (int q = p + 1; q < pigeons; ++q)
        instance.add_clause(std::vector<int>{-var(p, h), -var(q, h)}, maxsat::kHardWeight);
  instance.num_vars = pigeons * holes;
  return instance;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 80;
  const auto never = [] { return false; };
  std::printf("# load before: %s\n", load().c_str());
  std::printf("%-8s %-10s %-14s %-14s %s\n", "pigeons", "build_ms", "full_search_ms", "abandon_ms",
              "generators");
  for (int pigeons = 30; pigeons <= largest; pigeons += 10) {
    const maxsat::Instance instance = pigeons_in_holes(pigeons, pigeons - 1);
    std::vector<double> build, full, abandon;
    std::size_t generators = 0;
    for (int run = 0; run < 3; ++run) {
      auto start = Clock::now();
      std::unique_ptr<molvane::SymmetrySearch> search = molvane::SymmetrySearch::start(instance, {}, never);
      if (!search) break;
      build.push_back(ms_since(start));
      start = Clock::now();
      search->wait_until(Clock::time_point::max(), never);
      full.push_back(ms_since(start));
      generators = search->generators().size();
      search = molvane::SymmetrySearch::start(instance, {}, never);
      search->wait_until(Clock::now() + std::chrono::milliseconds(20), never);
      start = Clock::now();
      search.reset();
      abandon.push_back(ms_since(start));
    }
    if (build.empty()) {
      std::printf("%-8d graph beyond the limit\n", pigeons);
      continue;
    }
    std::printf("%-8d %-10.1f %-14.1f %-14.2f %zu\n", pigeons, median(build), median(full), median(abandon),
                generators);
  }
  std::printf("# cpu %.1f s; load after: %s\n", cpu_seconds(), load().c_str());
  return 0;
}
