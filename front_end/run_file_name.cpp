#include "front_end/run_file_name.h"

#include <unistd.h>

#include <ctime>

namespace front_end {

namespace {

// Keeps the low 32 bits of the clock as a two's-complement signed value, so that from 2^31 seconds on the
// time wraps into negative numbers instead of growing a digit.
std::int32_t low_32_bits_signed(std::int64_t clock_seconds) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_seconds));
}

}  // namespace

std::string format_run_file_name(pid_t process_id, std::int64_t clock_seconds) {
  // std::to_string writes plain digits and a leading minus sign whatever the locale.
  return "truvik_res_" + std::to_string(process_id) + "_" + std::to_string(low_32_bits_signed(clock_seconds));
}

std::string make_run_file_name() {
  const pid_t process_id = getpid();
  const std::time_t now = std::time(nullptr);
  return format_run_file_name(process_id, static_cast<std::int64_t>(now));
}

}  // namespace front_end
