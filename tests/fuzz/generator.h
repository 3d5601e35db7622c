// Instance families for the differential campaign. Each instance is a pure function of (family, seed,
// limits): the same triple writes the same file everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_instance.h"

namespace fuzz {

struct GeneratorLimits {
  // The most variables an answer's `v` line may have to list. Instances that declare more (a `p` line
  // up to 2147483646) are given contradictory hard clauses, so that the right answer carries no model.
  std::uint64_t max_listed_vars = 10'000'000;
  // The largest variable index a clause may use.
  int max_index = 10'000'000;
};

struct Family {
  std::string name;
  std::string description;
  bool pathological_size;  // huge indices or declared counts: slow to list, left out of quick batches
  // A proof may take longer than a run's budget: such a run is interrupted (SIGINT) at the budget and
  // judged as an interrupted one (its best model checked, no proof asked for).
  bool proof_budgeted;
};

const Family* find_family(const std::string& name);

const std::vector<Family>& families();
bool is_family(const std::string& name);

Instance generate(const std::string& family, std::uint64_t seed, const GeneratorLimits& limits);

}  // namespace fuzz
