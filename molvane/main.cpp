// molvane [--engine=NAME] INSTANCE [RUNFILE] (or --help, --version): proves the optimum of a weighted partial
// MaxSAT instance, starting from the model the first stage left in RUNFILE, and prints the answer in the
// MaxSAT-evaluation form.
//
// Exit codes: 30 optimum, 20 hard clauses unsatisfiable, 10 a model without proof (interrupted), 0 unknown,
// and 1 for a bad command line or an instance that cannot be read: the `s UNKNOWN` line is still printed,
// but the distinct code tells a script that the input, not the search, was at fault.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "exact_solver/answer_status.h"
#include "exact_solver/settle_and_search.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/reader.h"
#include "maxsat_core/stop_signals.h"
#include "molvane/command_line.h"
#include "molvane/progress.h"
#include "molvane/run_file_hint.h"

namespace molvane {
namespace {

constexpr int kBadInputExit = 1;

int fail_on_input(const std::string& message, const char* hint = nullptr) {
  std::fprintf(stderr, "molvane: error: %s\n", message.c_str());
  if (hint) std::fprintf(stderr, "%s\n", hint);
  maxsat::write_fully(STDOUT_FILENO, "c error: " + message + "\ns UNKNOWN\n");
  return kBadInputExit;
}

// A stop request before the instance was read: no model can be known yet.
int stopped_while_reading() {
  maxsat::write_fully(STDOUT_FILENO,
                      "c stopped while reading the instance\n" + maxsat::stop_request_note() +
                          maxsat::final_answer(Instance{}, maxsat::Status::unknown, nullptr, 0));
  return maxsat::exit_code(maxsat::Status::unknown);
}

std::string summary(const Instance& instance) {
  std::size_t hard = 0;
  for (std::size_t i = 0; i < instance.num_clauses(); ++i) hard += instance.is_hard(i);
  const std::string indices =
      instance.renumbered() ? " (indices up to " + std::to_string(instance.model_width()) + ")" : "";
  return "molvane: " + std::to_string(instance.num_vars) + " variables" + indices + ", " +
         std::to_string(hard) + " hard and " + std::to_string(instance.num_clauses() - hard) +
         " soft clauses";
}

int solve(const CommandLine& line, const std::atomic<bool>& stop_requested) {
  Progress progress;
  Instance instance;
  const maxsat::StopCheck should_stop = [&] { return stop_requested.load(std::memory_order_relaxed); };
  maxsat::enter_phase("reading the instance");
  try {
    instance = maxsat::read_instance(line.instance_path, should_stop);
  } catch (const maxsat::ParseError& error) {
    return fail_on_input(error.what());
  } catch (const std::bad_alloc&) {
    return fail_on_input(line.instance_path + ": out of memory while reading");
  } catch (const maxsat::ReadStopped&) {
    return stopped_while_reading();
  }
  for (const std::string& note : instance.notes) progress.comment(note);
  progress.comment(summary(instance));

  Incumbent incumbent(instance, should_stop);
  if (line.run_file_path) {
    maxsat::enter_phase("reading the run file");
    for (const std::string& account :
         offer_run_file_model(*line.run_file_path, instance, incumbent, should_stop))
      progress.comment(account);
  }
  SearchContext context{instance, incumbent, stop_requested};
  context.lendable = &instance;
  std::string threads_warning;
  context.threads = thread_limit_from(std::getenv(kThreadsVariable), threads_warning);
  if (!threads_warning.empty()) progress.comment(threads_warning);
  incumbent.on_improvement = [&](Cost cost) { progress.improved(cost); };
  context.on_bounds = [&](Cost lower, Cost) {
    progress.bounds(lower, incumbent.has_model() ? std::optional<Cost>(incumbent.cost()) : std::nullopt);
  };

  EngineResult result = EngineResult::gave_up;
  try {
    result = settle_and_search(context, line.engine);
  } catch (const std::exception& error) {
    progress.comment(std::string("search stopped: ") + error.what());
  }
  std::string problem;
  const maxsat::Status status = answer_status(result, context, problem);
  if (!problem.empty()) progress.comment("internal inconsistency: " + problem);
  const std::optional<Cost> upper =
      incumbent.has_model() ? std::optional<Cost>(incumbent.cost()) : std::nullopt;
  maxsat::enter_phase("writing the answer");
  progress.bounds(context.lower_bound, upper, true);
  if (!context.statistics.empty()) progress.comment(context.statistics);
  maxsat::write_fully(STDOUT_FILENO, maxsat::stop_request_note());
  const bool with_model = incumbent.has_model() && status != maxsat::Status::unknown;
  maxsat::write_final_answer(STDOUT_FILENO, instance, status, with_model ? &incumbent.model() : nullptr,
                             with_model ? incumbent.cost() : 0);
  // Everything is written (unbuffered): end without freeing what the engine built, which on millions of
  // clauses took seconds between the answer and the end of the process, and without waiting for work a
  // stop request left running (a reserve on a solver no other thread uses: stoppable_reserve.h).
  std::_Exit(maxsat::exit_code(status));
}

}  // namespace
}  // namespace molvane

int main(int argc, char** argv) {
  const std::atomic<bool>& stop_requested = maxsat::install_stop_signals();
  std::string error;
  const std::optional<molvane::CommandLine> line = molvane::parse_command_line(argc, argv, error);
  if (!line) return molvane::fail_on_input(error, molvane::kUsage);
  if (line->request != molvane::CommandLine::Request::solve) {
    maxsat::write_fully(STDOUT_FILENO, line->request == molvane::CommandLine::Request::help
                                           ? molvane::kHelp
                                           : "molvane (truvik_to_molvane) " TRUVIK_VERSION "\n");
    return 0;
  }
  return molvane::solve(*line, stop_requested);
}
