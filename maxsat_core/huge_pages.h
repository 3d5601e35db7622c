// Big arrays reserved with the advice to back them with 2 MB pages: on arrays of many megabytes that saves
// most of the page faults when they are first written, and most of the address-translation misses when
// they are read at random. Only advice: the kernel may ignore it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace maxsat {

template <class T>
void reserve_with_huge_pages(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(v.data());
  std::uintptr_t end = begin + v.capacity() * sizeof(T);
  begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
  end &= ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace maxsat
