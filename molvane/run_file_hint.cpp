#include "molvane/run_file_hint.h"

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/checker.h"

namespace molvane {

std::vector<std::string> offer_run_file_model(const std::string& path, const Instance& instance,
                                              Incumbent& incumbent, const maxsat::StopCheck& should_stop) {
  maxsat::AnswerFileReading reading;
  try {
    reading = maxsat::read_answer_file(path, instance, should_stop);
  } catch (const maxsat::ReadStopped&) {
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
  const std::optional<maxsat::Evaluation> evaluation =
      maxsat::evaluate(instance, *reading.model, should_stop);
  if (!evaluation) {
    account.push_back("run file: its model's check stopped by a stop request");
    return account;
  }
  if (!evaluation->hard_satisfied) {
    account.push_back("run file: model violates a hard clause, ignored");
    return account;
  }
  incumbent.offer(*reading.model, should_stop);
  account.push_back("run file: model of cost " + maxsat::to_decimal(evaluation->cost) +
                    " used as the starting bound");
  return account;
}

}  // namespace molvane
