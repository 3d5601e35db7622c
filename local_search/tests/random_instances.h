// Instances for the tests: written inline, generated at random, and solved by brute force.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "maxsat_core/checker.h"
#include "maxsat_core/instance.h"
#include "rng.h"

namespace truvik::testing {

// A file that removes itself.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    static std::atomic<int> counter{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("truvik_ls_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".wcnf"))
                .string();
    std::ofstream(path_) << text;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Random clauses of 1..max_len distinct variables in the header-less format; roughly one clause in
// `hard_every` is hard, soft weights are drawn from [1, max_weight].
inline std::string random_instance(std::uint64_t seed, int vars, int clauses, int max_len, int hard_every,
                                   std::uint64_t max_weight) {
  Rng rng(seed);
  std::string text;
  for (int c = 0; c < clauses; ++c) {
    const bool hard = hard_every > 0 && rng.below(static_cast<std::uint32_t>(hard_every)) == 0;
    text += hard ? "h" : std::to_string(1 + rng.next() % max_weight);
    const int len = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(max_len)));
    for (int i = 0; i < len; ++i) {
      const int var = 1 + static_cast<int>(rng.below(static_cast<std::uint32_t>(vars)));
      text += rng.coin() ? " " : " -";
      text += std::to_string(var);
    }
    text += " 0\n";
  }
  return text;
}

struct BruteForce {
  bool feasible = false;
  maxsat::Cost optimum = 0;
};

// Tries every assignment: only for a handful of variables.
inline BruteForce brute_force(const maxsat::Instance& instance) {
  BruteForce result;
  maxsat::Assignment model(instance.num_vars + 1, 0);
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << instance.num_vars); ++bits) {
    for (int v = 1; v <= instance.num_vars; ++v) model[v] = (bits >> (v - 1)) & 1;
    const maxsat::Evaluation e = maxsat::evaluate(instance, model);
    if (e.hard_satisfied && (!result.feasible || e.cost < result.optimum)) {
      result.feasible = true;
      result.optimum = e.cost;
    }
  }
  return result;
}

}  // namespace truvik::testing
