// Filling big arrays in pieces that a stop request can come between: the first write to hundreds of
// megabytes of fresh memory (the system clears every page first) takes longer than a stop may wait.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace maxsat {

// Sets `v` to `count` copies of `value`, a few megabytes at a time, asking `should_stop` before each
// piece. Returns false, `v` left short, once it answers true.
template <class T>
bool assign_in_pieces(std::vector<T>& v, std::size_t count, const T& value,
                      const std::function<bool()>& should_stop) {
  constexpr std::size_t kPiece = (std::size_t{1} << 22) / sizeof(T) + 1;
  v.clear();
  v.reserve(count);
  for (std::size_t at = 0; at < count; at += kPiece) {
    if (should_stop && should_stop()) return false;
    v.resize(std::min(count, at + kPiece), value);
  }
  return true;
}

}  // namespace maxsat
