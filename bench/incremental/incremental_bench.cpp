// The library solving a sequence of related problems with one solver kept between solves, against a fresh
// solver for each problem, interleaved problem by problem so that both meet the same machine load. Prints
// per problem the answer (both must agree), the seconds each took and what the kept solver reused, then
// the totals with CPU time.
//
// Usage: incremental_bench INSTANCE assumptions|batches|driver|front|reweight [COUNT] [SEED]
//   assumptions  COUNT problems (default 20): the instance under a few assumptions each, two soft
//                clauses violated and one variable fixed, chosen at random from SEED (default 1); the
//                kept solver first solves the instance without assumptions (problem 0, in its time)
//   batches      the hard clauses in COUNT batches (default 10) in file order; problem i holds batches 1..i
//   driver       a solver driven step by step: each problem adds a hard clause that blocks the last
//                optimal model (on the instance's variables), until COUNT problems or no model is left
//   front        a second objective walked by tightening a bound: the number of true variables among
//                twenty chosen from SEED, counted by hard clauses given once; each problem allows one
//                fewer than the last optimum had, until COUNT problems or no model is left
//   reweight     COUNT rounds of re-weighting: each halves or doubles the weights of a tenth of the soft
//                clauses, chosen from SEED
// The first problem of the last three is the instance itself, in both solvers' times. A soft clause C of
// weight w goes in as the hard clause C or r, with the soft literal r of weight w.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "libmolvane/incremental_solver.h"
#include "maxsat_core/reader.h"

namespace {

using molvane::library::IncrementalSolver;
using molvane::library::SolveCode;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The literal that is true exactly when soft clause k is violated: its negated literal for a unit clause
// on a literal not yet soft, its relaxation variable otherwise (declared again, a soft literal would take
// the repeat's weight instead of adding it).
struct SoftClauses {
  std::vector<std::size_t> index;  // which clause of the instance
  std::vector<int> violated;
};

SoftClauses soft_clauses(const maxsat::Instance& instance) {
  SoftClauses soft;
  int next_var = instance.num_vars;
  std::vector<bool> soft_literal(2 * static_cast<std::size_t>(instance.num_vars) + 2, false);
  const auto slot = [](int lit) { return 2 * static_cast<std::size_t>(std::abs(lit)) + (lit < 0); };
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    if (instance.is_hard(i)) continue;
    soft.index.push_back(i);
    const auto clause = instance.clause(i);
    const bool first_unit = clause.size() == 1 && !soft_literal[slot(-clause[0])];
    if (first_unit) soft_literal[slot(-clause[0])] = true;
    soft.violated.push_back(first_unit ? -clause[0] : ++next_var);
  }
  return soft;
}

// With `weights` by soft clause; the instance's own when empty.
void add_soft(IncrementalSolver& solver, const maxsat::Instance& instance, const SoftClauses& soft,
              const std::vector<maxsat::Weight>& weights = {}) {
  for (std::size_t k = 0; k < soft.index.size(); ++k) {
    const auto clause = instance.clause(soft.index[k]);
    if (soft.violated[k] > instance.num_vars) {  // a relaxation variable
      for (int lit : clause) solver.add_hard(lit);
      solver.add_hard(soft.violated[k]);
      solver.add_hard(0);
    }
    solver.add_soft_literal(soft.violated[k], weights.empty() ? instance.weights[soft.index[k]] : weights[k]);
  }
}

void add_clause(IncrementalSolver& solver, const std::vector<int>& clause) {
  for (int lit : clause) solver.add_hard(lit);
  solver.add_hard(0);
}

void add_hard(IncrementalSolver& solver, const maxsat::Instance& instance,
              const std::vector<std::size_t>& hard, std::size_t from, std::size_t to) {
  for (std::size_t h = from; h < to; ++h) {
    for (int lit : instance.clause(hard[h])) solver.add_hard(lit);
    solver.add_hard(0);
  }
}

struct Totals {
  double wall = 0, cpu = 0;
};

struct Answer {
  SolveCode code;
  std::string cost;
};

Answer answer_of(IncrementalSolver& solver, SolveCode code) {
  const std::optional<maxsat::Cost> cost = solver.objective();
  return {code, cost ? maxsat::to_decimal(*cost) : "-"};
}

// Runs `step` and adds its wall and CPU time to `totals`; returns its wall seconds.
template <typename Step>
double timed(Totals& totals, Step step) {
  const double cpu_before = cpu_seconds();
  const auto before = std::chrono::steady_clock::now();
  step();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  totals.wall += wall;
  totals.cpu += cpu_seconds() - cpu_before;
  return wall;
}

// Prints one problem's row, the kept solver's answer against the fresh one's; false when they differ.
bool print_row(int problem, const Answer& kept, const Answer& scratch, double kept_wall, double scratch_wall,
               const molvane::library::Reuse& reuse) {
  const bool agree = kept.code == scratch.code && kept.cost == scratch.cost;
  std::printf("%-8d %-5d %-12s %-14.3f %-14.3f %s%s%s%s\n", problem, static_cast<int>(kept.code),
              kept.cost.c_str(), kept_wall, scratch_wall, reuse.model ? "model " : "",
              reuse.lower_bound ? "bound " : "", reuse.searched ? "searched" : "no-search",
              agree ? "" : "  DIFFERENT ANSWERS");
  return agree;
}

