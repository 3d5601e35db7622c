#include "greedy_start/clause_formula.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "maxsat_core/fill_in_pieces.h"
#include "maxsat_core/huge_pages.h"
#include "maxsat_core/stop_poll.h"
#include "maxsat_core/stop_signals.h"

namespace greedy {
namespace {

Lit encode(int dimacs) {
  const auto var = static_cast<std::uint32_t>(dimacs > 0 ? dimacs : -static_cast<std::int64_t>(dimacs));
  return 2 * var + (dimacs < 0 ? 1 : 0);
}

void check_fits(const maxsat::Instance& instance) {
  constexpr std::size_t kIndexLimit = std::numeric_limits<std::uint32_t>::max() / 2;
  if (instance.num_clauses() >= kIndexLimit || static_cast<std::size_t>(instance.num_vars) >= kIndexLimit ||
      instance.literals.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error(
        "instance too large for the local search (more than 2^31 clauses or variables, or 2^32 literals)");
  }
}

// For a build step's pass over the clauses or literals: asks `should_stop` (may be empty) every so many.
auto build_poll(const std::function<bool()>& should_stop) {
  return maxsat::StopPoll(maxsat::poll_interval::kClauseRead,
                          [&should_stop] { return should_stop && should_stop(); });
}

// Rewrites each clause in place, front to back: a clause never moves to the right, so the clauses still to
// be read are intact. Kept clauses get their end in clause_begin and their weight moved down.
// `compacted` follows the clauses done, so that a stop part way can be undone.
void compact_clauses(Formula& f, const std::vector<std::size_t>& begin,
                     const std::function<bool()>& should_stop, std::size_t& compacted) {
  Lit* const lits = reinterpret_cast<Lit*>(f.lit_store.data());
  const std::size_t num_clauses = begin.size() - 1;
  maxsat::reserve_with_huge_pages(f.clause_begin, num_clauses + 1);
  std::size_t out = 0, kept = 0;
  auto stop_poll = build_poll(should_stop);
  for (std::size_t i = 0; i < num_clauses; ++i) {
    compacted = i;
    if (stop_poll()) throw SetUpStopped();
    Lit* const clause = lits + out;
    const std::size_t size = begin[i + 1] - begin[i];
    // The instance's clauses are in normal form (sorted, no repeats, no tautologies): encoding keeps it.
    for (std::size_t j = 0; j < size; ++j) clause[j] = encode(static_cast<int>(lits[begin[i] + j]));
    const maxsat::Weight weight = f.weights[i];
    if (size == 0) {
      f.empty_clauses.emplace_back(i, weight);
      if (weight == maxsat::kHardWeight)
        f.has_empty_hard = true;
      else
        f.constant_cost += weight;
      continue;
    }
    out += size;
    f.clause_begin.push_back(static_cast<std::uint32_t>(out));
    f.weights[kept++] = weight;
    if (weight != maxsat::kHardWeight) ++f.num_soft;
  }
  compacted = num_clauses;
  f.lit_store.resize(out);
  f.weights.resize(kept);
}

// Occurrence lists, in clause order for each variable, built in two passes that stay within the caches:
// a direct counting sort would update a random variable's counter and write to a random place for every
// literal, which on millions of clauses costs more than reading them. The occurrences first go, in clause
// order, to buckets of a few thousand variables each, through one write stream per bucket: straight into
// the bucket's stretch of the lists, with the variable's place within its bucket in a side array. Then
// each bucket, small enough to stay in the cache, is sorted by that place within its own stretch.
constexpr int kBucketShift = 12;  // 4096 variables per bucket
using PlaceInBucket = std::uint16_t;
static_assert(kBucketShift <= 16, "a variable's place in its bucket must fit a PlaceInBucket");

// The side array, four places to a word, in the formula's spare memory (grown when it is too small).
class Places {
 public:
  Places(std::vector<std::size_t>& words, std::size_t count, const std::function<bool()>& should_stop)
      : words_(words) {
    const std::size_t needed = (count + kPerWord - 1) / kPerWord;
    if (words_.capacity() < needed) {
      words_ = {};
      maxsat::reserve_with_huge_pages(words_, needed);
    }
    if (!maxsat::assign_in_pieces(words_, needed, std::size_t{0}, should_stop)) throw SetUpStopped();
  }
  void set(std::size_t i, PlaceInBucket place) {
    words_[i / kPerWord] |= std::size_t{place} << (kBits * (i % kPerWord));
  }
  PlaceInBucket operator[](std::size_t i) const {
    return static_cast<PlaceInBucket>(words_[i / kPerWord] >> (kBits * (i % kPerWord)));
  }

