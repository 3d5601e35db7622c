/*
 * Runs a program over every chosen family and seed, judges each answer and keeps what is needed to
 * repeat a failure. For each instance the generator's output gets a reference answer, is written
 * to a work file, run under limits and handed to judge_run; a failure is then shrunk by running
 * smaller candidates through the same path. Totals per family and groups per family and failure
 * kind collect along the way and are printed once all runs are done. The number of failing
 * instances is the result.
 */
#include "tests/fuzz/campaign.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>

#include "tests/fuzz/oracle.h"
#include "tests/fuzz/process_group.h"
#include "tests/fuzz/shrinker.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string program_name(Program program) { return program == Program::molvane ? "molvane" : "pipeline"; }

// Each instance ends in exactly one of `passed`, `skipped` or one entry of `failures`, so these
// add up to `instances`; `interrupted` is a part of `passed`.
struct FamilyTotals {
  int instances = 0;
  int passed = 0;
  int skipped = 0;                      // more variables than enumeration takes
  int interrupted = 0;                  // passed, stopped at the proof budget
  std::map<std::string, int> failures;  // by kind
};

// Failures of one family with one kind. Each adds one seed and one fixture path, and `count`
// decides whether it is still worth shrinking.
struct FailureGroup {
  int count = 0;
  std::vector<std::string> fixtures;
  std::vector<std::uint64_t> seeds;
};

// Keeps references to the options and the log, so both must outlive it.
class Campaign {
 public:
  Campaign(const CampaignOptions& options, std::ostream& log) : options_(options), log_(log) {
    work_dir_ = fs::path(options.out_dir) / "work";
    failures_dir_ = fs::path(options.out_dir) / "failures";
    fs::create_directories(work_dir_);
    fs::create_directories(failures_dir_);
    // For the other program `pipeline_dir_` stays empty, which clear_run_files takes as nothing to
    // do.
    if (options.program == Program::pipeline) link_programs();
  }

  int run() {
    for (const std::string& family : options_.families) {
      for (std::uint64_t seed : options_.seeds) one_instance(family, seed);
      // The flush lets a long campaign be followed while it runs.
      log_ << "  " << family << ": " << totals_[family].instances << " instances done" << std::endl;
    }
    print_summary();
    return failing_instances_;
  }

 private:
  // The front-end finds its stages in its working directory: a directory of links to them, where the run
  // files it leaves are cleared after each run.
  void link_programs() {
    pipeline_dir_ = work_dir_ / "pipeline";
    fs::create_directories(pipeline_dir_);
    for (const char* name : {"truvik_to_molvane", "TRUVIK2014", "molvane"}) {
      const fs::path link = pipeline_dir_ / name;
      // A link left by an earlier campaign in the same directory would make create_symlink fail.
      fs::remove(link);
      // The target is made absolute because a relative one would be looked up from the link's own
      // directory.
      fs::create_symlink(fs::absolute(fs::path(options_.bin_dir) / name), link);
    }
  }

  void clear_run_files() {
    if (pipeline_dir_.empty()) return;
    for (const auto& entry : fs::directory_iterator(pipeline_dir_)) {
      // The prefix spares the links to the programs, which live in the same directory.
      if (entry.path().filename().string().starts_with("truvik_res_")) fs::remove(entry.path());
    }
  }

  struct Outcome {
    Verdict verdict;
    ChildResult run;
    bool interrupted = false;
  };

