// The caller's variables, numbered densely for the engines in the order they first appear, so that a
// caller using indices up to 2^31-1 costs no more than one using 1..n.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace molvane::library {

class VariableMap {
 public:
  // The engines' literal for the caller's `lit`, numbering its variable if it is new.
  // Requires: lit is neither 0 nor INT32_MIN.
  int internal(std::int32_t lit);
  // The engines' variable for the caller's variable, 0 when it was never given.
  int find(std::int32_t var) const;
  int size() const { return static_cast<int>(external_.size()) - 1; }

 private:
  std::unordered_map<std::int32_t, int> internal_;
  std::vector<std::int32_t> external_{0};  // by internal variable (index 0 unused)
};

// Neither 0 nor INT32_MIN, whose negation does not exist.
inline bool is_literal(std::int32_t lit) { return lit != 0 && lit != INT32_MIN; }

}  // namespace molvane::library
