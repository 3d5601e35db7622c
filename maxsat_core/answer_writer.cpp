#include "maxsat_core/answer_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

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

namespace {

using Sink = std::function<void(std::string_view)>;

// The decimal text of a number counting up from 1, one step at a time: the model line names every index in
// turn, and stepping the digits costs a fraction of converting each number anew (millions of them sit
// between a stop request and the end of the answer).
class CountingNumber {
 public:
  std::string_view text() const { return {digits_ + first_, sizeof digits_ - first_}; }
  void step() {
    std::size_t i = sizeof digits_;
    while (i > first_ && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i == first_) {
      digits_[--first_] = '1';  // 99 becomes 100
    } else {
      ++digits_[i - 1];
    }
  }

 private:
  char digits_[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'};
  std::size_t first_ = sizeof digits_ - 1;
};

bool lists_bits(const Instance& instance, ModelStyle style) {
  return style == ModelStyle::bits || (style == ModelStyle::per_format && instance.format == Format::modern);
}

// The longest the model line can be: "v ", an entry per index, the newline.
std::size_t longest_model_line(const Instance& instance, bool bits, std::size_t longest_entry) {
  const auto width = static_cast<std::size_t>(instance.model_width());
  return 3 + width * (bits ? 1 : longest_entry);
}

// Formats the model line into a buffer that goes to `out` each time it fills: pieces of a megabyte, so that
// a model of millions of variables takes few writes. The buffer is no longer than the line can be and is
// not cleared first: a megabyte written with zeros cost every small answer 256 page faults, half the time
// of a run on an instance of a few clauses.
void emit_model_line(const Instance& instance, const Assignment& model, ModelStyle style, const Sink& out) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  constexpr std::size_t kLongestEntry = 20;  // a blank, a sign and the digits of an index
  const bool bits = lists_bits(instance, style);
  const std::size_t size =
      std::min(kPiece, longest_model_line(instance, bits, kLongestEntry)) + kLongestEntry;
  const auto buffer = std::make_unique_for_overwrite<char[]>(size);
  const std::size_t full = size - kLongestEntry;
  std::size_t used = 0;
  const auto put = [&](std::string_view text) {
    std::copy(text.begin(), text.end(), buffer.get() + used);
    used += text.size();
  };
  const auto flush = [&] {
    out(std::string_view(buffer.get(), used));
    used = 0;
  };
  put("v ");
  const int width = instance.model_width();
  int var = 1;  // the next variable in the instance's numbering; indices between them occur nowhere
  const auto value_at = [&](int index) {
    if (var > instance.num_vars || instance.original_variable(var) != index) return false;
    const auto v = static_cast<std::size_t>(var++);
    return v < model.size() && model[v] != 0;
  };
  CountingNumber number;
  for (int index = 1; index <= width; ++index, number.step()) {
    const bool value = value_at(index);
    if (bits) {
      buffer[used++] = value ? '1' : '0';
    } else {
      if (index > 1) buffer[used++] = ' ';
      if (!value) buffer[used++] = '-';
      put(number.text());
    }
    if (used >= full) flush();
  }
  buffer[used++] = '\n';
  flush();
}

void emit_final_answer(const Instance& instance, Status status, const Assignment* model, Cost cost,
                       const AnswerForm& form, const Sink& out) {
  // A model goes with a found solution only: never with UNSATISFIABLE or UNKNOWN.
  const bool with_model = model != nullptr && (status == Status::optimum || status == Status::satisfiable);
  std::string head = with_model && form.cost_line ? cost_line(cost) : std::string();
  head += "s ";
  head += status_text(status);
  head += '\n';
  out(head);
  if (with_model) emit_model_line(instance, *model, form.model, out);
}

// Writes each piece to `fd` until a write fails.
Sink descriptor_sink(int fd, bool& ok) {
  return [fd, &ok](std::string_view piece) {
    if (ok) ok = write_fully(fd, piece);
  };
}

}  // namespace

std::string model_line(const Instance& instance, const Assignment& model, ModelStyle style) {
  std::string line;
  emit_model_line(instance, model, style, [&](std::string_view piece) { line += piece; });
  return line;
}

std::string final_answer(const Instance& instance, Status status, const Assignment* model, Cost cost,
                         const AnswerForm& form) {
  std::string text;
  emit_final_answer(instance, status, model, cost, form, [&](std::string_view piece) { text += piece; });
  return text;
}

bool write_final_answer(int fd, const Instance& instance, Status status, const Assignment* model, Cost cost,
                        const AnswerForm& form) {
  bool ok = true;
  emit_final_answer(instance, status, model, cost, form, descriptor_sink(fd, ok));
  return ok;
}

bool write_model(int fd, const Instance& instance, const Assignment& model, Cost cost, ModelStyle style) {
  bool ok = write_fully(fd, cost_line(cost));
  emit_model_line(instance, model, style, descriptor_sink(fd, ok));
  return ok;
}

bool write_fully(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // nothing taken, nothing said: retrying could go on for ever
      errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace maxsat