  // Runs the program; with a budget, a run that has printed no `s` line by then is interrupted as Ctrl-C
  // would: SIGINT to its whole group once the program catches it, again after each further budget (the
  // pipeline's first stage hands over its best model to the second, which then needs a stop request of its
  // own), within the time limit.
  ChildResult run_program(const std::vector<std::string>& argv, const test_support::ChildOptions& limits,
                          double budget, bool& interrupted) {
    interrupted = false;
    // A budget that does not end before the time limit could never lead to a stop request, so the
    // run is a plain one.
    if (budget <= 0 || budget >= options_.time_limit) {
      return test_support::run_child(argv, limits, options_.time_limit);
    }
    test_support::ChildProcess child(argv, limits);
    child.release();
    // Still yields a result, with `started` false, which judge_run reports as "harness".
    if (!child.started()) return child.finish(0);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // An `s` line counts only at the start of the output or after a newline, so an "s " inside a
    // comment line does not stop the waiting.
    const auto answered = [](const ChildResult& r) {
      return r.out.starts_with("s ") || r.out.find("\ns ") != std::string::npos;
    };
    // With a limit of 60 s and a budget of 20 s, requests are due at 20 and 40 s; 60 + 1 is not
    // below 60, so the loop ends there. The spare second leaves time to react before the limit.
    for (double next = budget; next + 1 < options_.time_limit; next += budget) {
      if (child.wait_until(answered, next - elapsed()) || elapsed() < next) break;  // answered, or ended
      // Not before the program has its handler: a loaded machine can keep it from main() that long, and
      // the signal's default action would end it with no answer.
      GroupState state;
      // If the handler does not appear before the time limit, the state is still `not_yet` and the
      // test below leaves without sending a signal.
      while ((state = interrupt_state(child.pid())) == GroupState::not_yet && elapsed() < options_.time_limit)
        child.keep_reading(std::chrono::milliseconds(10));
      if (state != GroupState::catches) break;
      // A negative pid addresses the whole process group, which reaches the pipeline's stages too.
      // This needs the child to lead its own group, as solve() sets up.
      kill(-child.pid(), SIGINT);
      // Set only when a signal was really sent, since judge_run then accepts answers without a
      // proof.
      interrupted = true;
    }
    // Gives at least one second to end, even when the waiting has used up the limit.
    return child.finish(std::max(1.0, options_.time_limit - elapsed()));
  }

  // Writes the instance, runs the program on it and judges the answer.
  Outcome solve(const Instance& instance, const OracleAnswer& truth, const std::string& name,
                double budget = 0) {
    // The path is absolute because the pipeline runs in another working directory. The file is
    // reused under the same name for each run and removed afterwards, so runs must not overlap in
    // one work directory.
    const fs::path file = fs::absolute(work_dir_ / (name + (instance.gzip ? ".wcnf.gz" : ".wcnf")));
    write_file(instance, file.string());
    // In a process group of its own, all of which is killed at the end (a stage the front-end left
    // behind included), with an address-space limit and a limit on its output.
    test_support::ChildOptions limits;
    limits.stdin_path = "/dev/null";
    limits.own_process_group = true;
    limits.kill_group_at_end = true;
    limits.memory_mb = options_.memory_mb;
    limits.output_mb = 1024;
    std::vector<std::string> argv;
    if (options_.program == Program::molvane) {
      argv = {fs::absolute(fs::path(options_.bin_dir) / "molvane").string(), file.string()};
    } else {
      argv = {(pipeline_dir_ / "truvik_to_molvane").string(), file.string()};
      limits.working_directory = pipeline_dir_.string();
    }
    Outcome outcome;
    outcome.run = run_program(argv, limits, budget, outcome.interrupted);
    // Leftovers go before the next run can pick them up; the verdict needs only the captured
    // output.
    clear_run_files();
    fs::remove(file);
    outcome.verdict =
        judge_run(instance, truth, outcome.run, options_.program, options_.memory_mb, outcome.interrupted);
    return outcome;
  }

  // The instance kept as OUT/instances/FAMILY-sSEED.wcnf, its reference answer in a comment line.
  void write_instance(const std::string& family, std::uint64_t seed, Instance instance) {
    // The instance is taken by value, so that clearing `gzip` to get a plain file leaves the
    // caller's copy alone.
    const fs::path dir = fs::path(options_.out_dir) / "instances";
    fs::create_directories(dir);
    const std::optional<OracleAnswer> truth = reference_answer(instance);
    instance.gzip = false;
    std::ofstream out(dir / (family + "-s" + std::to_string(seed) + ".wcnf"));
    out << "c optimum: "
        << (!truth                    ? "?"
            : truth->hard_satisfiable ? to_decimal(truth->optimum)
                                      : "none (unsatisfiable)")
        << "\n"
        << to_text(instance);
  }

