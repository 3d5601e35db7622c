// How fast a stage program answers a stop request in each phase of its run. A first run without a signal,
// with MAXSAT_PHASE_TRACE set, gives the phases and when each starts; then the program is run again once
// per point, SIGTERM is sent at that point, and the time from the signal to the program's exit is the
// latency. The points: one in the middle of every phase that lasts at least 20 ms, the rest spread evenly
// over the run. Every answer printed is checked against the instance: one `s` line, and a model (if any)
// that satisfies the hard clauses and costs what the last `o` line says (and the optimum, when given, for
// `OPTIMUM FOUND`).
//
// Usage: stop_latency [--points N] [--limit SECONDS] [--optimum COST] INSTANCE COMMAND [ARGS...]
//   --points N       signals to send (default 20), at least one per phase
//   --limit SECONDS  the first run is stopped after this long; the points lie within it (default 60)
//   --optimum COST   the instance's known optimum
// Prints one line per point, then per phase the worst latency and the most CPU time used after the signal
// (read from /proc at the signal, in 10 ms ticks): on a busy machine the wall time follows the load, the
// CPU time what the program itself still did.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/reader.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  bool ended_before_signal = false;
  double signal_at = 0;  // seconds after the start
  double latency = 0;    // from the signal to the exit
  double wall = 0;
  double cpu = 0;               // user + system
  double cpu_after_signal = 0;  // of that, spent after the signal (in clock ticks of 10 ms)
  double load = 0;
  int exit_status = 0;
  std::string out, err;
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// The CPU time (user + system) a running process has used so far, from /proc/PID/stat.
double cpu_so_far(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)  // utime and stime are fields 14 and 15
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the command, its output in files; SIGTERM `signal_at` seconds after the start (never when negative).
Run run_once(const std::vector<char*>& argv, double signal_at, const std::string& scratch) {
  const std::string out_path = scratch + "/out.txt", err_path = scratch + "/err.txt";
  Run run;
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    setenv("MAXSAT_PHASE_TRACE", "1", 1);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  Clock::time_point signalled{};
  if (signal_at >= 0) {
    // Sleep close to the point, then wait for the child's end in short naps so as to see it end early.
    while (since(start) < signal_at) {
      if (wait4(child, &status, WNOHANG, &usage) == child) {
        run.ended_before_signal = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(0.005, signal_at - since(start))));
    }
    if (!run.ended_before_signal) {
      run.load = load_average();
      run.cpu_after_signal = -cpu_so_far(child);
      run.signal_at = since(start);
      signalled = Clock::now();
      kill(child, SIGTERM);
    }
  }
  if (!run.ended_before_signal && wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    std::exit(2);
  }
  run.wall = since(start);
  if (signal_at >= 0 && !run.ended_before_signal) run.latency = since(signalled);
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (signal_at >= 0 && !run.ended_before_signal) run.cpu_after_signal += run.cpu;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = slurp(out_path);
  run.err = slurp(err_path);
  return run;
}

struct Phase {
  std::string name;
  double start = 0;
};

// The "c phase NAME at SECONDS s" lines of the trace.
std::vector<Phase> phases_of(const std::string& err) {
  std::vector<Phase> phases;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("c phase ", 0) != 0) continue;
    const std::size_t at = line.rfind(" at ");
    if (at == std::string::npos) continue;
    phases.push_back({line.substr(8, at - 8), std::atof(line.c_str() + at + 4)});
  }
  return phases;
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// What is wrong with the answer; "" when it holds up.
std::string check_answer(const maxsat::Instance& instance, const std::string& out,
                         const std::optional<maxsat::Cost>& optimum) {
  const auto status = lines_starting(out, "s ");
  if (status.size() != 1) return std::to_string(status.size()) + " s lines";
  const bool has_model = !lines_starting(out, "v").empty();
  if (status[0] == "s UNKNOWN" || status[0] == "s UNSATISFIABLE")
    return has_model ? "a model with " + status[0]
                     : (status[0] == "s UNSATISFIABLE" ? "claims UNSATISFIABLE" : "");
  if (!has_model) return "no model with " + status[0];
  const auto costs = lines_starting(out, "o ");
  if (costs.empty()) return "no o line";
  // The model lists the file's variables; the instance numbers those that occur.
  const std::optional<maxsat::Assignment> listed = maxsat::parse_answer_model(out, instance.model_width());
  if (!listed) return "unreadable model";
  const maxsat::Evaluation evaluation =
      maxsat::evaluate(instance, maxsat::from_original_numbering(instance, *listed));
  if (!evaluation.hard_satisfied) return "the model breaks a hard clause";
  const std::string claimed = costs.back().substr(2);
  if (maxsat::to_decimal(evaluation.cost) != claimed)
    return "the model costs " + maxsat::to_decimal(evaluation.cost) + ", o says " + claimed;
  if (status[0] == "s OPTIMUM FOUND" && optimum && evaluation.cost != *optimum)
    return "claims optimum " + claimed + ", the optimum is " + maxsat::to_decimal(*optimum);
  return "";
}

