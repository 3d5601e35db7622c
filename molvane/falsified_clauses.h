// The list --falsified writes: the soft clauses the answer's model falsifies, a line each,
// "POSITION WEIGHT LITERALS 0". POSITION counts the file's soft clauses from 1 in file order, those the
// reader dropped included, so that it names the clause in the file whatever the reader made of it; the
// literals are the file's indices, each once, ordered by variable. Dropped clauses are never listed:
// tautologies always hold, and a zero-weight clause costs nothing. An empty soft clause is always listed.
#pragma once

#include "maxsat_core/instance.h"
#include "maxsat_core/reader.h"

namespace molvane {

// Writes the list for `model` to `fd` in pieces; false when a write fails (errno says why).
bool write_falsified_clauses(int fd, const maxsat::Instance& instance,
                             const maxsat::SoftClausePositions& positions, const maxsat::Assignment& model);

}  // namespace molvane
