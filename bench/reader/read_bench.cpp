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

// User and system time of this process: on a shared machine they say more than the wall clock. System time
// is mostly the kernel zeroing the pages the clause arrays are written to.
struct CpuTime {
  double user = 0, system = 0;
};
CpuTime cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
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
    const CpuTime cpu_start = cpu_time();
    const auto start = std::chrono::steady_clock::now();
    const maxsat::Instance instance = maxsat::read_instance(argv[1]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CpuTime cpu_end = cpu_time();
    const double user = cpu_end.user - cpu_start.user, system = cpu_end.system - cpu_start.system;
    const double cpu = user + system;
    const double megabytes = static_cast<double>(argc == 3 ? std::atoll(argv[2]) : info.st_size) / (1 << 20);
    const double clause_bytes = static_cast<double>(instance.literals.size() * sizeof(int) +
                                                    instance.clause_begin.size() * sizeof(std::size_t) +
                                                    instance.weights.size() * sizeof(maxsat::Weight));
    std::printf("text MB: %.1f\nwall seconds: %.3f\nMB/s (wall): %.0f\n", megabytes, seconds,
                megabytes / seconds);
    std::printf("cpu seconds: %.3f (user %.3f, system %.3f)\nMB/s (cpu): %.0f\n", cpu, user, system,
                megabytes / cpu);
    std::printf("variables: %d\nclauses: %zu\nliterals: %zu\nclause arrays MB: %.1f\n", instance.num_vars,
                instance.num_clauses(), instance.literals.size(), clause_bytes / (1 << 20));
    for (const auto& note : instance.notes) std::printf("note: %s\n", note.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
