// The fuzzer's own picture of an instance: exactly what goes into the file, kept apart from the solver's
// reader so that a fault in that reader cannot hide itself. Clauses are kept as written (empty clauses,
// tautologies, repeated literals and zero weights included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

using Weight = std::uint64_t;
using Cost = unsigned __int128;

inline constexpr Weight kMaxSoftWeight = INT64_MAX;

enum class Header {
  modern,    // no header: `h LITS 0` and `WEIGHT LITS 0`
  wcnf_top,  // `p wcnf VARS CLAUSES TOP`
  wcnf,      // `p wcnf VARS CLAUSES`: every clause soft
  cnf,       // `p cnf VARS CLAUSES`: every clause soft with weight 1
};

struct Clause {
  std::vector<int> lits;
  bool hard = false;
  Weight weight = 1;             // a soft clause's weight (0 allowed: the clause then costs nothing)
  std::string hard_weight_text;  // `p wcnf ... TOP` only: what is written for a hard clause (empty: TOP)
};

struct Instance {
  Header header = Header::modern;
  std::uint64_t declared_vars = 0;     // the p line's variable count
  std::uint64_t declared_clauses = 0;  // the p line's clause count (may disagree with the clauses)
  Weight top = 0;                      // `p wcnf ... TOP`
  std::vector<Clause> clauses;
  // The optimum when the generator built it in (an assignment that meets a lower bound made of disjoint
  // cores): the reference for instances too large to enumerate. Not kept up by edits of the clauses.
  std::optional<Cost> planted_optimum;
  std::uint64_t layout_seed = 0;  // comments and line breaks sprinkled in when written; 0: none
  bool gzip = false;

  bool classic() const { return header != Header::modern; }
  // The largest variable index used by any clause (0 when none is).
  int max_var() const;
  // How many variables the answer's `v` line must cover: the larger of the declared and the used ones.
  std::uint64_t listed_vars() const;
};

// The instance as file text, plain.
std::string to_text(const Instance& instance);

// Writes the instance to `path` (gzip-compressed when instance.gzip). Throws std::runtime_error on failure.
void write_file(const Instance& instance, const std::string& path);

std::string header_name(Header header);
std::string to_decimal(Cost cost);

}  // namespace fuzz
