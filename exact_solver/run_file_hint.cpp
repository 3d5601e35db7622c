/*
 * Reads a model from a file, renumbers it for the instance, evaluates it and offers it to the
 * incumbent, with a line of text for each outcome.
 */
#include "run_file_hint.h"

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/checker.h"

namespace molvane {

std::string offer_run_file_model(const std::string& path, const Instance& instance, Incumbent& incumbent) {
  const std::optional<maxsat::Assignment> by_file_index =
      maxsat::read_answer_model(path, instance.model_width());
  if (!by_file_index) return "run file: no usable model";
  const maxsat::Assignment model = maxsat::from_original_numbering(instance, *by_file_index);
  // Evaluated before the offer because the returned line needs the cost, which offer() does not
  // return.
  const maxsat::Evaluation evaluation = maxsat::evaluate(instance, model);
  if (!evaluation.hard_satisfied) return "run file: model violates a hard clause, ignored";
  incumbent.offer(model);
  return "run file: model of cost " + maxsat::to_decimal(evaluation.cost) + " used as the starting bound";
}

}  // namespace molvane
