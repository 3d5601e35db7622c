// libFuzzer target: any bytes given to the reader (plain, gzip or xz) either read as an instance or give a
// ParseError, never a crash; what reads survives a write-and-read-again unchanged, and reads the same when
// the text comes in tiny chunks (which cuts long lines into pieces). The same bytes go to the answer
// reader, which must never crash either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "maxsat_core/answer_reader.h"
#include "maxsat_core/answer_writer.h"
#include "maxsat_core/checker.h"
#include "maxsat_core/input_source.h"
#include "maxsat_core/reader.h"
#include "test_support/instance_text.h"

namespace {

bool same(const maxsat::Instance& a, const maxsat::Instance& b) {
  return a.literals == b.literals && a.weights == b.weights && a.clause_begin == b.clause_begin &&
         a.format == b.format;
}

void check_instance(const maxsat::Instance& instance) {
  if (!same(maxsat::parse_instance(test_support::instance_text(instance), "again"), instance)) std::abort();
  if (instance.model_width() > 1000000) return;  // a single huge index would make the answer huge
  maxsat::Assignment model(static_cast<std::size_t>(instance.num_vars) + 1, 1);
  model[0] = 0;  // unused entry, read back as 0
  const maxsat::Evaluation evaluation = maxsat::evaluate(instance, model);
  const std::string answer =
      maxsat::final_answer(instance, maxsat::Status::satisfiable, &model, evaluation.cost);
  const auto read_back = maxsat::parse_answer_model(answer, instance.model_width());
  if (!read_back || maxsat::from_original_numbering(instance, *read_back) != model) std::abort();
}

// Plain text read in chunks of at most 8 bytes must give what it gives read whole, except that a token
// longer than a chunk is an error.
void check_chunked(std::string_view text, const std::optional<maxsat::Instance>& whole) {
  constexpr std::size_t kTinyChunk = 8;
  auto source = maxsat::detail::decoded(maxsat::detail::memory_source(text), "chunked");
  try {
    const maxsat::Instance chunked = maxsat::detail::parse_text(*source, "chunked", kTinyChunk);
    if (!whole || !same(chunked, *whole) || chunked.notes != whole->notes) std::abort();
  } catch (const maxsat::ParseError& e) {
    if (whole && std::string_view(e.what()).find("longer than") == std::string_view::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<maxsat::Instance> instance;
  try {
    instance = maxsat::parse_instance_data(bytes, "fuzz");
    check_instance(*instance);
  } catch (const maxsat::ParseError&) {
  }
  check_chunked(bytes, instance);
  maxsat::parse_answer_model(bytes, 40);
  return 0;
}