  void one_instance(const std::string& family, std::uint64_t seed) {
    FamilyTotals& totals = totals_[family];
    ++totals.instances;
    const Instance instance = generate(family, seed, options_.limits);
    if (options_.write_only) {
      write_instance(family, seed, instance);
      ++totals.passed;
      return;
    }
    const std::optional<OracleAnswer> truth = reference_answer(instance);
    // Without a reference answer nothing can be judged, so the instance counts as skipped and not
    // as failing.
    if (!truth) {
      ++totals.skipped;
      return;
    }
    // Checked before the program runs: a wrong planted optimum would otherwise be blamed on the
    // program. Such a failure is counted and logged, but not shrunk or kept as a fixture.
    if (const std::optional<std::string> disagreement = planting_disagrees(instance)) {
      ++failing_instances_;
      ++totals.failures["planting"];
      log_ << "FAIL generator " << family << " seed " << seed << ": " << *disagreement << std::endl;
      return;
    }
    const Family* about = find_family(family);
    // Only families marked `proof_budgeted` get a stop request; 0 lets the program use the whole
    // time limit.
    const double budget = about && about->proof_budgeted ? options_.budget_seconds : 0;
    const Outcome outcome = solve(instance, *truth, "instance", budget);
    if (outcome.verdict.passed()) {
      ++totals.passed;
      totals.interrupted += outcome.interrupted;
      return;
    }
    ++failing_instances_;
    ++totals.failures[outcome.verdict.kind];
    log_ << "FAIL " << program_name(options_.program) << " " << family << " seed " << seed << ": "
         << outcome.verdict.kind << " (" << outcome.verdict.detail << ")" << std::endl;
    keep_failure(family, seed, instance, outcome, budget);
  }

  // Keeps three files per failure: the fixture, shrunk if that was allowed, the instance as
  // generated, and a report. The caller's budget is passed on so that candidates run under the
  // same conditions as the first failure.
  void keep_failure(const std::string& family, std::uint64_t seed, const Instance& instance,
                    const Outcome& first, double budget) {
    const std::string kind = first.verdict.kind;
    FailureGroup& group = groups_[{family, kind}];
    ++group.count;
    group.seeds.push_back(seed);
    Instance fixture = instance;
    // Starts as the first outcome, so the report is complete even when nothing is shrunk.
    Outcome last = first;
    std::string shrink_note = "not shrunk";
    // The count already includes this failure, so with `shrinks_per_signature` at 1 only the first
    // of a group is shrunk.
    if (options_.shrink_seconds > 0 && group.count <= options_.shrinks_per_signature) {
      const auto still_fails = [&](const Instance& candidate) {
        // Dropping clauses can change the optimum, so each candidate is enumerated afresh; one too
        // large for that is turned down.
        const std::optional<OracleAnswer> truth = solve_by_enumeration(candidate);
        // The generator's promise holds for every candidate: a model too long to list is never asked for.
        if (!truth ||
            (truth->hard_satisfiable && candidate.listed_vars() > options_.limits.max_listed_vars)) {
          return false;
        }
        Outcome outcome = solve(candidate, *truth, "candidate", budget);
        // Insisting on the same kind keeps the shrinking from drifting to a different failure; the
        // detail may change.
        if (outcome.verdict.kind != kind) return false;
        // Holds the run of the latest accepted candidate, whose output goes into the report.
        last = std::move(outcome);
        return true;
      };
      const ShrinkResult shrunk = shrink(instance, still_fails, options_.shrink_seconds);
      fixture = shrunk.instance;
      shrink_note = std::to_string(shrunk.reductions) + " reductions in " + std::to_string(shrunk.attempts) +
                    " attempts" + (shrunk.budget_ran_out ? " (time budget ran out)" : "");
    }
    const std::string stem =
        program_name(options_.program) + "-" + family + "-" + kind + "-s" + std::to_string(seed);
    const fs::path path = failures_dir_ / (stem + (fixture.gzip ? ".wcnf.gz" : ".wcnf"));
    write_file(fixture, path.string());
    Instance original = instance;
    write_file(original,
               (failures_dir_ / (stem + ".original" + (instance.gzip ? ".wcnf.gz" : ".wcnf"))).string());
    write_report(failures_dir_ / (stem + ".txt"), family, seed, instance, fixture, first, last, shrink_note);
    group.fixtures.push_back(path.string());
    log_ << "     kept " << path.string() << " (" << fixture.clauses.size() << " of "
         << instance.clauses.size() << " clauses, " << shrink_note << ")" << std::endl;
  }

