// Writes a random weighted partial MaxSAT instance in `p wcnf` format, of about the requested size, to
// standard output: hard clauses of 2 to 6 literals, soft clauses of 1 to 3 literals with weights up to 10^6,
// over a million variables. Deterministic for a given size.
//
// Usage: generate_wcnf MEGABYTES > file.wcnf
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/generator_support.h"

namespace {

constexpr std::uint64_t kVars = 1000000;
constexpr std::uint64_t kTop = 1ull << 40;

std::uint64_t state = 0;
std::uint64_t next_random() { return bench::xorshift(state); }

using bench::append_number;

// Generates clauses up to `target` bytes; writes them only when `emit`. Returns the number of clauses.
std::uint64_t generate(std::uint64_t target, bool emit) {
  state = 0x9e3779b97f4a7c15ull;
  std::uint64_t written = 0, clauses = 0;
  std::string out;
  while (written < target) {
    out.clear();
    while (out.size() < (1u << 20)) {
      const bool hard = next_random() % 3 == 0;
      append_number(out, hard ? kTop : next_random() % 1000000 + 1);
      const std::uint64_t length = hard ? 2 + next_random() % 5 : 1 + next_random() % 3;
      for (std::uint64_t k = 0; k < length; ++k) {
        const std::uint64_t r = next_random();
        out += (r & 1) ? " -" : " ";
        append_number(out, (r >> 1) % kVars + 1);
      }
      out += " 0\n";
      ++clauses;
    }
    if (emit) std::fwrite(out.data(), 1, out.size(), stdout);
    written += out.size();
  }
  return clauses;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::atoll(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s MEGABYTES > file.wcnf\n", argv[0]);
    return 2;
  }
  const std::uint64_t target = static_cast<std::uint64_t>(std::atoll(argv[1])) << 20;
  // Two passes over the same random sequence: the first counts the clauses for the header.
  std::string header = "c random weighted partial MaxSAT instance for reader benchmarks\np wcnf ";
  append_number(header, kVars);
  header += ' ';
  append_number(header, generate(target, false));
  header += ' ';
  append_number(header, kTop);
  header += '\n';
  std::fwrite(header.data(), 1, header.size(), stdout);
  generate(target, true);
  return 0;
}
