// molvane [OPTION]... INSTANCE [RUNFILE] (or --help, --version): proves the optimum of a weighted partial
// MaxSAT instance, starting from the model the first stage left in RUNFILE, and prints the answer in the
// MaxSAT-evaluation form.
//
// Exit codes: 30 optimum, 20 hard clauses unsatisfiable, 10 a model without proof (interrupted), 0 unknown,
// 1 for a bad command line or an instance that cannot be read (the `s UNKNOWN` line is still printed, but
// the distinct code tells a script that the input, not the search, was at fault), and 74 when the answer
// could not be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "exact_solver/pre_search/settle_and_search.h"
#include "exact_solver/shared_state/answer_status.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/reader.h"
#include "maxsat_core/standard_output.h"
#include "maxsat_core/stop_signals.h"
#include "molvane/command_line.h"
#include "molvane/falsified_clauses.h"
#include "molvane/memory_return.h"
#include "molvane/next_models.h"
#include "molvane/progress.h"
#include "molvane/run_file_hint.h"

namespace molvane {
namespace {

constexpr int kBadInputExit = 1;
constexpr const char* kProgram = "molvane";

int fail_on_input(const std::string& message, const char* hint = nullptr, bool quiet = false) {
  std::fprintf(stderr, "molvane: error: %s\n", message.c_str());
  if (hint) std::fprintf(stderr, "%s\n", hint);
  maxsat::print((quiet ? std::string() : "c error: " + message + "\n") + "s UNKNOWN\n");
  return maxsat::exit_status_after_output(kProgram, kBadInputExit);
}

// A stop request before the instance was read: no model can be known yet.
int stopped_while_reading(bool quiet) {
  maxsat::print(quiet ? std::string()
                      : "c stopped while reading the instance\n" + maxsat::stop_request_note());
  maxsat::print(maxsat::final_answer(Instance{}, maxsat::Status::unknown, nullptr, 0));
  return maxsat::exit_status_after_output(kProgram, maxsat::exit_code(maxsat::Status::unknown));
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

// The file --falsified names, opened (and emptied) before the search, so that a path that cannot be
// written is an error at once rather than after hours of search.
struct FalsifiedFile {
  std::string path;
  int fd = -1;
};

bool same_file(const struct stat& file, const std::optional<std::string>& other_path) {
  struct stat other {};
  return other_path && ::stat(other_path->c_str(), &other) == 0 && other.st_dev == file.st_dev &&
         other.st_ino == file.st_ino;
}

// Never the instance or the run file: emptying either would lose it (a slip of the command line).
std::optional<FalsifiedFile> open_falsified_file(const CommandLine& line, std::string& error) {
  const std::string& path = *line.falsified_path;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  struct stat file {};
  if (fd < 0 || ::fstat(fd, &file) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  if (same_file(file, line.instance_path) || same_file(file, line.run_file_path)) {
    error = "--falsified=" + path + " names the instance or the run file: not overwritten";
    ::close(fd);
    return std::nullopt;
  }
  if (S_ISREG(file.st_mode) && ::ftruncate(fd, 0) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  return FalsifiedFile{path, fd};
}

// Lists the falsified soft clauses of the answer's model; false, said on standard error, when the file
// could not be written.
bool write_falsified_file(const FalsifiedFile& file, const Instance& instance,
                          const maxsat::SoftClausePositions& positions, const Assignment* model) {
  const bool written = model == nullptr || write_falsified_clauses(file.fd, instance, positions, *model);
  const int write_error = errno;
  if (::close(file.fd) != 0 && written) {
    maxsat::report_write_error(kProgram, file.path, errno);
    return false;
  }
  if (!written) maxsat::report_write_error(kProgram, file.path, write_error);
  return written;
}

// The models after the first, for --top: a `c` line before each, then its `o` and `v` lines.
void print_next_models(const CommandLine& line, const Instance& instance, const Assignment& first,
                       const EngineOptions& options, const std::atomic<bool>& stop_requested) {
  // Left to the end of the program, like what the first search built.
  auto* next_models = new NextModels(instance, first, line.engine, options, stop_requested);
  for (std::uint64_t k = 2; k <= line.models; ++k) {
    maxsat::enter_phase("searching the next model");
    Assignment model;
    Cost cost = 0;
    std::string why_not;
    if (!next_models->next(model, cost, why_not)) {
      maxsat::print("c no model " + std::to_string(k) + ": " + why_not + "\n");
      return;
    }
    maxsat::print("c model " + std::to_string(k) + " of at most " + std::to_string(line.models) + "\n");
    maxsat::print_with(
        [&](int fd) { return maxsat::write_model(fd, instance, model, cost, line.model_style); });
  }
}

int solve(const CommandLine& line, const EnvironmentSettings& environment,
          const std::atomic<bool>& stop_requested) {
  Progress progress(line.quiet);
  std::optional<FalsifiedFile> falsified;
  if (line.falsified_path) {
    std::string error;
    falsified = open_falsified_file(line, error);
    if (!falsified) return fail_on_input(error, nullptr, line.quiet);
  }
  Instance instance;
  maxsat::SoftClausePositions soft_positions;
  const maxsat::StopCheck should_stop = [&] { return stop_requested.load(std::memory_order_relaxed); };
  maxsat::enter_phase("reading the instance");
  try {
    instance = maxsat::read_instance(line.instance_path, should_stop, falsified ? &soft_positions : nullptr);
  } catch (const maxsat::ParseError& error) {
    return fail_on_input(error.what(), nullptr, line.quiet);
  } catch (const std::bad_alloc&) {
    return fail_on_input(line.instance_path + ": out of memory while reading", nullptr, line.quiet);
  } catch (const maxsat::ReadStopped&) {
    return stopped_while_reading(line.quiet);
  }
  for (const std::string& note : instance.notes) progress.comment(note);
  progress.comment(summary(instance));
  return_large_blocks_when_freed(instance);

  Incumbent incumbent(instance, should_stop);
  if (line.run_file_path) {
    maxsat::enter_phase("reading the run file");
    for (const std::string& account :
         offer_run_file_model(*line.run_file_path, instance, incumbent, should_stop))
      progress.comment(account);
  }
  // The run file's model gets its `o` line as soon as it is checked, before any search: a run stopped at
  // any point from here on shows its best cost.
  if (incumbent.has_model()) progress.improved(incumbent.cost());
  incumbent.on_improvement = [&](Cost cost) { progress.improved(cost); };
  SearchContext context{instance, incumbent, stop_requested};
  context.options = environment.engines;
  for (const std::string& warning : environment.warnings) progress.comment(warning);
  context.bounds.on_raised = [&](Cost lower, Cost) {
    progress.bounds(lower, incumbent.has_model() ? std::optional<Cost>(incumbent.cost()) : std::nullopt);
  };

  EngineResult result = EngineResult::gave_up;
  try {
    result = settle_and_search(context, &instance, line.engine);
  } catch (const std::exception& error) {
    progress.comment(std::string("search stopped: ") + error.what());
  }
  std::string problem;
  const maxsat::Status status = answer_status(result, context, problem);
  if (!problem.empty()) progress.comment("internal inconsistency: " + problem);
  const std::optional<Cost> upper =
      incumbent.has_model() ? std::optional<Cost>(incumbent.cost()) : std::nullopt;
  maxsat::enter_phase("writing the answer");
  progress.bounds(context.bounds.lower(), upper, true);
  if (!context.statistics.empty()) progress.comment(context.statistics);
  if (!line.quiet) maxsat::print(maxsat::stop_request_note());
  const bool with_model = incumbent.has_model() && status != maxsat::Status::unknown;
  const Assignment* model = with_model ? &incumbent.model() : nullptr;
  const Cost cost = with_model ? incumbent.cost() : 0;
  const maxsat::AnswerForm form{.cost_line = !progress.last_cost_shown_is(cost), .model = line.model_style};
  maxsat::print_with(
      [&](int fd) { return maxsat::write_final_answer(fd, instance, status, model, cost, form); });
  const bool listed = !falsified || write_falsified_file(*falsified, instance, soft_positions, model);
  if (line.models > 1 && status == maxsat::Status::optimum)
    print_next_models(line, instance, *model, context.options, stop_requested);
  // Everything is written (unbuffered): end without freeing what the engine built, which on millions of
  // clauses took seconds between the answer and the end of the process, and without waiting for work a
  // stop request left running (a reserve on a solver no other thread uses: stoppable_reserve.h).
  const int exit_status = maxsat::exit_status_after_output(kProgram, maxsat::exit_code(status));
  std::_Exit(listed ? exit_status : maxsat::kWriteErrorExit);
}

// Arms the time limit, counted from the program's start.
bool start_the_clock(double limit, std::chrono::steady_clock::time_point start) {
  const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return maxsat::request_stop_after(limit - spent);
}

}  // namespace
}  // namespace molvane

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  maxsat::guard_standard_streams();
  // The environment is read here alone; the engines get what it sets as options.
  const molvane::EnvironmentSettings environment = molvane::read_environment(std::getenv);
  maxsat::trace_phases(environment.phase_trace);
  const std::atomic<bool>& stop_requested = maxsat::install_stop_signals();
  std::string error;
  const std::optional<molvane::CommandLine> line = molvane::parse_command_line(argc, argv, error);
  if (!line) return molvane::fail_on_input(error, molvane::kUsage);
  if (line->request != molvane::CommandLine::Request::solve) {
    maxsat::print(line->request == molvane::CommandLine::Request::help
                      ? molvane::help_text()
                      : std::string("molvane (truvik_to_molvane) " TRUVIK_VERSION "\n"));
    return maxsat::exit_status_after_output(molvane::kProgram, 0);
  }
  if (line->time_limit && !molvane::start_the_clock(*line->time_limit, start))
    return molvane::fail_on_input(std::string("cannot set the time limit: ") + std::strerror(errno), nullptr,
                                  line->quiet);
  return molvane::solve(*line, environment, stop_requested);
}
