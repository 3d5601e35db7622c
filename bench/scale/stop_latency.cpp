// How fast a stage program answers a stop request in each phase of its run. A first run without a signal,
// with MAXSAT_PHASE_TRACE set, gives the phases and when each starts; then the program is run again once
// per point, SIGTERM is sent at that point, and the time from the signal to the program's exit is the
// latency. The points: one in the middle of every phase that lasts at least 20 ms, the rest spread evenly
// over the run; a run that ends before its signal (the runs vary on a busy machine) moves that point and
// those after it in proportion to its shorter length. Every answer printed is checked against the
// instance: one `s` line, and a model (if any) that satisfies the hard clauses and costs what the last `o`
// line says (and the optimum, when given, for `OPTIMUM FOUND`).
//
// Two latencies per point: to the answer (the signal to the moment its last line, the `s` line or the
// model after it, has come through the pipe that is the program's standard output) and to the exit (the
// signal to wait4's return: the kernel tears down the process's memory before it closes its files, so on
// gigabytes the exit comes measurably after the answer).
//
// Usage: stop_latency [--points N] [--limit SECONDS] [--at S1,S2,...] [--optimum COST]
//                     [--summary FILE --label TEXT] INSTANCE COMMAND [ARGS...]
//   --points N       signals to send (default 20), at least one per phase
//   --limit SECONDS  the first run is stopped after this long; the points lie within it (default 60)
//   --at S1,S2,...   signals at these seconds instead, without the first run: late points of a long run
//                    (the script runs several of these at once, one point each)
//   --optimum COST   the instance's known optimum
//   --summary FILE   appends the per-phase rows, tab-separated and led by TEXT, to FILE (for one table of
//                    several runs)
// Prints one line per point, then per phase the worst latencies and the most CPU time used after the
// signal (read from /proc at the signal, in 10 ms ticks): on a busy machine the wall time follows the
// load, the CPU time what the program itself still did.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include <string_view>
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
  double signal_at = 0;   // seconds after the start
  double latency = 0;     // from the signal to the exit
  double to_answer = -1;  // from the signal to the answer's last line; -1: no complete answer came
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

// Whether `out` holds a whole answer: an `s` line, and after an `s` line that goes with a model, the whole
// `v` line. Looks only at what came since the last call.
class AnswerWatch {
 public:
  bool complete(const std::string& out) {
    for (; scanned_ < out.size(); ++scanned_) {
      const void* end_of_line = std::memchr(out.data() + scanned_, '\n', out.size() - scanned_);
      if (end_of_line == nullptr) {
        scanned_ = out.size();
        break;
      }
      scanned_ = static_cast<std::size_t>(static_cast<const char*>(end_of_line) - out.data());
      const std::string_view line(out.data() + line_start_, scanned_ - line_start_);
      line_start_ = scanned_ + 1;
      if (line.rfind("s ", 0) == 0) {
        status_seen_ = true;
        needs_model_ = line == "s OPTIMUM FOUND" || line == "s SATISFIABLE";
      } else if (status_seen_ && needs_model_ && line.rfind("v", 0) == 0) {
        needs_model_ = false;
      }
    }
    return status_seen_ && !needs_model_;
  }

 private:
  std::size_t scanned_ = 0, line_start_ = 0;
  bool status_seen_ = false, needs_model_ = false;
};

// Moves what the pipe holds into `out`; false once the pipe is closed (the program has exited).
// Reads a pipe's worth at a time.
bool drain(int fd, std::string& out) {
  static std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got > 0) {
      out.append(buffer.data(), static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) return false;
    return errno == EAGAIN || errno == EINTR;
  }
}

