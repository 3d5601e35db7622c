// libFuzzer target: any bytes given to the reader (plain, gzip or xz) either read as an instance or give a
// ParseError, never a crash; what reads survives a write-and-read-again unchanged. The same bytes go to the
// answer reader, which must never crash either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/instance_writer.h"
#include "maxsat_core/reader.h"

namespace {

void check_instance(const maxsat::Instance& instance) {
  const maxsat::Instance again = maxsat::parse_instance(maxsat::instance_text(instance), "again");
  if (again.literals != instance.literals || again.weights != instance.weights ||
      again.clause_begin != instance.clause_begin || again.format != instance.format) {
    std::abort();
  }
  if (instance.num_vars > 1000000) return;  // a single huge literal would make the model below huge
  maxsat::Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 1);
  model[0] = 0;  // unused entry, read back as 0
  const maxsat::Evaluation evaluation = maxsat::evaluate(instance, model);
  const std::string answer =
      maxsat::final_answer(instance, maxsat::Status::satisfiable, &model, evaluation.cost);
  const auto read_back = maxsat::parse_answer_model(answer, instance.num_vars);
  if (!read_back || *read_back != model) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    check_instance(maxsat::parse_instance_data(bytes, "fuzz"));
  } catch (const maxsat::ParseError&) {
  }
  maxsat::parse_answer_model(bytes, 40);
  return 0;
}
