/*
 * Turns the raw output and end state of one run into a verdict. The text is first sorted into `s`,
 * `o` and `v` lines, and the claims are then tested in a fixed order, where the first test that
 * fails names the failure: how the process ended, then the line format, the exit code, the costs
 * and the model. A claimed model is not believed but evaluated again clause by clause, and its
 * cost must match the last `o` line before that cost is compared with the true optimum.
 */
#include "tests/fuzz/answer_check.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace fuzz {
namespace {

// The views point into the text given to read_answer, so an Answer must not outlive it; judge_run
// parses run.out, which lasts for the whole call.
struct Answer {
  std::vector<std::string_view> status_lines;
  std::vector<Cost> costs;  // the `o` lines, in order
  std::vector<std::string_view> model_lines;
};

// Takes digits only, so a sign or a trailing blank makes the cost malformed: "12" goes 1, then 1 *
// 10 + 2 = 12, while "-3" and "3 " give nullopt.
std::optional<Cost> parse_cost(std::string_view text) {
  if (text.empty() || text.size() > 39) return std::nullopt;
  Cost value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// Splits the output into its answer lines; a line of no known kind is reported in `stray`.
Answer read_answer(std::string_view out, std::string& stray, bool& bad_cost) {
  Answer answer;
  while (!out.empty()) {
    const std::size_t end = out.find('\n');
    std::string_view line = out.substr(0, end);
    // Without a further newline the rest of the text is the line and the view is emptied, so an
    // unterminated last line is still read and the loop ends.
    out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
    if (line.empty() || line[0] == 'c') continue;
    // Drops the letter and one blank: "o 5" leaves "5", and a lone "v" leaves an empty view.
    const std::string_view rest = line.size() >= 2 && line[1] == ' ' ? line.substr(2) : line.substr(1);
    if (line[0] == 's' && line.size() >= 2 && line[1] == ' ') {
      answer.status_lines.push_back(rest);
    } else if (line[0] == 'v' && (line.size() == 1 || line[1] == ' ')) {
      // A bare `v` counts as an empty model line, while a bare `s` or `o` falls through to
      // `stray`.
      answer.model_lines.push_back(rest);
    } else if (line[0] == 'o' && line.size() >= 2 && line[1] == ' ') {
      const std::optional<Cost> cost = parse_cost(rest);
      if (cost) answer.costs.push_back(*cost);
      // Once set it stays set, so one malformed cost spoils the output even if later ones parse.
      bad_cost |= !cost;
    } else if (stray.empty()) {
      stray = std::string(line.substr(0, 80));
    }
  }
  return answer;
}

// The `v` lines as a 0/1 value per variable 1..n; an error text when they are malformed.
std::string read_model(const Instance& instance, const std::vector<std::string_view>& lines,
                       std::vector<std::uint8_t>& value) {
  const std::uint64_t n = instance.listed_vars();
  // Entry 0 is unused, so that a variable's number is its index.
  value.assign(n + 1, 2);  // 2: not listed
  if (!instance.classic()) {
    // The count runs on across lines, so a model broken over several `v` lines reads as one
    // string: "10" sets value[1] = 1 and value[2] = 0.
    std::uint64_t var = 0;
    for (std::string_view line : lines) {
      for (char c : line) {
        if (c == ' ') continue;
        if (c != '0' && c != '1') return "character '" + std::string(1, c) + "' in a 0/1 model";
        // Tested before the write below, which would otherwise run past the end of `value`.
        if (++var > n) return "the model lists more than the " + std::to_string(n) + " variables";
        value[var] = static_cast<std::uint8_t>(c - '0');
      }
    }
    if (var < n) return "the model lists " + std::to_string(var) + " of " + std::to_string(n) + " variables";
    return "";
  }
  for (std::string_view line : lines) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
      if (*p == ' ') {
        ++p;
        continue;
      }
      long long lit = 0;
      const auto [next, error] = std::from_chars(p, end, lit);
      // The number must end at a blank or at the line's end, so "1-2" is malformed rather than two
      // literals; a number too big for long long is refused here too.
      if (error != std::errc() || (next < end && *next != ' ')) return "malformed literal in the model";
      p = next;
      const auto var = static_cast<std::uint64_t>(std::llabs(lit));
      // Zero is refused as well, so a closing 0 as in a clause line is an error here.
      if (var == 0 || var > n) return "literal " + std::to_string(lit) + " outside 1.." + std::to_string(n);
      // A repeat is refused even when both literals have the same sign.
      if (value[var] != 2) return "variable " + std::to_string(var) + " listed twice";
      value[var] = lit > 0;
    }
  }
  for (std::uint64_t var = 1; var <= n; ++var) {
    if (value[var] == 2) return "variable " + std::to_string(var) + " missing from the model";
  }
  return "";
}

