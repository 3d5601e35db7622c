// Reading back an answer another program printed (the run file the first stage leaves for the second).
// Nothing in it is trusted: callers check the model against the instance before using it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "maxsat_core/instance.h"
#include "maxsat_core/reader.h"

namespace maxsat {

// The last model in the text: `v` lines in either form (literal list or 0/1 string); consecutive `v` lines
// are joined into one model, and a later group of `v` lines replaces an earlier one. Variables it does not
// mention are false. Any other line is ignored. Returns nothing when there is no usable model (missing,
// empty or garbled file, a literal beyond num_vars, a 0/1 string of the wrong length).
std::optional<Assignment> parse_answer_model(std::string_view text, int num_vars);
std::optional<Assignment> read_answer_model(const std::string& path, int num_vars);

// What reading a run file gave, and why not more.
struct AnswerFileReading {
  std::optional<Assignment> model;  // as parse_answer_model finds it in what was read
  std::string unreadable;           // why the file could not be read at all ("" when it could)
  // Reading stopped at a `v` group or line longer than any model of this instance takes, or once the file
  // had given more than a run file holds (an endless stream): the rest was not read. `model` is then the
  // last group complete before that point.
  bool cut_short = false;
  std::size_t bytes_read = 0;
};

// Streams the file in chunks: memory in proportion to num_vars, whatever the file holds. A FIFO without a
// writer reads as empty. `should_stop` ends the reading early (ReadStopped).
AnswerFileReading read_answer_file(const std::string& path, int num_vars, const StopCheck& should_stop = {});
// The same for an answer to `instance`, written in the file's numbering (indices 1..model_width()): the
// model comes in the instance's own numbering, and memory follows the variables that occur.
AnswerFileReading read_answer_file(const std::string& path, const Instance& instance,
                                   const StopCheck& should_stop = {});

// The most a single `v` group (or any other line) of a model of num_vars variables may take: every
// literal with its sign, ten digits, a blank and a line of its own, plus room for blanks.
std::size_t answer_stretch_limit(int num_vars);
// The most read from a run file: a model plus generous room for the `o` and `c` lines before it.
std::size_t answer_file_limit(int num_vars);

namespace detail {
// parse_answer_model fed to the reader in pieces of `piece_size` bytes, as a file is read: the result must
// not depend on where the pieces are cut.
std::optional<Assignment> parse_answer_in_pieces(std::string_view text, int num_vars, std::size_t piece_size);
}  // namespace detail

}  // namespace maxsat