  void write_report(const fs::path& path, const std::string& family, std::uint64_t seed,
                    const Instance& original, const Instance& fixture, const Outcome& first,
                    const Outcome& last, const std::string& note) {
    std::ofstream out(path);
    // Worked out for the fixture and not for the original, since the two can have different
    // optima.
    const std::optional<OracleAnswer> truth = reference_answer(fixture);
    out << "program: " << program_name(options_.program) << "\nfamily: " << family << "\nseed: " << seed
        << "\nformat: " << header_name(original.header) << (original.gzip ? " (gzip)" : "")
        << "\nfailure: " << first.verdict.kind << ": " << first.verdict.detail << "\nshrunk: " << note << ", "
        << fixture.clauses.size() << " of " << original.clauses.size() << " clauses"
        << "\nshrunk failure: " << last.verdict.kind << ": " << last.verdict.detail << "\nexpected answer: "
        << (!truth                    ? "?"
            : truth->hard_satisfiable ? "OPTIMUM FOUND, cost " + to_decimal(truth->optimum)
                                      : "UNSATISFIABLE")
        << "\nlimits: " << options_.time_limit << " s, " << options_.memory_mb << " MB"
        << "\nreproduce: maxsat_fuzz --family " << family << " --seeds " << seed
        << (options_.program == Program::pipeline ? " --pipeline" : "") << " --max-index "
        << options_.limits.max_index << " --max-listed " << options_.limits.max_listed_vars
        << "\n\nlast output (first 2000 bytes):\n"
        << last.run.out.substr(0, 2000) << "\nlast standard error (first 2000 bytes):\n"
        << last.run.err.substr(0, 2000);
  }

  void print_summary() {
    std::ostringstream text;
    text << "\n"
         << program_name(options_.program) << ": " << options_.time_limit << " s, " << options_.memory_mb
         << " MB per run\n";
    text << std::left << std::setw(13) << "family" << std::right << std::setw(10) << "instances"
         << std::setw(8) << "passed" << std::setw(8) << "failed"
         << "  failures by kind\n";
    FamilyTotals all;
    // Follows the order in which the families were requested; the map alone would sort them by
    // name.
    for (const std::string& family : options_.families) {
      const FamilyTotals& t = totals_[family];
      print_row(text, family, t);
      all.instances += t.instances;
      all.passed += t.passed;
      all.skipped += t.skipped;
      all.interrupted += t.interrupted;
      // Adds up by kind, so the last row shows each kind across all families.
      for (const auto& [kind, count] : t.failures) all.failures[kind] += count;
    }
    print_row(text, "all", all);
    if (!groups_.empty()) text << "\ndistinct failures (family, kind):\n";
    // The map sorts by family, then kind. Planting failures never enter it, so they show only in
    // the table above.
    for (const auto& [key, group] : groups_) {
      text << "  " << key.first << " " << key.second << ": " << group.count << " instance(s), seeds";
      for (std::size_t i = 0; i < group.seeds.size() && i < 12; ++i) text << " " << group.seeds[i];
      if (group.seeds.size() > 12) text << " ...";
      // `front` is valid because keep_failure adds a fixture path whenever it makes a group; the
      // first is also the likeliest to have been shrunk.
      text << "\n    fixture: " << group.fixtures.front() << "\n";
    }
    log_ << text.str();
    std::ofstream(fs::path(options_.out_dir) / ("summary-" + program_name(options_.program) + ".txt"))
        << text.str();
  }

  static void print_row(std::ostream& text, const std::string& name, const FamilyTotals& t) {
    // The failed column is the sum over the kinds; skipped instances are mentioned in the last
    // column only, so passed and failed can add up to less than the instances.
    int failed = 0;
    std::string kinds;
    for (const auto& [kind, count] : t.failures) {
      failed += count;
      kinds += " " + kind + " " + std::to_string(count);
    }
    if (t.skipped > 0) kinds += " (skipped, too many variables: " + std::to_string(t.skipped) + ")";
    if (t.interrupted > 0)
      kinds += " (passed when stopped at the budget: " + std::to_string(t.interrupted) + ")";
    text << std::left << std::setw(13) << name << std::right << std::setw(10) << t.instances << std::setw(8)
         << t.passed << std::setw(8) << failed << " " << kinds << "\n";
  }

  const CampaignOptions& options_;
  std::ostream& log_;
  fs::path work_dir_, failures_dir_, pipeline_dir_;
  std::map<std::string, FamilyTotals> totals_;
  std::map<std::pair<std::string, std::string>, FailureGroup> groups_;
  // Counts instances, not kinds or groups, and includes planting failures but not skipped
  // instances.
  int failing_instances_ = 0;
};

}  // namespace

// Returns 0 when no instance failed, which is also the case when every one was skipped or only
// written out.
int run_campaign(const CampaignOptions& options, std::ostream& log) { return Campaign(options, log).run(); }

}  // namespace fuzz
