/*
 * Greedy reduction of a failing instance, driven by a caller's predicate that says whether a
 * candidate still fails. Each pass copies the current instance, changes the copy and hands it to
 * `attempt`, the one place that asks the predicate and adopts the copy. The current instance is
 * thus the last one that failed, and a rejected change leaves no trace. Passes repeat in rounds,
 * because a reduction late in one round can make an earlier pass succeed in the next.
 */
#include "tests/fuzz/shrinker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

namespace fuzz {
namespace {

class Shrinker {
 public:
  // The budget counts from construction. The predicate is held by reference, so it must outlive
  // this object.
  Shrinker(const Instance& failing, const StillFails& still_fails, double budget_seconds)
      : still_fails_(still_fails),
        deadline_(std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(budget_seconds))) {
    result_.instance = failing;
  }

  ShrinkResult run() {
    bool progress = true;
    while (progress && !out_of_time()) {
      const int before = result_.reductions;
      plain_layout();
      delete_clauses();
      delete_variables();
      delete_literals();
      renumber_variables();
      lower_weights();
      progress = result_.reductions > before;
    }
    result_.budget_ran_out = out_of_time();
    return result_;
  }

 private:
  Instance& current() { return result_.instance; }

  // Looked at between predicate calls only: a call already running is not cut short, so the budget
  // can be overrun by one call.
  bool out_of_time() const { return std::chrono::steady_clock::now() > deadline_; }

  // Keeps the candidate when it still fails.
  bool attempt(Instance candidate) {
    // Past the deadline every attempt is refused without a predicate call, so the pass under way
    // runs out quickly.
    if (out_of_time()) return false;
    // A p line that counted the clauses right keeps counting them right.
    if (current().declared_clauses == current().clauses.size())
      candidate.declared_clauses = candidate.clauses.size();
    ++result_.attempts;
    if (!still_fails_(candidate)) return false;
    current() = std::move(candidate);
    ++result_.reductions;
    return true;
  }

  void plain_layout() {
    Instance candidate = current();
    candidate.layout_seed = 0;
    candidate.gzip = false;
    // Both settings go in one attempt: if the failure needs either of them, both stay.
    if (candidate.layout_seed != current().layout_seed || candidate.gzip != current().gzip)
      attempt(candidate);
    const auto used = static_cast<std::uint64_t>(current().max_var());
    if (current().classic() && current().declared_vars != used) {
      // Copied afresh, since the attempt before may have been rejected and its change must not
      // ride along.
      candidate = current();
      candidate.declared_vars = used;
      attempt(candidate);
    }
    if (current().declared_clauses != current().clauses.size()) {
      candidate = current();
      candidate.declared_clauses = candidate.clauses.size();
      attempt(candidate);
    }
  }

  void delete_clauses() {
    // With 10 clauses the chunks are 5, 2 and 1. The lower limit of 1 covers instances of one
    // clause or none.
    for (std::size_t chunk = std::max<std::size_t>(current().clauses.size() / 2, 1); chunk >= 1; chunk /= 2) {
      for (std::size_t start = 0; start < current().clauses.size();) {
        Instance candidate = current();
        const std::size_t end = std::min(start + chunk, candidate.clauses.size());
        candidate.clauses.erase(candidate.clauses.begin() + static_cast<std::ptrdiff_t>(start),
                                candidate.clauses.begin() + static_cast<std::ptrdiff_t>(end));
        // After a success `start` stays, as the following clauses have moved down into the gap.
        if (!attempt(std::move(candidate))) start += chunk;
      }
      if (chunk == 1) break;
    }
  }

  void delete_variables() {
    std::set<int> vars;
    for (const Clause& clause : current().clauses) {
      for (int lit : clause.lits) vars.insert(std::abs(lit));
    }
    for (int var : vars) {
      Instance candidate = current();
      for (Clause& clause : candidate.clauses) {
        // A clause that loses its last literal stays in the instance as an empty clause.
        std::erase_if(clause.lits, [var](int lit) { return std::abs(lit) == var; });
      }
      attempt(std::move(candidate));
    }
  }

  void delete_literals() {
    for (std::size_t c = 0; c < current().clauses.size(); ++c) {
      for (std::size_t i = 0; i < current().clauses[c].lits.size();) {
        Instance candidate = current();
        auto& lits = candidate.clauses[c].lits;
        lits.erase(lits.begin() + static_cast<std::ptrdiff_t>(i));
        if (!attempt(std::move(candidate))) ++i;
      }
    }
  }

  // Variables renumbered 1..k in the order of their indices (a huge index may be what matters: then
  // the attempt fails and the numbers stay).
  void renumber_variables() {
    // Ordered by index, so variables 3, 7 and 9 become 1, 2 and 3, and literal -7 becomes -2.
    std::map<int, int> number;
    for (const Clause& clause : current().clauses) {
      for (int lit : clause.lits) number.emplace(std::abs(lit), 0);
    }
    int next = 0;
    bool changes = false;
    for (auto& [var, renamed] : number) {
      renamed = ++next;
      changes |= renamed != var;
    }
    if (!changes) return;
    Instance candidate = current();
    for (Clause& clause : candidate.clauses) {
      for (int& lit : clause.lits) lit = lit > 0 ? number[lit] : -number[-lit];
    }
    if (candidate.classic()) candidate.declared_vars = static_cast<std::uint64_t>(next);
    attempt(std::move(candidate));
  }

  void lower_weights() {
    for (std::size_t c = 0; c < current().clauses.size(); ++c) {
      if (current().clauses[c].hard) {
        try_soft(c);
        continue;
      }
      // Both targets are computed before the first attempt. Weight 10 tries 1, then 5; once 1 is
      // accepted, 5 is no longer lower and is skipped. If only 5 is accepted, the next round goes
      // on from there.
      for (Weight target : {Weight{1}, current().clauses[c].weight / 2}) {
        if (target == 0 || target >= current().clauses[c].weight) continue;
        Instance candidate = current();
        candidate.clauses[c].weight = target;
        attempt(std::move(candidate));
      }
    }
    if (current().header == Header::wcnf_top) {
      Instance candidate = current();
      Weight largest = 0;
      for (const Clause& clause : candidate.clauses) {
        if (!clause.hard) largest = std::max(largest, clause.weight);
      }
      // Just above the heaviest soft clause: soft weights 3 and 7 give a top of 8, and no soft
      // clauses give 1.
      candidate.top = largest + 1;
      bool changes = candidate.top != current().top;
      for (Clause& clause : candidate.clauses) {
        changes |= !clause.hard_weight_text.empty();
        clause.hard_weight_text.clear();
      }
      if (changes) attempt(std::move(candidate));
    }
  }

  // A hard clause made soft, with the smallest weight.
  void try_soft(std::size_t c) {
    Instance candidate = current();
    candidate.clauses[c].hard = false;
    candidate.clauses[c].weight = 1;
    candidate.clauses[c].hard_weight_text.clear();
    // Under a top of 1 a clause of weight 1 would count as hard, so the softened clause could not
    // be expressed.
    if (candidate.header == Header::wcnf_top && candidate.top <= 1) return;
    attempt(std::move(candidate));
  }

  const StillFails& still_fails_;
  std::chrono::steady_clock::time_point deadline_;
  ShrinkResult result_;
};

}  // namespace

ShrinkResult shrink(const Instance& failing, const StillFails& still_fails, double budget_seconds) {
  return Shrinker(failing, still_fails, budget_seconds).run();
}

}  // namespace fuzz
