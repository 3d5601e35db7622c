// Judges one run's output against the instance and the enumerated answer. A pass needs: exactly one `s`
// line, an exit code that goes with it, a claimed optimum equal to the true one with a `v` model that lists
// every variable, satisfies every hard clause and costs what the last `o` line says, and UNSATISFIABLE
// only when the hard clauses really have no model.
#pragma once

#include <string>

#include "test_support/child_process.h"
#include "tests/fuzz/fuzz_instance.h"
#include "tests/fuzz/oracle.h"

namespace fuzz {

using test_support::ChildResult;

struct Verdict {
  std::string kind;    // empty: passed; otherwise e.g. "timeout", "wrong-cost", "bad-model"
  std::string detail;  // one line saying what was wrong
  bool passed() const { return kind.empty(); }
};

enum class Program {
  molvane,   // exit 30/20/10/0 with the `s` line
  pipeline,  // the front-end: exit 0 once both stages ran
};

// `interrupted`: the run was asked to stop (SIGINT) before it answered. Then a checked model without a proof
// (`s SATISFIABLE`), `s UNKNOWN`, or for the pipeline no answer at all (stopped in its first stage) passes,
// as long as no cost below the optimum was claimed.
Verdict judge_run(const Instance& instance, const OracleAnswer& truth, const ChildResult& run,
                  Program program, long memory_mb, bool interrupted = false);

}  // namespace fuzz