// Runs the command, its standard output read through a pipe as it comes, its standard error into a file;
// SIGTERM `signal_at` seconds after the start (never when negative). `expected_output`: the bytes the
// output will likely take. Room for them is made, and its pages touched, before the start: on a virtual
// machine the page faults of a buffer growing to the 16 MB of a model line took this reader 0.15 s, which
// the measured latency would otherwise include.
Run run_once(const std::vector<char*>& argv, double signal_at, const std::string& scratch,
             std::size_t expected_output = 0) {
  const std::string err_path = scratch + "/err.txt";
  Run run;
  run.out.assign(expected_output, '\0');
  run.out.clear();  // keeps the touched room
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(2);
  }
  fcntl(out_pipe[0], F_SETPIPE_SZ, 1 << 20);  // a model of millions of variables goes through in few reads
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (child == 0) {
    setenv("MAXSAT_PHASE_TRACE", "1", 1);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(out_pipe[1], STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  const int out = out_pipe[0];
  fcntl(out, F_SETFL, O_NONBLOCK);
  bool open_pipe = true;
  // Reads the output until the pipe closes or `until` seconds after the start (never when negative).
  AnswerWatch answer;
  Clock::time_point signalled{};
  bool signal_sent = false;
  const auto read_until = [&](double until) {
    while (open_pipe && (until < 0 || since(start) < until)) {
      const double left = until < 0 ? 0.05 : std::min(0.005, until - since(start));
      pollfd entry{out, POLLIN, 0};
      poll(&entry, 1, std::max(1, static_cast<int>(left * 1000)));
      open_pipe = drain(out, run.out);
      if (signal_sent && run.to_answer < 0 && answer.complete(run.out)) run.to_answer = since(signalled);
    }
  };
  int status = 0;
  rusage usage{};
  if (signal_at >= 0) {
    // Read until close to the point; a closed pipe means the program ended early.
    read_until(signal_at);
    if (!open_pipe) {
      run.ended_before_signal = true;
    } else {
      run.load = load_average();
      run.cpu_after_signal = -cpu_so_far(child);
      run.signal_at = since(start);
      signalled = Clock::now();
      signal_sent = true;
      kill(child, SIGTERM);
    }
  }
  read_until(-1);
  close(out);
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    std::exit(2);
  }
  run.wall = since(start);
  if (signal_sent) {
    run.latency = since(signalled);
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.cpu_after_signal += run.cpu;
  } else {
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
// Without that line (the request came after the stage wrote it, or it had ended its work), the phase the
// run's trace puts the signal in, marked with `*`.
std::string phase_at_stop(const Run& run) {
  const auto notes = lines_starting(run.out, "c stop request while ");
  if (!notes.empty()) return notes.back().substr(std::strlen("c stop request while "));
  std::string phase = "(not said)";
  for (const Phase& p : phases_of(run.err))
    if (p.start <= run.signal_at) phase = "*" + p.name;
  return phase;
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
  std::string summary_path, label;
  std::vector<double> fixed_points;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--summary") == 0) {
      summary_path = argv[i + 1];
    } else if (std::strcmp(argv[i], "--label") == 0) {
      label = argv[i + 1];
    } else if (std::strcmp(argv[i], "--points") == 0) {
      count = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--limit") == 0) {
      limit = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--at") == 0) {
      std::istringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');) fixed_points.push_back(std::atof(item.c_str()));
    } else if (std::strcmp(argv[i], "--optimum") == 0) {
      optimum = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc - i < 2) {
    std::fprintf(stderr,
                 "usage: %s [--points N] [--limit SECONDS] [--at S1,S2,...] [--optimum COST] "
                 "[--summary FILE --label TEXT] INSTANCE COMMAND [ARGS...]\n",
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

  // The first run gives the phases; fixed points need none of it.
  const Run first = fixed_points.empty() ? run_once(command, limit, scratch) : Run{};
  const std::vector<Phase> phases = phases_of(first.err);
  double end = first.ended_before_signal ? first.wall : first.signal_at;
  if (fixed_points.empty()) {
    std::printf("first run: %.2f s wall, %.2f s CPU%s, load %.2f; phases:", first.wall, first.cpu,
                first.ended_before_signal ? "" : " (stopped at the limit)", load_average());
    for (std::size_t p = 0; p < phases.size(); ++p) {
      const double phase_end = p + 1 < phases.size() ? phases[p + 1].start : end;
      std::printf(" %s %.2f s%s", phases[p].name.c_str(), phase_end - phases[p].start,
                  p + 1 < phases.size() ? "," : "");
    }
    std::printf("\n");
  }
  std::printf("%8s %-36s %9s %9s %10s %8s %8s %6s  %s\n", "signal s", "phase", "answer s", "exit s",
              "CPU after", "wall s", "CPU s", "load", "answer");

  struct Worst {
    int points = 0, wrong = 0;
    double to_answer = 0, latency = 0, load = 0, cpu_after_signal = 0;
  };
  std::map<std::string, Worst> worst;
  int faults = 0;
  std::vector<double> points = fixed_points.empty() ? points_for(phases, end, count) : fixed_points;
  int retries_left = fixed_points.empty() ? count : 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double point = points[k];
    // Room for the answer read back: a model of a million variables is megabytes long.
    const std::size_t room =
        fixed_points.empty() ? 2 * first.out.size() + (std::size_t{1} << 20) : std::size_t{16} << 20;
    const Run run = run_once(command, point, scratch, room);
    if (run.ended_before_signal) {
      std::printf("%8.2f %-36s ended before the signal (%.2f s)\n", point, "-", run.wall);
      // The first run was slower (on a busy machine the runs vary): this point and those after it move in
      // proportion to this shorter run, so that they still land in the phases they were meant for.
      if (retries_left-- > 0 && run.wall < end) {
        for (std::size_t later = k; later < points.size(); ++later) points[later] *= run.wall / end;
        end = run.wall;
        --k;
      }
      continue;
    }
    const std::string phase = phase_at_stop(run);
    const std::string problem = check_answer(instance, run.out, optimum);
    faults += !problem.empty();
    const auto status = lines_starting(run.out, "s ");
    const auto costs = lines_starting(run.out, "o ");
    std::string answer = status.empty() ? "(no s line)" : status.back();
    if (!costs.empty()) answer += ", " + costs.back();
    // No complete answer: counted as the exit (the answer check above says what is wrong with it).
    const double to_answer = run.to_answer >= 0 ? run.to_answer : run.latency;
    std::printf("%8.2f %-36s %9.3f %9.3f %10.2f %8.2f %8.2f %6.2f  %s%s\n", run.signal_at, phase.c_str(),
                to_answer, run.latency, run.cpu_after_signal, run.wall, run.cpu, run.load, answer.c_str(),
                problem.empty() ? "" : ("  WRONG: " + problem).c_str());
    Worst& w = worst[phase];
    ++w.points;
    w.wrong += !problem.empty();
    w.cpu_after_signal = std::max(w.cpu_after_signal, run.cpu_after_signal);
    w.to_answer = std::max(w.to_answer, to_answer);
    if (run.latency >= w.latency) {
      w.latency = run.latency;
      w.load = run.load;
    }
  }
  std::printf("\n%-36s %6s %16s %14s %10s %16s\n", "phase", "points", "worst to answer", "worst to exit",
              "load then", "most CPU after s");
  std::FILE* summary = summary_path.empty() ? nullptr : std::fopen(summary_path.c_str(), "a");
  for (const auto& [phase, w] : worst) {
    std::printf("%-36s %6d %16.3f %14.3f %10.2f %16.2f\n", phase.c_str(), w.points, w.to_answer, w.latency,
                w.load, w.cpu_after_signal);
    if (summary)
      std::fprintf(summary, "%s\t%s\t%d\t%.3f\t%.3f\t%.2f\t%.2f\t%s\n", label.c_str(), phase.c_str(),
                   w.points, w.to_answer, w.latency, w.cpu_after_signal, w.load,
                   w.wrong == 0 ? "yes" : (std::to_string(w.wrong) + " WRONG").c_str());
  }
  if (summary) std::fclose(summary);
  std::printf("answers checked: %s\n",
              faults == 0 ? "all valid" : (std::to_string(faults) + " WRONG").c_str());
  std::remove((std::string(scratch) + "/err.txt").c_str());
  rmdir(scratch);
  return faults == 0 ? 0 : 1;
}