// `violated` is the zero-based index of the first broken hard clause and means something only when
// `hard_satisfied` is false; `cost` sums the weights of the unsatisfied soft clauses.
struct ModelCheck {
  bool hard_satisfied = true;
  std::size_t violated = 0;
  Cost cost = 0;
};

// Expects the complete table that read_model leaves on success. A literal holds when "variable is
// 1" equals "literal is positive", so -2 holds with value[2] = 0. An empty clause is never
// satisfied: a soft one always adds its weight, a hard one rules out every model.
ModelCheck evaluate(const Instance& instance, const std::vector<std::uint8_t>& value) {
  ModelCheck check;
  for (std::size_t i = 0; i < instance.clauses.size(); ++i) {
    const Clause& clause = instance.clauses[i];
    bool satisfied = false;
    for (int lit : clause.lits)
      satisfied |= (value[static_cast<std::size_t>(std::abs(lit))] == 1) == (lit > 0);
    if (satisfied) continue;
    if (clause.hard && check.hard_satisfied) {
      check.hard_satisfied = false;
      check.violated = i;
    }
    if (!clause.hard) check.cost += clause.weight;
  }
  return check;
}

// An unknown status text maps to 0 just as UNKNOWN does; judge_run rejects the text itself later.
int expected_exit_code(std::string_view status, Program program) {
  if (program == Program::pipeline) return 0;
  if (status == "OPTIMUM FOUND") return 30;
  if (status == "UNSATISFIABLE") return 20;
  if (status == "SATISFIABLE") return 10;
  return 0;
}

// A run that gave up for want of memory: near the limit, or saying so on either stream.
bool looks_out_of_memory(const ChildResult& run, long memory_mb) {
  // Ninety percent of the limit, in KB: for 1024 MB that is 1048576 * 9 / 10 = 943718. A limit of
  // 0 turns this test off.
  const bool near_limit = memory_mb > 0 && run.max_rss_kb >= memory_mb * 1024 * 9 / 10;
  const auto says = [&](const char* word) {
    return run.err.find(word) != std::string::npos || run.out.find(word) != std::string::npos;
  };
  return near_limit || says("bad_alloc") || says("out of memory") || says("cannot allocate");
}

Verdict fail(std::string kind, std::string detail) { return Verdict{std::move(kind), std::move(detail)}; }

// The claimed model and cost against the instance and the true optimum.
Verdict judge_model(const Instance& instance, const OracleAnswer& truth, const Answer& answer) {
  if (!truth.hard_satisfiable) return fail("wrong-optimum", "claims a model, but the hard clauses have none");
  if (answer.model_lines.empty()) return fail("bad-model", "no v line");
  if (answer.costs.empty()) return fail("bad-model", "no o line");
  std::vector<std::uint8_t> value;
  const std::string malformed = read_model(instance, answer.model_lines, value);
  if (!malformed.empty()) return fail("bad-model", malformed);
  const ModelCheck check = evaluate(instance, value);
  if (!check.hard_satisfied) {
    return fail("bad-model", "the model violates hard clause " + std::to_string(check.violated + 1));
  }
  // The last `o` line is the final claim; the ones before it are costs the program improved on.
  const Cost claimed = answer.costs.back();
  if (check.cost != claimed) {
    return fail("bad-model",
                "the model costs " + to_decimal(check.cost) + ", the o line says " + to_decimal(claimed));
  }
  // Passing says that model and cost agree, not that the cost is optimal, since an interrupted run
  // may stop at a worse model.
  return {};
}

}  // namespace

