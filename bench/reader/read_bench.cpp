// Reads an instance with the MaxSAT core reader and prints the speed and the size of what it built.
//
// Usage: read_bench FILE [TEXT_BYTES]   (TEXT_BYTES: size of the decompressed text, for compressed files)
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "maxsat_core/reader.h"

namespace {

// User plus system time of this process: on a shared machine it says more than the wall clock.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FILE [TEXT_BYTES]\n", argv[0]);
    return 2;
  }
  struct stat info {};
  if (stat(argv[1], &info) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  try {
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const maxsat::Instance instance = maxsat::read_instance(argv[1]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpu_seconds() - cpu_start;
    const double megabytes = static_cast<double>(argc == 3 ? std::atoll(argv[2]) : info.st_size) / (1 << 20);
    const double clause_bytes = static_cast<double>(instance.literals.size() * sizeof(int) +
                                                    instance.clause_begin.size() * sizeof(std::size_t) +
                                                    instance.weights.size() * sizeof(maxsat::Weight));
    std::printf("text MB: %.1f\nwall seconds: %.3f\nMB/s (wall): %.0f\ncpu seconds: %.3f\nMB/s (cpu): %.0f\n",
                megabytes, seconds, megabytes / seconds, cpu, megabytes / cpu);
    std::printf("variables: %d\nclauses: %zu\nliterals: %zu\nclause arrays MB: %.1f\n", instance.num_vars,
                instance.num_clauses(), instance.literals.size(), clause_bytes / (1 << 20));
    for (const auto& note : instance.notes) std::printf("note: %s\n", note.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
