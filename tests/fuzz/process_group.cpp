/*
 * Walks /proc once and classes a process group by its live members, stopping at the first that
 * handles SIGINT.
 */
#include "tests/fuzz/process_group.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

GroupState interrupt_state(pid_t group) {
  bool alive = false;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    std::getline(stat_file, stat);
    // The name may itself contain spaces or ')', so the fields are read after the last ')'.
    const std::size_t after_name = stat.rfind(')');
    // A process that exits after being listed leaves stat empty and is skipped here.
    if (after_name == std::string::npos) continue;
    std::istringstream fields(stat.substr(after_name + 1));
    char state = 0;
    long parent = 0, process_group = 0;
    // A zombie keeps its entry until reaped, so counting it would hide that the group ended.
    if (!(fields >> state >> parent >> process_group) || process_group != group || state == 'Z') continue;
    alive = true;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      // Signal n is bit n-1 of the hex mask: 4002 shifted by 1 gives 2001, low bit set.
      if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1)
        return GroupState::catches;
    }
  }
  return alive ? GroupState::not_yet : GroupState::ended;
}

}  // namespace fuzz
