#include "molvane/memory_return.h"

#include <malloc.h>

#include <cstddef>

namespace molvane {

void return_large_blocks_when_freed(const maxsat::Instance& instance) {
  constexpr std::size_t kLargeInstanceLiterals = std::size_t{1} << 20;
  if (instance.literals.size() < kLargeInstanceLiterals) return;
  constexpr int kLargeBlock = 1 << 20;
  // Fails only on an invalid value; the default then stays, which is merely less frugal.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace molvane
