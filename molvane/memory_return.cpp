#include "molvane/memory_return.h"

#include <malloc.h>

namespace molvane {

void return_large_blocks_when_freed() {
  constexpr int kLargeBlock = 1 << 20;
  // Fails only on an invalid value; the default then stays, which is merely less frugal.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace molvane