// Where a sequence of the last three modes has got to: the hard clauses beyond the instance's, and each
// soft clause's weight.
struct SequenceState {
  std::vector<std::vector<int>> extra_hard;
  std::vector<maxsat::Weight> weights;
};

// A second objective for `front`: the number of true variables among `counted`, by a sequential counter
// whose output at_least[j - 1] is true whenever j or more of them are. Its clauses are added to `state`.
struct Counter {
  std::vector<int> counted;
  std::vector<int> at_least;
};

Counter add_counter(SequenceState& state, std::vector<int> counted, int& next_var) {
  const std::size_t n = counted.size();
  std::vector<std::vector<int>> previous;  // previous[j]: at least j + 1 of the first i are true
  std::vector<int> row;
  for (std::size_t i = 0; i < n; ++i) {
    row.assign(i + 1, 0);
    for (int& var : row) var = ++next_var;
    const int x = counted[i];
    state.extra_hard.push_back({-x, row[0]});
    for (std::size_t j = 0; j < i; ++j) {
      state.extra_hard.push_back({-previous.back()[j], row[j]});
      state.extra_hard.push_back({-x, -previous.back()[j], row[j + 1]});
    }
    previous.push_back(row);
  }
  return {std::move(counted), previous.empty() ? std::vector<int>{} : previous.back()};
}

int count_true(const IncrementalSolver& solver, const std::vector<int>& vars) {
  int count = 0;
  for (int var : vars) count += solver.value(var) > 0;
  return count;
}

// The clause no model agreeing with the solver's on the instance's variables satisfies.
std::vector<int> blocking_clause(const IncrementalSolver& solver, int num_vars) {
  std::vector<int> clause;
  for (int var = 1; var <= num_vars; ++var) {
    const int value = solver.value(var);
    if (value != 0) clause.push_back(-value);
  }
  return clause;
}

// The next problem's change, given the kept solver's last answer; false when the sequence is over. Added
// to `state`, and to the kept solver.
bool next_change(const std::string& mode, IncrementalSolver& kept, SolveCode last, SequenceState& state,
                 const maxsat::Instance& instance, const SoftClauses& soft, const Counter& counter,
                 std::mt19937_64& random) {
  if (mode == "reweight") {
    for (std::size_t k = 0; k < state.weights.size(); ++k) {
      if (random() % 10 != 0) continue;
      maxsat::Weight& weight = state.weights[k];
      const bool halve = random() % 2 != 0 ? weight > 1 : weight > maxsat::kMaxSoftWeight / 2;
      weight = halve ? weight / 2 : weight * 2;
      kept.add_soft_literal(soft.violated[k], weight);
    }
    return true;
  }
  if (last != SolveCode::optimum) return false;
  std::vector<int> clause;
  if (mode == "driver") {
    clause = blocking_clause(kept, instance.num_vars);
  } else {
    const int count = count_true(kept, counter.counted);
    if (count == 0) return false;
    clause = {-counter.at_least[static_cast<std::size_t>(count - 1)]};
  }
  if (clause.empty()) return false;
  add_clause(kept, clause);
  state.extra_hard.push_back(std::move(clause));
  return true;
}

