#include "maxsat_core/instance.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <optional>

#include "maxsat_core/fill_in_pieces.h"

namespace maxsat {

Cost Instance::total_soft_weight() const {
  Cost total = 0;
  for (Weight w : weights) {
    if (w != kHardWeight) total += w;
  }
  return total;
}

void Instance::add_clause(std::span<const int> lits, Weight weight) {
  assert(weight > 0);
  for (int lit : lits) {
    assert(lit != 0 && lit >= -kMaxVariable && lit <= kMaxVariable);
    num_vars = std::max(num_vars, std::abs(lit));
  }
  const std::size_t start = literals.size();
  literals.insert(literals.end(), lits.begin(), lits.end());
  const std::size_t size = normalize_clause(literals.data() + start, lits.size());
  if (size == kTautology) {
    literals.resize(start);
    return;
  }
  literals.resize(start + size);
  clause_begin.push_back(literals.size());
  weights.push_back(weight);
}

std::size_t normalize_clause(int* lits, std::size_t size) {
  // Clauses are short as a rule: insertion sort beats std::sort there.
  constexpr std::size_t kInsertionSortLimit = 16;
  if (size <= kInsertionSortLimit) {
    for (std::size_t i = 1; i < size; ++i) {
      const int lit = lits[i];
      std::size_t j = i;
      for (; j > 0 && literal_before(lit, lits[j - 1]); --j) lits[j] = lits[j - 1];
      lits[j] = lit;
    }
  } else {
    std::sort(lits, lits + size, literal_before);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (kept > 0 && lits[i] == lits[kept - 1]) continue;
    if (kept > 0 && lits[i] == -lits[kept - 1]) return kTautology;
    lits[kept++] = lits[i];
  }
  return kept;
}

int Instance::variable_of_original(int index) const {
  if (!renumbered()) return index >= 1 && index <= num_vars ? index : 0;
  const auto at = std::lower_bound(original_index.begin() + 1, original_index.end(), index);
  return at != original_index.end() && *at == index ? static_cast<int>(at - original_index.begin()) : 0;
}

Assignment from_original_numbering(const Instance& instance, const Assignment& by_file_index) {
  Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 0);
  for (int var = 1; var <= instance.num_vars; ++var) {
    const auto index = static_cast<std::size_t>(instance.original_variable(var));
    model[static_cast<std::size_t>(var)] = index < by_file_index.size() ? by_file_index[index] : 0;
  }
  return model;
}

