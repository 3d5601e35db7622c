// One process of the library's soak (bench/incremental/soak.sh runs several): SOLVES solves of random call
// sequences from SEED, every answer against brute force, threads and resident memory after every solve.
// Prints the report's line and the CPU time beside the wall time; exits 1 when an answer was wrong or a
// solve left a thread behind.
//
// Usage: incremental_soak SEED SOLVES [MAX_VARS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/libmolvane/ipamir_soak.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SEED SOLVES [MAX_VARS]\n", argv[0]);
    return 2;
  }
  molvane::soak::SoakOptions options;
  options.seed = std::strtoull(argv[1], nullptr, 10);
  options.solves = std::strtol(argv[2], nullptr, 10);
  if (argc > 3) options.max_vars = std::atoi(argv[3]);
  const auto start = std::chrono::steady_clock::now();
  const molvane::soak::SoakReport report = molvane::soak::run_soak(options);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seed %llu: %s; wall %.1f s, cpu %.1f s\n", static_cast<unsigned long long>(options.seed),
              molvane::soak::summary(report).c_str(), wall, cpu_seconds());
  return report.wrong == 0 && report.solves_leaving_threads == 0 ? 0 : 1;
}
