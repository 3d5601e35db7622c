// How the program's allocator gives memory back.
#pragma once

#include "maxsat_core/instance.h"

namespace molvane {

// On a large instance, blocks of a megabyte or more (the SAT solver's tables and clause lists) are mapped
// on their own and unmapped when freed. By default glibc raises that threshold each time such a block is
// freed, up to 32 MB: the tables CaDiCaL copies as they grow then come from the heap, whose peak stays
// resident after they are freed. Small instances keep the default: there, mapping and unmapping blocks
// that come and go by the thousand cost more system time than the whole search (0.5 s against 0.3 s).
void return_large_blocks_when_freed(const maxsat::Instance& instance);

}  // namespace molvane
