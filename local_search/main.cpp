// TRUVIK2014 [--help | --version] INSTANCE SEED SECONDS: local search for weighted partial MaxSAT. Prints `o
// COST` on each better hard-feasible assignment, then the best model found (checked against the instance
// first) and an `s` line. An answer that could not be written is said on standard error, with exit 74.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "greedy_start/clause_formula.h"
#include "local_search/command_line.h"
#include "local_search/model_check.h"
#include "local_search/search.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/reader.h"
#include "maxsat_core/standard_output.h"
#include "maxsat_core/stop_signals.h"
#include "maxsat_core/unit_lower_bound.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kProgressInterval = 0.25;  // seconds between two progress comment lines at the most

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char* kProgram = "TRUVIK2014";

void print(const std::string& text) { maxsat::print(text); }

std::string format_seconds(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  return buffer;
}

// Writes each improvement at once; comment lines with the time go out at a modest rate.
class Progress {
 public:
  explicit Progress(Clock::time_point start) : start_(start) {}

  void improved(const truvik::Improvement& improvement) {
    const double now = seconds_since(start_);
    best_time_ = now;
    last_cost_ = improvement.cost;
    std::string text = maxsat::cost_line(improvement.cost);
    if (now - last_comment_ >= kProgressInterval) {
      last_comment_ = now;
      text += "c best " + maxsat::to_decimal(improvement.cost) + " at " + format_seconds(now) + " s\n";
    }
    print(text);
  }

  double best_time() const { return best_time_; }
  // The last `o` line says `cost`: the answer need not say it again.
  bool last_cost_is(maxsat::Cost cost) const { return last_cost_ == cost; }

 private:
  Clock::time_point start_;
  std::optional<maxsat::Cost> last_cost_;
  double last_comment_ = -kProgressInterval;
  double best_time_ = 0;
};

// The peak resident memory of this process image in KiB (VmHWM), or -1 where /proc is not available.
long peak_memory_kib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

std::string summary(const truvik::LocalSearch& search, truvik::StopReason reason, double elapsed,
                    double best_time) {
  const double rate = elapsed > 0 ? static_cast<double>(search.steps()) / elapsed : 0;
  char buffer[256];
  std::snprintf(buffer, sizeof buffer,
                "c stop: %s; %.3f s, %llu flips, %.0f flips/s, best at %.3f s, peak memory %ld KiB\n",
                truvik::stop_reason_text(reason), elapsed, static_cast<unsigned long long>(search.steps()),
                rate, best_time, peak_memory_kib());
  return buffer;
}

// The final lines: the best model if it passes the check, otherwise no model at all.
int print_answer(const maxsat::Instance& instance, const truvik::Formula& formula,
                 const truvik::LocalSearch& search, const Progress& progress) {
  if (search.found_feasible()) {
    const maxsat::Assignment& model = search.best_model();
    const truvik::ModelCheck check = truvik::check_model(formula, model);
    if (check.hard_satisfied) {
      const maxsat::AnswerForm form{.cost_line = !progress.last_cost_is(check.cost)};
      maxsat::print_with([&](int fd) {
        return maxsat::write_final_answer(fd, instance, maxsat::Status::satisfiable, &model, check.cost,
                                          form);
      });
      return maxsat::exit_code(maxsat::Status::satisfiable);
    }
    std::fputs("TRUVIK2014: internal error: the best model violates a hard clause; not printed\n", stderr);
  }
  print(maxsat::final_answer(instance, maxsat::Status::unknown, nullptr, 0));
  return maxsat::exit_code(maxsat::Status::unknown);
}

// The budget ran out, or a stop was asked for, before there was any assignment to show.
int stopped_during_set_up(const char* phase, bool interrupted, Clock::time_point start) {
  print("c stop: " + std::string(interrupted ? "interrupted" : "time budget spent") + " while " + phase +
        "; " + format_seconds(seconds_since(start)) + " s\n" + maxsat::stop_request_note());
  print(maxsat::final_answer(maxsat::Instance{}, maxsat::Status::unknown, nullptr, 0));
  return maxsat::exit_code(maxsat::Status::unknown);
}

