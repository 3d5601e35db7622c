/*
 * Reads /proc/self afresh on each call and keeps nothing in between, so a test can take a figure
 * before and after some code and compare the two.
 */
#include "test_support/process_stats.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace test_support {

std::size_t thread_count() {
  std::size_t threads = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  return threads;
}

std::size_t thread_count_before_threads() {
  std::thread([] {}).join();
  return thread_count();
}

std::size_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // stoull skips the padding and stops at the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // in kB
  }
  return 0;
}

}  // namespace test_support
