/*
 * Turns a parsed instance into flat arrays for the local search. build_formula copies the clauses
 * one by one, encoded and normalised, and keeps tautologies and empty clauses out of the arrays.
 * The occurrence lists and the lower bound are derived last, because both need the complete clause
 * list and the bound also needs the constant cost gathered on the way.
 */
#include "formula.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace truvik {
namespace {

Lit encode(int dimacs) {
  // Widened before negation, which would overflow for the smallest int. 5 becomes 10 and -5
  // becomes 11, so opposite literals sort side by side.
  const auto var = static_cast<std::uint32_t>(dimacs > 0 ? dimacs : -static_cast<std::int64_t>(dimacs));
  return 2 * var + (dimacs < 0 ? 1 : 0);
}

// Sorts and merges duplicates; returns false for a tautology (x and not x side by side after sorting).
bool normalise(std::vector<Lit>& clause) {
  std::sort(clause.begin(), clause.end());
  clause.erase(std::unique(clause.begin(), clause.end()), clause.end());
  for (std::size_t i = 1; i < clause.size(); ++i) {
    if (var_of(clause[i]) == var_of(clause[i - 1])) return false;
  }
  return true;
}

// A counting sort: counts are stored one place ahead, so the running sum makes occ_begin[v] the
// start of v's list and occ_begin[v + 1] its end.
void build_occurrences(Formula& f) {
  std::vector<std::size_t> count(f.num_vars + 2, 0);
  for (Lit lit : f.lits) ++count[var_of(lit) + 1];
  f.occ_begin.assign(f.num_vars + 2, 0);
  for (std::uint32_t v = 1; v <= f.num_vars + 1; ++v) f.occ_begin[v] = f.occ_begin[v - 1] + count[v];
  f.occs.resize(f.lits.size());
  std::vector<std::size_t> next(f.occ_begin.begin(), f.occ_begin.end() - 1);
  for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
    // The low bit equals the value that satisfies the clause: clause 3 is stored as 7 under x and
    // as 6 under not x.
    for (Lit lit : f.clause(c)) f.occs[next[var_of(lit)]++] = 2 * c + (is_negated(lit) ? 0 : 1);
  }
}

// Any value of a variable falsifies its unit clauses of the other sign, and different variables
// share no unit clause, so the costs add up. Soft weights 5 for x and 3 for not x cost at least 3;
// a hard not x raises that to 5.
void compute_lower_bound(Formula& f) {
  std::vector<maxsat::Cost> soft_pos(f.num_vars + 1, 0), soft_neg(f.num_vars + 1, 0);
  std::vector<std::uint8_t> hard_pos(f.num_vars + 1, 0), hard_neg(f.num_vars + 1, 0);
  for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
    auto clause = f.clause(c);
    if (clause.size() != 1) continue;
    const std::uint32_t v = var_of(clause[0]);
    const bool neg = is_negated(clause[0]);
    if (f.is_hard(c)) {
      (neg ? hard_neg : hard_pos)[v] = 1;
    } else {
      (neg ? soft_neg : soft_pos)[v] += f.weights[c];
    }
  }
  f.lower_bound = f.constant_cost;
  for (std::uint32_t v = 1; v <= f.num_vars; ++v) {
    if (hard_pos[v] && hard_neg[v]) continue;  // infeasible anyway
    if (hard_pos[v]) {
      f.lower_bound += soft_neg[v];
    } else if (hard_neg[v]) {
      f.lower_bound += soft_pos[v];
    } else {
      f.lower_bound += std::min(soft_pos[v], soft_neg[v]);
    }
  }
}

}  // namespace

Formula build_formula(const maxsat::Instance& instance, const std::function<bool()>& should_stop) {
  constexpr std::size_t kClausesBetweenLooks = 1 << 14;
  // Below this limit 2 * index + 1 fits in 32 bits, as encoded literals and occurrences need.
  constexpr std::size_t kIndexLimit = std::numeric_limits<std::uint32_t>::max() / 2;
  if (instance.num_clauses() >= kIndexLimit || static_cast<std::size_t>(instance.num_vars) >= kIndexLimit) {
    throw std::length_error("instance too large for the local search (more than 2^31 clauses or variables)");
  }
  Formula f;
  f.num_vars = static_cast<std::uint32_t>(instance.num_vars);
  f.lits.reserve(instance.literals.size());
  f.weights.reserve(instance.num_clauses());
  f.clause_begin.reserve(instance.num_clauses() + 1);
  std::vector<Lit> clause;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (i % kClausesBetweenLooks == 0 && should_stop && should_stop()) throw SetUpStopped();
    clause.clear();
    for (int lit : instance.clause(i)) clause.push_back(encode(lit));
    if (!normalise(clause)) continue;
    const bool hard = instance.is_hard(i);
    if (clause.empty()) {
      // No assignment satisfies an empty clause, so a hard one rules out every model and a soft
      // one is a fixed cost.
      if (hard)
        f.has_empty_hard = true;
      else
        f.constant_cost += instance.weights[i];
      continue;
    }
    f.lits.insert(f.lits.end(), clause.begin(), clause.end());
    f.clause_begin.push_back(f.lits.size());
    f.weights.push_back(instance.weights[i]);
    if (!hard) ++f.num_soft;
  }
  build_occurrences(f);
  compute_lower_bound(f);
  return f;
}

}  // namespace truvik