// The phase the stop request found, from the stage's own comment line.
std::string phase_at_stop(const std::string& out) {
  const auto notes = lines_starting(out, "c stop request while ");
  return notes.empty() ? "(not said)" : notes.back().substr(std::strlen("c stop request while "));
}

std::vector<double> points_for(const std::vector<Phase>& phases, double end, int count) {
  std::vector<double> points;
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const double phase_end = i + 1 < phases.size() ? phases[i + 1].start : end;
    if (phase_end - phases[i].start >= 0.02) points.push_back((phases[i].start + phase_end) / 2);
  }
  const int spread = std::max(0, count - static_cast<int>(points.size()));
  for (int k = 0; k < spread; ++k) points.push_back(end * (k + 0.5) / spread);
  std::sort(points.begin(), points.end());
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 20;
  double limit = 60;
  std::optional<maxsat::Cost> optimum;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--points") == 0) {
      count = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--limit") == 0) {
      limit = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--optimum") == 0) {
      optimum = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc - i < 2) {
    std::fprintf(stderr,
                 "usage: %s [--points N] [--limit SECONDS] [--optimum COST] INSTANCE COMMAND [ARGS...]\n",
                 argv[0]);
    return 2;
  }
  const std::string instance_path = argv[i];
  std::vector<char*> command(argv + i + 1, argv + argc);
  command.push_back(nullptr);
  char scratch_template[] = "/tmp/stop_latency.XXXXXX";
  const char* scratch = mkdtemp(scratch_template);
  if (scratch == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const maxsat::Instance instance = maxsat::read_instance(instance_path);

  const Run first = run_once(command, limit, scratch);
  const std::vector<Phase> phases = phases_of(first.err);
  const double end = first.ended_before_signal ? first.wall : first.signal_at;
  std::printf("first run: %.2f s wall, %.2f s CPU%s, load %.2f; phases:", first.wall, first.cpu,
              first.ended_before_signal ? "" : " (stopped at the limit)", load_average());
  for (std::size_t p = 0; p < phases.size(); ++p) {
    const double phase_end = p + 1 < phases.size() ? phases[p + 1].start : end;
    std::printf(" %s %.2f s%s", phases[p].name.c_str(), phase_end - phases[p].start,
                p + 1 < phases.size() ? "," : "");
  }
  std::printf("\n%8s %-36s %9s %10s %8s %8s %6s  %s\n", "signal s", "phase", "latency s", "CPU after",
              "wall s", "CPU s", "load", "answer");

  struct Worst {
    int points = 0;
    double latency = 0, load = 0, cpu_after_signal = 0;
  };
  std::map<std::string, Worst> worst;
  int faults = 0;
  for (double point : points_for(phases, end, count)) {
    const Run run = run_once(command, point, scratch);
    if (run.ended_before_signal) {
      std::printf("%8.2f %-36s ended before the signal (%.2f s)\n", point, "-", run.wall);
      continue;
    }
    const std::string phase = phase_at_stop(run.out);
    const std::string problem = check_answer(instance, run.out, optimum);
    faults += !problem.empty();
    const auto status = lines_starting(run.out, "s ");
    const auto costs = lines_starting(run.out, "o ");
    std::string answer = status.empty() ? "(no s line)" : status.back();
    if (!costs.empty()) answer += ", " + costs.back();
    std::printf("%8.2f %-36s %9.3f %10.2f %8.2f %8.2f %6.2f  %s%s\n", run.signal_at, phase.c_str(),
                run.latency, run.cpu_after_signal, run.wall, run.cpu, run.load, answer.c_str(),
                problem.empty() ? "" : ("  WRONG: " + problem).c_str());
    Worst& w = worst[phase];
    ++w.points;
    w.cpu_after_signal = std::max(w.cpu_after_signal, run.cpu_after_signal);
    if (run.latency >= w.latency) {
      w.latency = run.latency;
      w.load = run.load;
    }
  }
  std::printf("\n%-36s %6s %16s %10s %16s\n", "phase", "points", "worst latency s", "load then",
              "most CPU after s");
  for (const auto& [phase, w] : worst)
    std::printf("%-36s %6d %16.3f %10.2f %16.2f\n", phase.c_str(), w.points, w.latency, w.load,
                w.cpu_after_signal);
  std::printf("answers checked: %s\n",
              faults == 0 ? "all valid" : (std::to_string(faults) + " WRONG").c_str());
  std::remove((std::string(scratch) + "/out.txt").c_str());
  std::remove((std::string(scratch) + "/err.txt").c_str());
  rmdir(scratch);
  return faults == 0 ? 0 : 1;
}
