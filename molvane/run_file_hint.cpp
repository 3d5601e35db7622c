/*
 * Reads a model from an answer file, offers it to the incumbent and reports the outcome as lines
 * of text. A stopped reading or an unreadable file ends the work with a single line, before the
 * incumbent is touched. A reading cut short adds a line but still goes on to the model found so
 * far, if there is one. The incumbent judges the model, and its verdict picks the closing line.
 */
#include "molvane/run_file_hint.h"

#include "maxsat_core/answer_reader.h"

namespace molvane {

std::vector<std::string> offer_run_file_model(const std::string& path, const Instance& instance,
                                              Incumbent& incumbent, const maxsat::StopCheck& should_stop) {
  maxsat::AnswerFileReading reading;
  try {
    reading = maxsat::read_answer_file(path, instance, should_stop);
  } catch (const maxsat::ReadStopped&) {
    // The stop reaches the caller as a line of the account, not as an exception.
    return {"run file: reading stopped, ignored"};
  }
  if (!reading.unreadable.empty()) return {"run file ignored: " + reading.unreadable};
  std::vector<std::string> account;
  if (reading.cut_short) {
    account.push_back("run file: the rest ignored after " + std::to_string(reading.bytes_read) +
                      " bytes (a line or model longer than one of " + std::to_string(instance.model_width()) +
                      " variables takes, or an endless stream)");
  }
  if (!reading.model) {
    account.push_back("run file: no usable model");
    return account;
  }
  // The incumbent's check is the only pass over the clauses: on millions of them a second one would cost
  // as much again.
  incumbent.offer(*reading.model);
  switch (incumbent.last_verdict()) {
    case Incumbent::Verdict::kept:
      // Only under this verdict is the incumbent's cost that of the model just read.
      account.push_back("run file: model of cost " + maxsat::to_decimal(incumbent.cost()) +
                        " used as the starting bound");
      break;
    case Incumbent::Verdict::violates_hard:
      account.push_back("run file: model violates a hard clause, ignored");
      break;
    case Incumbent::Verdict::not_cheaper:
      account.push_back("run file: model no cheaper than the one known, ignored");
      break;
    case Incumbent::Verdict::cut_short:
      account.push_back("run file: its model's check stopped by a stop request");
      break;
  }
  return account;
}

}  // namespace molvane
