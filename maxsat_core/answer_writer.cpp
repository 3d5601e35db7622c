#include "maxsat_core/answer_writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace maxsat {

std::string_view status_text(Status status) {
  switch (status) {
    case Status::optimum:
      return "OPTIMUM FOUND";
    case Status::satisfiable:
      return "SATISFIABLE";
    case Status::unsatisfiable:
      return "UNSATISFIABLE";
    case Status::unknown:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

int exit_code(Status status) {
  switch (status) {
    case Status::optimum:
      return 30;
    case Status::satisfiable:
      return 10;
    case Status::unsatisfiable:
      return 20;
    case Status::unknown:
      return 0;
  }
  return 0;
}

std::string cost_line(Cost cost) { return "o " + to_decimal(cost) + "\n"; }

std::string note_lines(const Instance& instance) {
  std::string text;
  for (const std::string& note : instance.notes) text += "c " + note + "\n";
  return text;
}

std::string model_line(const Instance& instance, const Assignment& model) {
  const auto n = static_cast<std::size_t>(instance.num_vars);
  // Entries beyond a short model are written as false.
  const auto value = [&](std::size_t v) { return v < model.size() && model[v] != 0; };
  std::string line = "v ";
  if (instance.format == Format::modern) {
    line.resize(2 + n);
    for (std::size_t v = 1; v <= n; ++v) line[1 + v] = value(v) ? '1' : '0';
  } else {
    line.reserve(2 + n * 8);
    char digits[16];
    for (std::size_t v = 1; v <= n; ++v) {
      if (v > 1) line += ' ';
      if (!value(v)) line += '-';
      const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
      line.append(digits, end);
    }
  }
  line += '\n';
  return line;
}

std::string final_answer(const Instance& instance, Status status, const Assignment* model, Cost cost) {
  std::string text;
  // A model goes with a found solution only: never with UNSATISFIABLE or UNKNOWN.
  const bool with_model = model != nullptr && (status == Status::optimum || status == Status::satisfiable);
  if (with_model) text += cost_line(cost);
  text += "s ";
  text += status_text(status);
  text += '\n';
  if (with_model) text += model_line(instance, *model);
  return text;
}

bool write_fully(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace maxsat
