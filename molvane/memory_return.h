// How the program's allocator gives memory back.
#pragma once

namespace molvane {

// Blocks of a megabyte or more (the SAT solver's tables and clause lists, the instance's arrays) are mapped
// on their own and unmapped when freed. By default glibc raises that threshold each time such a block is
// freed, up to 32 MB: the tables CaDiCaL copies as they grow then come from the heap, whose peak stays
// resident after they are freed. Call once, first thing.
void return_large_blocks_when_freed();

}  // namespace molvane
