// A small seeded generator whose sequence is the same with every compiler and library (the standard
// distributions are not), so that a seed names the same instance everywhere.
#pragma once

#include <cstdint>

namespace fuzz {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  std::uint64_t below(std::uint64_t n) {
    return static_cast<std::uint64_t>((unsigned __int128)next() * n >> 64);
  }
  // Uniform in [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
  }
  bool chance(std::uint64_t numerator, std::uint64_t denominator) { return below(denominator) < numerator; }

 private:
  std::uint64_t state_;
};

// Mixes two numbers into one seed (used to give each family its own stream for the same seed).
inline std::uint64_t mix_seed(std::uint64_t a, std::uint64_t b) {
  Random random(a ^ (b * 0xD1B54A32D192ED03ULL));
  return random.next();
}

}  // namespace fuzz