namespace {

// A pass over millions of literals asks whether to stop every this many of them.
constexpr std::size_t kLiteralsBetweenLooks = 1 << 16;

// Applies `step` to every literal, asking `should_stop` between pieces; false once it answered true.
template <class Literals, class Step>
bool each_literal(Literals& literals, const std::function<bool()>& should_stop, Step step) {
  for (std::size_t at = 0; at < literals.size(); at += kLiteralsBetweenLooks) {
    if (should_stop && should_stop()) return false;
    const std::size_t end = std::min(literals.size(), at + kLiteralsBetweenLooks);
    for (std::size_t i = at; i < end; ++i) step(literals[i]);
  }
  return true;
}

// The literals' indices, sorted, each once, with 0 in front. A radix sort (11 bits a pass) rather than one
// call of std::sort: its passes are plain loops that can ask `should_stop` between pieces, where sorting
// tens of millions of indices in one call takes longer than a stop request may wait. Nothing when it
// answered true.
std::optional<std::vector<int>> sorted_distinct_indices(const std::vector<int>& literals, int largest,
                                                        const std::function<bool()>& should_stop) {
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  std::vector<int> keys, spare;
  keys.reserve(literals.size());
  if (!each_literal(literals, should_stop, [&](int lit) { keys.push_back(std::abs(lit)); }) ||
      !assign_in_pieces(spare, keys.size(), 0, should_stop))
    return std::nullopt;
  for (int shift = 0; shift < 31 && (largest >> shift) != 0; shift += kDigitBits) {
    const auto digit = [shift](int key) { return static_cast<std::size_t>(key >> shift) & (kDigits - 1); };
    std::vector<std::size_t> next(kDigits + 1, 0);  // next[d]: where the next key with digit d goes
    if (!each_literal(keys, should_stop, [&](int key) { ++next[digit(key) + 1]; })) return std::nullopt;
    for (std::size_t d = 1; d <= kDigits; ++d) next[d] += next[d - 1];
    if (!each_literal(keys, should_stop, [&](int key) { spare[next[digit(key)]++] = key; }))
      return std::nullopt;
    keys.swap(spare);
  }
  spare = {};
  std::vector<int> indices{0};
  if (!each_literal(keys, should_stop, [&](int key) {
        if (key != indices.back()) indices.push_back(key);
      }))
    return std::nullopt;
  return indices;
}

// The indices that occur, ascending, with 0 in front: by marking when the indices are few enough for a
// table, else by sorting the literals' indices. Nothing when `should_stop` ended it.
std::optional<std::vector<int>> occurring_indices(const std::vector<int>& literals,
                                                  const std::function<bool()>& should_stop) {
  int largest = 0;
  if (!each_literal(literals, should_stop, [&](int lit) { largest = std::max(largest, std::abs(lit)); }))
    return std::nullopt;
  std::vector<int> indices{0};
  if (static_cast<std::size_t>(largest) <= 2 * literals.size() + 1024) {
    std::vector<bool> occurs(static_cast<std::size_t>(largest) + 1, false);
    if (!each_literal(literals, should_stop,
                      [&](int lit) { occurs[static_cast<std::size_t>(std::abs(lit))] = true; }))
      return std::nullopt;
    for (int index = 1; index <= largest; ++index)
      if (occurs[static_cast<std::size_t>(index)]) indices.push_back(index);
    return indices;
  }
  return sorted_distinct_indices(literals, largest, should_stop);
}

}  // namespace

bool renumber_variables(Instance& instance, int file_width, const std::function<bool()>& should_stop) {
  std::optional<std::vector<int>> occurring_or_stopped = occurring_indices(instance.literals, should_stop);
  if (!occurring_or_stopped) return false;
  std::vector<int> indices = std::move(*occurring_or_stopped);
  const int occurring = static_cast<int>(indices.size()) - 1;
  instance.declared_width = file_width;
  instance.num_vars = occurring;
  instance.original_index.clear();
  if (occurring == 0 || indices.back() == occurring) return true;  // 1..k all occur: nothing to renumber
  const auto renumber = [&](int lit) {
    const auto at = std::lower_bound(indices.begin() + 1, indices.end(), std::abs(lit));
    const int var = static_cast<int>(at - indices.begin());
    return lit < 0 ? -var : var;
  };
  if (static_cast<std::size_t>(indices.back()) <= 2 * instance.literals.size() + 1024) {
    std::vector<int> var_of;
    if (!assign_in_pieces(var_of, static_cast<std::size_t>(indices.back()) + 1, 0, should_stop)) return false;
    for (int var = 1; var <= occurring; ++var) var_of[static_cast<std::size_t>(indices[var])] = var;
    if (!each_literal(instance.literals, should_stop,
                      [&](int& lit) { lit = lit < 0 ? -var_of[-lit] : var_of[lit]; }))
      return false;
  } else if (!each_literal(instance.literals, should_stop, [&](int& lit) { lit = renumber(lit); })) {
    return false;
  }
  instance.original_index = std::move(indices);
  return true;
}

std::string to_decimal(Cost cost) {
  if (cost == 0) return "0";
  char digits[40];
  int n = 0;
  while (cost != 0) {
    digits[n++] = static_cast<char>('0' + static_cast<int>(cost % 10));
    cost /= 10;
  }
  std::string text(n, '0');
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  return text;
}

}  // namespace maxsat
