// One solve of each instance by the molvane program and through the library, interleaved instance by
// instance so that both meet the same machine load. The program reads the file itself; the library gets
// the clauses through its calls (a soft clause C of weight w as the hard clause C or r with the soft
// literal r of weight w, as applications give them) and solves once. Prints per instance the wall and
// CPU seconds of each (the library's loading apart from its solve), the parts the library settled before
// its search, the load average, and whether the answers agree (exit status 1 when two cannot both be
// right; one stopped by the time limit before the other's proof is no disagreement).
//
// Usage: library_vs_program MOLVANE_PROGRAM SECONDS INSTANCE...
// Each solve stops after SECONDS (the program by --time-limit, the library by its terminate callback).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libmolvane/incremental_solver.h"
#include "maxsat_core/reader.h"

namespace {

using molvane::library::IncrementalSolver;
using molvane::library::SolveCode;
using Clock = std::chrono::steady_clock;

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double load() {
  double average[1] = {0};
  return getloadavg(average, 1) == 1 ? average[0] : -1;
}

struct Run {
  double wall = 0, cpu = 0, load_wall = 0;
  std::string status = "-", cost = "-";
  std::string parts = "-";  // the library's: independent parts settled before the search, of all
};

// The program's `s` line and its last `o` line.
void read_answer(const std::string& output, Run& run) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.rfind("s ", 0) == 0) run.status = line.substr(2) == "OPTIMUM FOUND" ? "optimum" : line.substr(2);
    if (line.rfind("o ", 0) == 0) run.cost = line.substr(2);
    start = end + 1;
  }
}

Run run_program(const std::string& program, const std::string& path, const std::string& limit) {
  Run run;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return run;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    const std::string limit_option = "--time-limit=" + limit;
    execl(program.c_str(), program.c_str(), "--quiet", limit_option.c_str(), path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string output;
  char buffer[1 << 16];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  if (child > 0) wait4(child, &status, 0, &usage);
  run.wall = since(start);
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  read_answer(output, run);
  return run;
}

// Soft unit clauses on the same literal add up to its weight, as the program reads them (declared again, a
// soft literal takes the new weight, so the sum is declared once); a sum beyond 64 bits, an empty soft
// clause and a longer one get a relaxation variable.
void load_into(IncrementalSolver& solver, const maxsat::Instance& instance) {
  int next_var = instance.num_vars;
  std::vector<std::uint64_t> unit_weight(2 * static_cast<std::size_t>(instance.num_vars) + 2, 0);
  const auto slot = [](int violated) {
    return 2 * static_cast<std::size_t>(std::abs(violated)) + (violated < 0);
  };
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) {
    const auto clause = instance.clause(i);
    if (instance.is_hard(i)) {
      for (int lit : clause) solver.add_hard(lit);
      solver.add_hard(0);
      continue;
    }
    const maxsat::Weight weight = instance.weights[i];
    if (clause.size() == 1 && weight <= UINT64_MAX - unit_weight[slot(-clause[0])]) {
      unit_weight[slot(-clause[0])] += weight;
      continue;
    }
    const int violated = ++next_var;
    for (int lit : clause) solver.add_hard(lit);
    solver.add_hard(violated);
    solver.add_hard(0);
    solver.add_soft_literal(violated, weight);
  }
  for (int var = 1; var <= instance.num_vars; ++var) {
    for (int violated : {var, -var})
      if (unit_weight[slot(violated)] > 0) solver.add_soft_literal(violated, unit_weight[slot(violated)]);
  }
}

std::string status_name(SolveCode code) {
  switch (code) {
    case SolveCode::optimum:
      return "optimum";
    case SolveCode::no_model:
      return "UNSATISFIABLE";
    case SolveCode::interrupted_with_model:
      return "SATISFIABLE";
    case SolveCode::interrupted_without_model:
      return "UNKNOWN";
    case SolveCode::unsupported:
      break;
  }
  return "unsupported";
}

// Loading and the solve apart; `wall` and `cpu` are the solve's.
Run run_library(const std::string& path, double limit) {
  Run run;
  const Clock::time_point start = Clock::now();
  maxsat::Instance instance = maxsat::read_instance(path);
  IncrementalSolver solver;
  load_into(solver, instance);
  instance = maxsat::Instance{};
  run.load_wall = since(start);
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  solver.set_terminate([deadline] { return Clock::now() >= deadline; });
  const double cpu_before = cpu_seconds();
  const Clock::time_point solve_start = Clock::now();
  const SolveCode code = solver.solve();
  run.wall = since(solve_start);
  run.cpu = cpu_seconds() - cpu_before;
  run.status = status_name(code);
  const molvane::library::Reuse& reuse = solver.last_reuse();
  if (reuse.parts > 0) run.parts = std::to_string(reuse.parts_settled) + "/" + std::to_string(reuse.parts);
  if (const std::optional<maxsat::Cost> cost = solver.objective()) run.cost = maxsat::to_decimal(*cost);
  return run;
}

bool has_model(const Run& run) { return run.status == "optimum" || run.status == "SATISFIABLE"; }

// Decimal costs of any length.
bool cheaper(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// What the two answers say of each other: the same, one stopped before the other's proof, or answers
// that cannot both be right.
std::string compared(const Run& program, const Run& library, bool& contradiction) {
  const auto answer = [](const Run& run) { return run.status + " " + run.cost; };
  if (program.status == library.status && (program.status != "optimum" || program.cost == library.cost))
    return "same: " + answer(program);
  const auto below_optimum = [](const Run& optimal, const Run& other) {
    return optimal.status == "optimum" && other.status == "SATISFIABLE" && cheaper(other.cost, optimal.cost);
  };
  contradiction = (program.status == "optimum" && library.status == "optimum") ||
                  (program.status == "UNSATISFIABLE" && has_model(library)) ||
                  (library.status == "UNSATISFIABLE" && has_model(program)) ||
                  below_optimum(program, library) || below_optimum(library, program);
  return (contradiction ? "DIFFERENT: " : "one stopped first: ") + answer(program) + " / " + answer(library);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MOLVANE_PROGRAM SECONDS INSTANCE...\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const double limit = std::atof(argv[2]);
  if (!(limit > 0)) {
    std::fprintf(stderr, "SECONDS must be a number above 0\n");
    return 2;
  }
  std::printf("%-44s %9s %9s %9s %9s %9s %11s %6s %s\n", "instance", "prog_wall", "prog_cpu", "lib_load",
              "lib_wall", "lib_cpu", "lib_parts", "load", "answers");
  int different = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string path = argv[i];
    const Run by_program = run_program(program, path, argv[2]);
    Run by_library;
    try {
      by_library = run_library(path, limit);
    } catch (const maxsat::ParseError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 2;
    }
    bool contradiction = false;
    const std::string answers = compared(by_program, by_library, contradiction);
    different += contradiction;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::printf("%-44s %9.3f %9.3f %9.3f %9.3f %9.3f %11s %6.1f %s\n", name.substr(0, 44).c_str(),
                by_program.wall, by_program.cpu, by_library.load_wall, by_library.wall, by_library.cpu,
                by_library.parts.c_str(), load(), answers.c_str());
    std::fflush(stdout);
  }
  return different > 0 ? 1 : 0;
}
