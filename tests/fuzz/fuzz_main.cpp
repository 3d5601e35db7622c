// maxsat_fuzz: the differential fuzz campaign's command line.
//
//   maxsat_fuzz --family all --count 200 --seed 1 --time-limit 5 --memory-mb 1024 --bin build/bin
//               --out fuzz-out [--pipeline]
//
// Exit status: 0 when every instance passed, 1 when some failed, 2 on a bad command line.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "tests/fuzz/campaign.h"

namespace {

// The text stops after "families:" because main calls print_families right after it, so the
// printed list comes from the family table itself. The defaults quoted here are plain words: the
// values in force are set in CampaignOptions, GeneratorLimits and parse, and a change there has to
// be repeated here.
const char* const kUsage = R"(usage: maxsat_fuzz [options]
  --family LIST        comma-separated families, 'all', or 'quick' (all but the pathological sizes)
  --count N            instances per family, seeds SEED..SEED+N-1 (default 20)
  --seed S             first seed (default 1)
  --seeds LIST         these seeds instead (comma-separated)
  --time-limit SEC     wall time per run (default 5)
  --budget SEC         families marked (budgeted) are asked to stop after this and judged as stopped
                       runs: a model no worse than the optimum, no proof needed (default 2)
  --memory-mb MB       address-space limit per process (default 1024; 0: none, e.g. under sanitizers)
  --bin DIR            directory of molvane, TRUVIK2014 and truvik_to_molvane (default build/bin)
  --out DIR            work files, failures/ and summaries (default fuzz-out)
  --pipeline           run the whole pipeline (truvik_to_molvane) instead of molvane alone
  --shrink-seconds SEC time spent shrinking each failure (default 120; 0: keep failures as generated)
  --shrinks-per-kind N failures of one family and kind that are shrunk (default 1)
  --max-index N        largest variable index of the sparse family (default 10000000)
  --max-listed N       most variables an answer may have to list (default 10000000)
  --write-only         write the instances (and their answers) to OUT/instances/ and run nothing
  --list-families      print the families and exit
families:
)";

// Empty pieces are dropped, so "tiny,,dense," gives just tiny and dense. Spaces are kept as part
// of a piece.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The words all and quick count only when they are the whole text; inside a comma-separated list
// they are looked up as ordinary family names. Order and repeats are kept as typed, and the first
// unknown name throws, which main turns into the usage text and status 2.
std::vector<std::string> family_list(const std::string& text) {
  std::vector<std::string> names;
  if (text == "all" || text == "quick") {
    for (const fuzz::Family& family : fuzz::families()) {
      if (text == "all" || !family.pathological_size) names.push_back(family.name);
    }
    return names;
  }
  for (const std::string& name : split(text)) {
    if (!fuzz::is_family(name)) throw std::invalid_argument("unknown family '" + name + "'");
    names.push_back(name);
  }
  return names;
}

void print_families(std::ostream& out) {
  for (const fuzz::Family& family : fuzz::families()) {
    out << "  " << family.name << ": " << family.description << (family.proof_budgeted ? " (budgeted)" : "")
        << "\n";
  }
}

// A bad number needs no check of its own here: std::stoull, std::stod and their kin throw
// exceptions derived from std::exception, which main catches like the ones thrown below. When an
// option is repeated the last value wins, except that --seeds adds to the seeds already given.
fuzz::CampaignOptions parse(int argc, char** argv) {
  fuzz::CampaignOptions options;
  options.bin_dir = "build/bin";
  options.out_dir = "fuzz-out";
  std::string families = "all";
  std::uint64_t first_seed = 1;
  std::uint64_t count = 20;
  std::vector<std::uint64_t> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options without a value are handled before the check for a following argument; otherwise
    // --pipeline at the end of the line would be refused.
    if (arg == "--pipeline") {
      options.program = fuzz::Program::pipeline;
      continue;
    }
    if (arg == "--write-only") {
      options.write_only = true;
      continue;
    }
    // Leaves at once with status 0, so arguments after this one are not looked at.
    if (arg == "--list-families") {
      print_families(std::cout);
      std::exit(0);
    }
    if (i + 1 >= argc) throw std::invalid_argument("option " + arg + " needs a value");
    // Moves i past the value as well, so the loop does not read it as an option.
    const std::string value = argv[++i];
    if (arg == "--family") {
      families = value;
    } else if (arg == "--count") {
      count = std::stoull(value);
    } else if (arg == "--seed") {
      first_seed = std::stoull(value);
    } else if (arg == "--seeds") {
      for (const std::string& seed : split(value)) seeds.push_back(std::stoull(seed));
    } else if (arg == "--time-limit") {
      options.time_limit = std::stod(value);
    } else if (arg == "--budget") {
      options.budget_seconds = std::stod(value);
    } else if (arg == "--memory-mb") {
      options.memory_mb = std::stol(value);
    } else if (arg == "--bin") {
      options.bin_dir = value;
    } else if (arg == "--out") {
      options.out_dir = value;
    } else if (arg == "--shrink-seconds") {
      options.shrink_seconds = std::stod(value);
    } else if (arg == "--shrinks-per-kind") {
      options.shrinks_per_signature = std::stoi(value);
    } else if (arg == "--max-index") {
      options.limits.max_index = std::stoi(value);
    } else if (arg == "--max-listed") {
      options.limits.max_listed_vars = std::stoull(value);
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  // Looked up only after the loop, so just the last --family given is checked.
  options.families = family_list(families);
  // An explicit list makes --seed and --count irrelevant. Without one, --seed 5 --count 3 gives
  // the seeds 5, 6 and 7.
  if (seeds.empty()) {
    for (std::uint64_t k = 0; k < count; ++k) seeds.push_back(first_seed + k);
  }
  options.seeds = seeds;
  // The sparse family draws indices from 1 up to this limit, so a lower limit would leave it an
  // empty range.
  if (options.limits.max_index < 1) throw std::invalid_argument("--max-index must be at least 1");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  fuzz::CampaignOptions options;
  try {
    options = parse(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "maxsat_fuzz: " << error.what() << "\n" << kUsage;
    print_families(std::cerr);
    return 2;
  }
  try {
    // The number of failures is reduced to 0 or 1 because POSIX hands the parent only the low
    // eight bits of an exit status: 256 failures would otherwise read as success.
    return fuzz::run_campaign(options, std::cout) == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    // An exception from the campaign itself also ends with 2, but without the usage text, so that
    // 1 keeps meaning that instances failed.
    std::cerr << "maxsat_fuzz: " << error.what() << "\n";
    return 2;
  }
}