// driver, front and reweight: each problem from the last one's answer, the kept solver given the change
// and a fresh one the whole problem. Returns the exit status.
int run_sequence(const std::string& mode, const maxsat::Instance& instance, const SoftClauses& soft,
                 const std::vector<std::size_t>& hard, int count, std::mt19937_64& random) {
  SequenceState state;
  for (std::size_t k = 0; k < soft.index.size(); ++k)
    state.weights.push_back(instance.weights[soft.index[k]]);
  int next_var = instance.num_vars;
  for (std::size_t k = 0; k < soft.index.size(); ++k) next_var = std::max(next_var, soft.violated[k]);
  Counter counter;
  if (mode == "front") {
    std::vector<int> vars(static_cast<std::size_t>(instance.num_vars));
    for (int var = 1; var <= instance.num_vars; ++var) vars[static_cast<std::size_t>(var - 1)] = var;
    std::shuffle(vars.begin(), vars.end(), random);
    vars.resize(std::min<std::size_t>(vars.size(), 20));
    counter = add_counter(state, vars, next_var);
  }
  Totals kept_totals, scratch_totals;
  IncrementalSolver kept;
  timed(kept_totals, [&] {
    add_soft(kept, instance, soft);
    add_hard(kept, instance, hard, 0, hard.size());
    for (const std::vector<int>& clause : state.extra_hard) add_clause(kept, clause);
  });
  int mismatches = 0, problems = 0;
  SolveCode last = SolveCode::optimum;
  for (int problem = 0; problem < count; ++problem) {
    Answer kept_answer, scratch_answer;
    bool more = true;
    const double kept_wall = timed(kept_totals, [&] {
      if (problem > 0) more = next_change(mode, kept, last, state, instance, soft, counter, random);
      if (more) kept_answer = answer_of(kept, kept.solve());
    });
    if (!more) break;
    ++problems;
    last = kept_answer.code;
    const double scratch_wall = timed(scratch_totals, [&] {
      IncrementalSolver fresh;
      add_soft(fresh, instance, soft, state.weights);
      add_hard(fresh, instance, hard, 0, hard.size());
      for (const std::vector<int>& clause : state.extra_hard) add_clause(fresh, clause);
      scratch_answer = answer_of(fresh, fresh.solve());
    });
    const molvane::library::Reuse& reuse = kept.last_reuse();
    mismatches += !print_row(problem, kept_answer, scratch_answer, kept_wall, scratch_wall, reuse);
  }
  std::printf("# kept solver:  wall %.3f s, cpu %.3f s (loading included), %d problems\n", kept_totals.wall,
              kept_totals.cpu, problems);
  std::printf("# from scratch: wall %.3f s, cpu %.3f s\n", scratch_totals.wall, scratch_totals.cpu);
  if (mismatches > 0) std::printf("# %d problems answered differently\n", mismatches);
  return mismatches > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INSTANCE assumptions|batches|driver|front|reweight [COUNT] [SEED]\n",
                 argv[0]);
    return 2;
  }
  const std::string mode = argv[2];
  const bool batches = mode == "batches";
  const bool sequence = mode == "driver" || mode == "front" || mode == "reweight";
  if (!batches && !sequence && mode != "assumptions") {
    std::fprintf(stderr, "unknown mode '%s'\n", mode.c_str());
    return 2;
  }
  const int count = argc > 3 ? std::atoi(argv[3]) : (batches ? 10 : 20);
  std::mt19937_64 random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
  maxsat::Instance instance;
  try {
    instance = maxsat::read_instance(argv[1]);
  } catch (const maxsat::ParseError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  const SoftClauses soft = soft_clauses(instance);
  std::vector<std::size_t> hard;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i)
    if (instance.is_hard(i)) hard.push_back(i);
  if (count < 1 || soft.index.empty()) {
    std::fprintf(stderr, "nothing to do: COUNT below 1 or no soft clause\n");
    return 2;
  }
  std::printf("# %s: %d variables, %zu hard and %zu soft clauses; %d problems (%s)\n", argv[1],
              instance.num_vars, hard.size(), soft.index.size(), count, mode.c_str());
  std::printf("%-8s %-5s %-12s %-14s %-14s %s\n", "problem", "code", "cost", "incremental_s", "scratch_s",
              "reused");
  if (sequence) return run_sequence(mode, instance, soft, hard, count, random);

  Totals kept_totals, scratch_totals;
  IncrementalSolver kept;
  int settled = 0, mismatches = 0;
  // What-if questions follow an answer to the problem itself: the kept solver solves it first (its time
  // counted), as an application would.
  timed(kept_totals, [&] {
    add_soft(kept, instance, soft);
    if (batches) return;
    add_hard(kept, instance, hard, 0, hard.size());
    const Answer base = answer_of(kept, kept.solve());
    std::printf("%-8d %-5d %-12s\n", 0, static_cast<int>(base.code), base.cost.c_str());
  });
  for (int problem = 1; problem <= count; ++problem) {
    const std::size_t batch_end =
        hard.size() * static_cast<std::size_t>(problem) / static_cast<std::size_t>(count);
    std::vector<int> assumptions;
    if (!batches) {
      for (int k = 0; k < 2; ++k) assumptions.push_back(soft.violated[random() % soft.violated.size()]);
      const int var = 1 + static_cast<int>(random() % static_cast<unsigned>(instance.num_vars));
      assumptions.push_back(random() % 2 ? var : -var);
    }
    Answer kept_answer, scratch_answer;
    const double kept_wall = timed(kept_totals, [&] {
      if (batches) add_hard(kept, instance, hard, hard.size() * (problem - 1) / count, batch_end);
      for (int lit : assumptions) kept.assume(lit);
      kept_answer = answer_of(kept, kept.solve());
    });
    const double scratch_wall = timed(scratch_totals, [&] {
      IncrementalSolver fresh;
      add_soft(fresh, instance, soft);
      add_hard(fresh, instance, hard, 0, batches ? batch_end : hard.size());
      for (int lit : assumptions) fresh.assume(lit);
      scratch_answer = answer_of(fresh, fresh.solve());
    });
    const molvane::library::Reuse& reuse = kept.last_reuse();
    settled += !reuse.searched && kept_answer.code == SolveCode::optimum;
    mismatches += !print_row(problem, kept_answer, scratch_answer, kept_wall, scratch_wall, reuse);
  }
  std::printf("# kept solver:  wall %.3f s, cpu %.3f s (loading included); %d of %d settled without search\n",
              kept_totals.wall, kept_totals.cpu, settled, count);
  std::printf("# from scratch: wall %.3f s, cpu %.3f s\n", scratch_totals.wall, scratch_totals.cpu);
  if (mismatches > 0) std::printf("# %d problems answered differently\n", mismatches);
  return mismatches > 0 ? 1 : 0;
}
