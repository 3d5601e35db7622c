// The answer lines of the MaxSAT-evaluation convention, formatted in one place:
// `o COST`, one `s` line, and the `v` line (0/1 string for modern input, literal list for classic input).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "maxsat_core/instance.h"

namespace maxsat {

enum class Status { optimum, satisfiable, unsatisfiable, unknown };

// "OPTIMUM FOUND", "SATISFIABLE", "UNSATISFIABLE", "UNKNOWN".
std::string_view status_text(Status status);

// 30, 10, 20, 0: the exit codes that go with the `s` line.
int exit_code(Status status);

std::string cost_line(Cost cost);  // "o COST\n"

// How the `v` line lists a model: as the input's format has it (a 0/1 string for the 2022 format, literals
// for the classic one), or either way whatever the input.
enum class ModelStyle { per_format, literals, bits };

// How the final answer is laid out.
struct AnswerForm {
  bool cost_line = true;  // false: the `o` line of the model's cost was the last one printed already
  ModelStyle model = ModelStyle::per_format;
};

// "v ...\n" for every index up to the instance's model width, in the file's numbering, linear time.
// Entries a short model lacks are written as false, and so are indices that occur in no clause.
std::string model_line(const Instance& instance, const Assignment& model,
                       ModelStyle style = ModelStyle::per_format);

// The final answer: with a model: "o COST\ns STATUS\nv ...\n"; without: "s STATUS\n". The model is written
// only with OPTIMUM FOUND or SATISFIABLE: an UNSATISFIABLE or UNKNOWN answer never carries one.
std::string final_answer(const Instance& instance, Status status, const Assignment* model, Cost cost,
                         const AnswerForm& form = {});
// The same, written to `fd` with the model line going out in pieces as it is formatted, so that the
// model of millions of variables is never held twice. Returns false when a write fails.
bool write_final_answer(int fd, const Instance& instance, Status status, const Assignment* model, Cost cost,
                        const AnswerForm& form = {});
// The `o` and `v` lines of a model alone (a further model after the answer), written the same way.
bool write_model(int fd, const Instance& instance, const Assignment& model, Cost cost,
                 ModelStyle style = ModelStyle::per_format);

// Writes all of `text` to a file descriptor, retrying on EINTR and short writes, and waiting while a
// non-blocking descriptor is full. Returns false on error, with errno saying which.
bool write_fully(int fd, std::string_view text);

}  // namespace maxsat