Verdict judge_run(const Instance& instance, const OracleAnswer& truth, const ChildResult& run,
                  Program program, long memory_mb, bool interrupted) {
  if (!run.started) return fail("harness", "the program could not be started");
  const std::string time = " after " + std::to_string(run.seconds).substr(0, 5) + " s, peak " +
                           std::to_string(run.max_rss_kb / 1024) + " MB";
  // Comes before the output is read, so a complete answer does not save a run that overstayed.
  if (run.timed_out) return fail("timeout", "still running" + time);
  // Must precede the general search below, which would match the same text and call it a sanitizer
  // finding.
  if (run.err.find("Sanitizer: out-of-memory") != std::string::npos) {
    return fail("memory", "the sanitizer's allocator ran out of memory" + time);
  }
  const std::size_t report = run.err.find("Sanitizer");
  // Undefined-behaviour reports can say "runtime error:" without the word "Sanitizer"; the excerpt
  // then starts at the beginning of the error text.
  if (report != std::string::npos || run.err.find("runtime error:") != std::string::npos) {
    return fail("sanitizer", run.err.substr(report == std::string::npos ? 0 : report, 160));
  }
  std::string stray;
  bool bad_cost = false;
  const Answer answer = read_answer(run.out, stray, bad_cost);
  const bool answered = answer.status_lines.size() == 1;
  // High memory use is not held against a run with exactly one `s` line. Standing before the
  // signal test, it files a run killed for want of memory under "memory" rather than "crash".
  if (!answered && looks_out_of_memory(run, memory_mb)) return fail("memory", "ran out of memory" + time);
  if (run.signal != 0) return fail("crash", "killed by signal " + std::to_string(run.signal) + time);
  if (!stray.empty()) return fail("output-format", "unknown line '" + stray + "'");
  if (bad_cost) return fail("output-format", "malformed o line");
  // Here neither the exit code nor the order of the costs is looked at: with optimum 3, a last "o
  // 5" passes and "o 2" fails.
  if (interrupted && program == Program::pipeline && answer.status_lines.empty()) {
    if (truth.hard_satisfiable && !answer.costs.empty() && answer.costs.back() < truth.optimum) {
      return fail("wrong-cost", "o " + to_decimal(answer.costs.back()) + " is below the optimum " +
                                    to_decimal(truth.optimum));
    }
    return {};
  }
  if (!answered)
    return fail("status-lines", std::to_string(answer.status_lines.size()) + " s lines, exit code " +
                                    std::to_string(run.exit_code));
  const std::string_view status = answer.status_lines.front();
  if (run.exit_code != expected_exit_code(status, program)) {
    return fail("exit-code",
                "exit code " + std::to_string(run.exit_code) + " with 's " + std::string(status) + "'");
  }
  for (std::size_t i = 1; i < answer.costs.size(); ++i) {
    if (answer.costs[i] > answer.costs[i - 1]) return fail("output-format", "an o line goes up");
  }
  // Applies to every status. Without a model of the hard clauses there is no optimum to compare
  // with, and judge_model refuses the claim instead.
  if (truth.hard_satisfiable && !answer.costs.empty() && answer.costs.back() < truth.optimum) {
    return fail("wrong-cost", "o " + to_decimal(answer.costs.back()) + " is below the optimum " +
                                  to_decimal(truth.optimum));
  }
  if (status == "UNSATISFIABLE") {
    if (truth.hard_satisfiable) return fail("wrong-unsat", "the optimum is " + to_decimal(truth.optimum));
    if (!answer.model_lines.empty()) return fail("output-format", "a v line with UNSATISFIABLE");
    return {};
  }
  if (status != "OPTIMUM FOUND" && status != "SATISFIABLE" && status != "UNKNOWN") {
    return fail("output-format", "unknown status '" + std::string(status) + "'");
  }
  if (status == "UNKNOWN") {
    if (interrupted) return {};
    // The earlier memory test was skipped because this run did print its one `s` line.
    if (looks_out_of_memory(run, memory_mb)) return fail("memory", "s UNKNOWN for want of memory" + time);
    return fail("no-proof", "s UNKNOWN" + time);
  }
  const Verdict model = judge_model(instance, truth, answer);
  if (!model.passed()) return model;
  if (status == "SATISFIABLE") {
    return interrupted ? Verdict{} : fail("no-proof", "s SATISFIABLE without an interruption");
  }
  // Costs below the optimum have failed already, so this catches those above it, such as 5 against
  // 3; judge_model has made sure that there is an `o` line.
  if (answer.costs.back() != truth.optimum) {
    return fail("wrong-cost", "claims optimum " + to_decimal(answer.costs.back()) + ", the optimum is " +
                                  to_decimal(truth.optimum));
  }
  return {};
}

}  // namespace fuzz
