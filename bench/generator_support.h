// What the benchmarks' instance generators share: a fast deterministic random source and decimal output
// without locale or allocation overhead, so that generating hundreds of megabytes takes seconds.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// xorshift64; `state` must start non-zero.
inline std::uint64_t xorshift(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

inline void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

}  // namespace bench
