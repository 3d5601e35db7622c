// A soak of the C interface: random call sequences on solvers that live for a few dozen solves each
// (hard clauses added, soft literals declared and declared again heavier or lighter, assumptions, solves
// stopped at random moments by the terminate callback, release), every answer checked against the
// brute-force optimum of the problem it was asked; now and then a pigeonhole problem of known optimum
// whose solves, stopped after a fraction of a second, run the engines' helper threads. After every solve
// the process's threads and resident memory are sampled. Used by the test suite (a short run) and by
// bench/incremental/soak.sh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace molvane::soak {

struct SoakOptions {
  std::uint64_t seed = 0;
  long solves = 1000;
  int max_vars = 12;  // each problem's variables, few enough for brute force
};

struct SoakReport {
  long solves = 0;
  long optimum = 0;                // 30
  long infeasible = 0;             // 20
  long stopped_with_model = 0;     // 10
  long stopped_without_model = 0;  // 0
  long solvers = 0;                // made and released
  long wrong = 0;                  // answers that disagree with brute force, or break the interface's rules
  std::string first_wrong;         // what the first of them was
  std::size_t threads_before = 0;  // the process's threads before the first solver
  std::size_t most_threads_after = 0;  // the most seen after any solve
  long solves_leaving_threads = 0;     // solves after which more threads ran than before the first
  std::size_t resident_min = 0, resident_max = 0;  // bytes, after each solve
};

SoakReport run_soak(const SoakOptions& options);

// One line: solves by answer, wrong answers, threads, resident memory in MB.
std::string summary(const SoakReport& report);

}  // namespace molvane::soak
