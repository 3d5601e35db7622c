// truvik_to_molvane: solves one MaxSAT instance by running the local-search stage TRUVIK2014, whose output
// is kept in a run file, then the exact stage molvane, which reads that file and writes the answer.
#include <array>
#include <cstdio>
#include <string>

#include "front_end/run_file_name.h"
#include "front_end/stage_runner.h"

namespace {

// The operating system reports the entry function's -1 as this.
constexpr int kUsageErrorStatus = 255;

// Shown in the usage line when we were started without even an argument zero.
constexpr const char* kDefaultProgramName = "truvik_to_molvane";

std::array<front_end::stage_spec, 2> make_stage_table(const std::string& instance_path,
                                                      const std::string& run_file_path) {
  return {{
      {"TRUVIK", "TRUVIK2014", {instance_path, "1", "10"}, run_file_path},
      {"molvane", "molvane", {instance_path, run_file_path}, ""},
  }};
}

}  // namespace

int main(int argc, char* argv[]) {
  std::fputs("c This is the TRUVIK_to_molvane solver, Version: PELLANDRE 2014 (2014.03.28)\n", stdout);
  std::fputs("c Many thanks to the molvane team!\n", stdout);
  if (argc != 2) {
    std::printf("c Usage: %s <instance>\n", argc > 0 && argv[0] != nullptr ? argv[0] : kDefaultProgramName);
    return kUsageErrorStatus;
  }

  const std::string instance_path = argv[1];
  const std::string run_file_path = "./" + front_end::make_run_file_name();
  for (const front_end::stage_spec& stage : make_stage_table(instance_path, run_file_path)) {
    std::printf("c start %s\n", stage.label.c_str());
    front_end::run_stage(stage);
    std::printf("c stop %s\n", stage.label.c_str());
  }
  return 0;
}
