// A differential campaign: instances from the chosen families and seeds, each solved by the program under
// test and by enumeration, every disagreement, hang or blow-up shrunk and kept as a fixture.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/answer_check.h"
#include "tests/fuzz/generator.h"

namespace fuzz {

struct CampaignOptions {
  std::vector<std::string> families;  // in this order
  std::vector<std::uint64_t> seeds;   // each family gets each of these seeds
  Program program = Program::molvane;
  std::string bin_dir;  // holds molvane, TRUVIK2014 and truvik_to_molvane
  std::string out_dir;  // work files, failures/ and summary.txt
  double time_limit = 5;
  double budget_seconds = 2;  // families whose proofs may take longer: stopped after this, then judged
  long memory_mb = 1024;
  double shrink_seconds = 120;    // per failure; 0: keep failures as generated
  int shrinks_per_signature = 1;  // failures of one (family, kind) shrunk; the rest are kept as generated
  GeneratorLimits limits;
  bool write_only = false;  // write the instances to OUT/instances/ and run nothing
};

// Prints progress and the totals per family to `log`. Returns the number of failing instances.
int run_campaign(const CampaignOptions& options, std::ostream& log);

}  // namespace fuzz