// The budget counts from the program's start: reading and building the formula use it up too.
truvik::SearchParams search_params(const truvik::Options& options) {
  truvik::SearchParams params;
  if (options.until_budget) {
    // No floor is ever reached: only the budget, the lower bound or a stop request ends the search.
    params.stall_base_steps = params.stall_max_floor = std::numeric_limits<std::uint64_t>::max();
    params.stall_steps_per_clause = 0;
  }
  return params;
}

int solve(const truvik::Options& options, Clock::time_point start, const std::atomic<bool>& stop_requested) {
  const truvik::Budget budget{
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds)),
      &stop_requested};
  const auto budget_spent = [&budget] { return budget.spent(); };
  const auto interrupted = [&stop_requested] { return stop_requested.load(std::memory_order_relaxed); };

  maxsat::Instance instance;
  maxsat::enter_phase("reading the instance");
  try {
    instance = maxsat::read_instance(options.instance_path, budget_spent);
  } catch (const maxsat::ReadStopped&) {
    return stopped_during_set_up("reading the instance", interrupted(), start);
  }
  std::string notes;
  for (const std::string& note : instance.notes) notes += "c " + note + "\n";
  print(notes);

  maxsat::enter_phase("computing the lower bound");
  const std::optional<maxsat::Cost> lower_bound = maxsat::unit_clause_lower_bound(instance, budget_spent);
  if (!lower_bound) return stopped_during_set_up("computing the lower bound", interrupted(), start);
  // The formula takes over the clauses; the instance keeps what the answer needs.
  std::optional<truvik::Formula> formula;
  try {
    formula.emplace(greedy::take_formula(instance, budget_spent));
  } catch (const truvik::SetUpStopped&) {
    return stopped_during_set_up("building the formula", interrupted(), start);
  }
  formula->lower_bound = *lower_bound;
  std::optional<truvik::LocalSearch> search;
  try {
    search.emplace(*formula, search_params(options), options.seed, &budget, std::move(formula->spare));
  } catch (const truvik::SetUpStopped&) {
    return stopped_during_set_up("making the greedy start", interrupted(), start);
  }
  Progress progress(start);
  const truvik::StopReason reason =
      search->run(budget, [&](const truvik::Improvement& improvement) { progress.improved(improvement); });
  maxsat::enter_phase("writing the answer");
  print(summary(*search, reason, seconds_since(start), progress.best_time()) + maxsat::stop_request_note());
  return print_answer(instance, *formula, *search, progress);
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  maxsat::guard_standard_streams();
  // The one variable of the environment this program reads (the help's Environment section).
  maxsat::trace_phases(maxsat::phase_trace_from(std::getenv));
  const std::atomic<bool>& stop_requested = maxsat::install_stop_signals();
  const auto parsed = truvik::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "TRUVIK2014: %s\n%s\nTry 'TRUVIK2014 --help' for more information.\n",
                 error->c_str(), truvik::kUsage);
    return 1;
  }
  if (const auto* request = std::get_if<truvik::InfoRequest>(&parsed)) {
    print(*request == truvik::InfoRequest::help ? truvik::help_text()
                                                : "TRUVIK2014 (truvik_to_molvane) " TRUVIK_VERSION "\n");
    return maxsat::exit_status_after_output(kProgram, 0);
  }
  try {
    return maxsat::exit_status_after_output(kProgram,
                                            solve(std::get<truvik::Options>(parsed), start, stop_requested));
  } catch (const maxsat::ParseError& e) {
    std::fprintf(stderr, "TRUVIK2014: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fputs("TRUVIK2014: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "TRUVIK2014: %s\n", e.what());
  }
  return 1;
}