 private:
  static constexpr std::size_t kBits = 8 * sizeof(PlaceInBucket);
  static constexpr std::size_t kPerWord = sizeof(std::size_t) / sizeof(PlaceInBucket);
  std::vector<std::size_t>& words_;
};

void build_occurrences(Formula& f, const std::function<bool()>& should_stop) {
  const auto* const lits = reinterpret_cast<const Lit*>(f.lit_store.data());
  const std::size_t num_lits = f.lit_store.size();
  const std::size_t num_buckets = (std::size_t{f.num_vars} >> kBucketShift) + 1;
  std::vector<std::size_t> bucket_begin(num_buckets + 1, 0);
  auto literal_poll = build_poll(should_stop);
  for (std::size_t i = 0; i < num_lits; ++i) {
    if (literal_poll()) throw SetUpStopped();
    ++bucket_begin[(var_of(lits[i]) >> kBucketShift) + 1];
  }
  for (std::size_t b = 1; b <= num_buckets; ++b) bucket_begin[b] += bucket_begin[b - 1];

  constexpr std::uint32_t kPlaceMask = (1u << kBucketShift) - 1;
  maxsat::reserve_with_huge_pages(f.occs, num_lits);
  if (!maxsat::assign_in_pieces(f.occs, num_lits, Occurrence{0}, should_stop)) throw SetUpStopped();
  Places place(f.spare, num_lits, should_stop);
  std::vector<std::size_t> next(bucket_begin.begin(), bucket_begin.end() - 1);
  auto clause_poll = build_poll(should_stop);
  for (std::uint32_t c = 0; c < f.num_clauses(); ++c) {
    if (clause_poll()) throw SetUpStopped();
    for (Lit lit : f.clause(c)) {
      const std::size_t at = next[var_of(lit) >> kBucketShift]++;
      f.occs[at] = 2 * c + (is_negated(lit) ? 0 : 1);
      place.set(at, static_cast<PlaceInBucket>(var_of(lit) & kPlaceMask));
    }
  }

  maxsat::reserve_with_huge_pages(f.occ_begin, std::size_t{f.num_vars} + 2);
  f.occ_begin.assign(std::size_t{f.num_vars} + 2, static_cast<std::uint32_t>(num_lits));
  std::vector<std::uint32_t> cursor(std::size_t{1} << kBucketShift);
  std::vector<Occurrence> bucket;
  for (std::size_t b = 0; b < num_buckets; ++b) {
    if (should_stop && should_stop()) throw SetUpStopped();  // a bucket holds a few thousand variables
    const std::size_t first_var = b << kBucketShift;
    const std::size_t vars = std::min(cursor.size(), std::size_t{f.num_vars} + 1 - first_var);
    const std::size_t begin = bucket_begin[b], size = bucket_begin[b + 1] - begin;
    std::fill(cursor.begin(), cursor.end(), 0);
    for (std::size_t i = begin; i < begin + size; ++i) ++cursor[place[i]];
    auto position = static_cast<std::uint32_t>(begin);
    for (std::size_t v = 0; v < vars; ++v) {
      f.occ_begin[first_var + v] = position;
      position += std::exchange(cursor[v], position);
    }
    bucket.assign(f.occs.begin() + static_cast<std::ptrdiff_t>(begin),
                  f.occs.begin() + static_cast<std::ptrdiff_t>(begin + size));
    for (std::size_t i = 0; i < size; ++i) f.occs[cursor[place[begin + i]]++] = bucket[i];
  }
  f.spare.clear();
}

void take_into(Formula& f, maxsat::Instance& instance, const std::function<bool()>& should_stop,
               TakingProgress& taking) {
  check_fits(instance);
  std::vector<std::size_t> no_clauses{0};  // allocated before anything is taken
  f.num_vars = static_cast<std::uint32_t>(instance.num_vars);
  f.lit_store = std::move(instance.literals);
  f.weights = std::move(instance.weights);
  instance.literals.clear();
  instance.weights.clear();
  // The instance's clause offsets, once the clauses are in place, serve as scratch memory and then as
  // the formula's spare.
  f.spare = std::exchange(instance.clause_begin, std::move(no_clauses));
  taking.taken = true;
  maxsat::enter_phase("compacting the clauses");
  compact_clauses(f, f.spare, should_stop, taking.clauses_compacted);
  taking.compacted = true;
  f.spare.clear();
  maxsat::enter_phase("building occurrence lists");
  build_occurrences(f, should_stop);
}

int decode(Lit lit) {
  const auto var = static_cast<int>(var_of(lit));
  return is_negated(lit) ? -var : var;
}

// Undoes what taking did, without allocating: the literals decoded in place (compaction never moves
// them, since only empty clauses are dropped), the weights of the empty clauses merged back from the
// end, and the clause offsets rebuilt in `begin` (capacity reserved by the caller) once compaction has
// overwritten the instance's own.
void give_back(Formula& f, maxsat::Instance& instance, const TakingProgress& taking,
               std::vector<std::size_t>& begin) {
  if (!taking.taken) return;
  const std::size_t clauses =
      taking.compacted ? f.num_clauses() + f.empty_clauses.size() : taking.clauses_compacted;
  if (taking.compacted) {
    begin.assign(1, 0);
    std::size_t kept = 0, empty = 0;
    for (std::size_t i = 0; i < clauses; ++i) {
      const bool is_empty = empty < f.empty_clauses.size() && f.empty_clauses[empty].first == i;
      const std::size_t size = is_empty ? 0 : f.clause_begin[kept + 1] - f.clause_begin[kept];
      empty += is_empty ? 1 : 0;
      kept += is_empty ? 0 : 1;
      begin.push_back(begin.back() + size);
    }
    f.weights.resize(clauses);  // within the capacity the instance's weights had
  } else {
    begin = std::move(f.spare);  // untouched until compaction is done
  }
  for (std::size_t i = 0; i < begin[clauses]; ++i) f.lit_store[i] = decode(static_cast<Lit>(f.lit_store[i]));
  std::size_t kept = clauses;
  for (const auto& [index, weight] : f.empty_clauses) kept -= index < clauses ? 1 : 0;
  auto empty = f.empty_clauses.rbegin();
  while (empty != f.empty_clauses.rend() && empty->first >= clauses) ++empty;
  for (std::size_t i = clauses; i-- > 0;) {
    if (empty != f.empty_clauses.rend() && empty->first == i) {
      f.weights[i] = (empty++)->second;
    } else {
      f.weights[i] = f.weights[--kept];
    }
  }
  instance.literals = std::move(f.lit_store);
  instance.weights = std::move(f.weights);
  instance.clause_begin = std::move(begin);
  std::vector<Occurrence>().swap(f.occs);
  std::vector<std::uint32_t>().swap(f.occ_begin);
  std::vector<std::uint32_t>().swap(f.clause_begin);
}

}  // namespace

Formula take_formula(maxsat::Instance& instance, const std::function<bool()>& should_stop) {
  Formula f;
  TakingProgress taking;
  take_into(f, instance, should_stop, taking);
  return f;
}

ClauseLoan::ClauseLoan(maxsat::Instance& instance) : instance_(instance) {}

void ClauseLoan::take(const std::function<bool()>& should_stop) {
  begin_for_return_.reserve(instance_.clause_begin.size());
  try {
    take_into(*formula_, instance_, should_stop, progress_);
  } catch (const SetUpStopped&) {
    progress_.taken = false;  // forfeit: the instance is left without clauses
    throw;
  } catch (...) {
    give_back(*formula_, instance_, progress_, begin_for_return_);
    progress_.taken = false;
    throw;
  }
}

ClauseLoan::~ClauseLoan() {
  if (formula_) give_back(*formula_, instance_, progress_, begin_for_return_);
}

std::unique_ptr<Formula> ClauseLoan::forfeit() {
  progress_.taken = false;
  return std::move(formula_);
}

namespace {

// A copy made in pieces, asking between them whether to stop: one copy of a few hundred megabytes takes
// longer than a stop request may wait.
template <class T>
std::vector<T> copy_in_pieces(const std::vector<T>& from, const std::function<bool()>& should_stop) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<T> to;
  to.reserve(from.size());
  for (std::size_t at = 0; at < from.size(); at += kPiece) {
    if (should_stop && should_stop()) throw SetUpStopped();
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
              from.begin() + static_cast<std::ptrdiff_t>(std::min(from.size(), at + kPiece)));
  }
  return to;
}

}  // namespace

Formula build_formula(const maxsat::Instance& instance, const std::function<bool()>& should_stop) {
  maxsat::enter_phase("copying the clauses");
  maxsat::Instance clauses;
  clauses.num_vars = instance.num_vars;
  clauses.literals = copy_in_pieces(instance.literals, should_stop);
  clauses.clause_begin = copy_in_pieces(instance.clause_begin, should_stop);
  clauses.weights = copy_in_pieces(instance.weights, should_stop);
  return take_formula(clauses, should_stop);
}

}  // namespace greedy
