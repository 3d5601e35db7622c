/*
 * Supplies the answer a solver's result is compared with. Small instances are solved by trying
 * every assignment on bit masks; larger ones fall back to the optimum the generator planted, if
 * there is one. Where both are available, planting_disagrees checks the plant against the
 * enumeration.
 */
#include "tests/fuzz/oracle.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace fuzz {
namespace {

// A clause over the occurring variables, numbered 0..k-1: satisfied by assignment bits `a` when
// (a & positive) | (~a & negative) is not zero. An empty clause is never satisfied; a tautology always is.
struct MaskClause {
  std::uint32_t positive = 0;
  std::uint32_t negative = 0;
  Weight weight = 0;
  bool satisfied_by(std::uint32_t a) const { return ((a & positive) | (~a & negative)) != 0; }
};

}  // namespace

std::optional<OracleAnswer> solve_by_enumeration(const Instance& instance) {
  // Keys are collected first and numbered afterwards in ascending order, so variables 5 and
  // 10000000 become bits 0 and 1. The cost depends on how many variables occur, not on their
  // indices.
  std::map<int, int> bit_of;
  for (const Clause& clause : instance.clauses) {
    for (int lit : clause.lits) bit_of.emplace(std::abs(lit), 0);
  }
  // An empty result means too large to enumerate; a contradiction among the hard clauses is
  // reported through hard_satisfiable instead.
  if (bit_of.size() > static_cast<std::size_t>(kMaxOracleVars)) return std::nullopt;
  int next = 0;
  for (auto& entry : bit_of) entry.second = next++;

  std::vector<MaskClause> hard, soft;
  for (const Clause& clause : instance.clauses) {
    MaskClause mask;
    for (int lit : clause.lits) {
      (lit > 0 ? mask.positive : mask.negative) |= std::uint32_t{1} << bit_of[std::abs(lit)];
    }
    mask.weight = clause.weight;
    if (clause.hard) {
      hard.push_back(mask);
    } else if (clause.weight > 0) {
      soft.push_back(mask);
    }
  }

  OracleAnswer answer;
  // With no variables this is 1, so an instance of empty clauses only is still evaluated once.
  const std::uint64_t assignments = std::uint64_t{1} << bit_of.size();
  for (std::uint64_t bits = 0; bits < assignments; ++bits) {
    const auto a = static_cast<std::uint32_t>(bits);
    bool feasible = true;
    for (const MaskClause& clause : hard) {
      if (!clause.satisfied_by(a)) {
        feasible = false;
        break;
      }
    }
    if (!feasible) continue;
    Cost cost = 0;
    for (const MaskClause& clause : soft) {
      if (!clause.satisfied_by(a)) cost += clause.weight;
    }
    // hard_satisfiable also records whether a cost has been stored yet, so it must be tested
    // before the next line sets it.
    if (!answer.hard_satisfiable || cost < answer.optimum) answer.optimum = cost;
    answer.hard_satisfiable = true;
  }
  return answer;
}

std::optional<OracleAnswer> reference_answer(const Instance& instance) {
  if (std::optional<OracleAnswer> enumerated = solve_by_enumeration(instance)) return enumerated;
  if (instance.planted_optimum) return OracleAnswer{true, *instance.planted_optimum};
  return std::nullopt;
}

// An empty result covers three cases: nothing planted, too large to enumerate, or both agree. It
// is therefore no proof that the plant was checked.
std::optional<std::string> planting_disagrees(const Instance& instance) {
  if (!instance.planted_optimum) return std::nullopt;
  const std::optional<OracleAnswer> enumerated = solve_by_enumeration(instance);
  if (!enumerated) return std::nullopt;
  if (!enumerated->hard_satisfiable)
    return "planted optimum " + to_decimal(*instance.planted_optimum) +
           ", but the hard clauses have no model";
  if (enumerated->optimum == *instance.planted_optimum) return std::nullopt;
  return "planted optimum " + to_decimal(*instance.planted_optimum) + ", enumerated " +
         to_decimal(enumerated->optimum);
}

}  // namespace fuzz
