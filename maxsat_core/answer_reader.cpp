#include "maxsat_core/answer_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "maxsat_core/input_source.h"

namespace maxsat {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Where the value of a variable, numbered as the text (the file) numbers it, is kept: nothing when the
// instance has no such index, slot 0 (nowhere) for an index that occurs in no clause. The one place that
// ties the answer's numbering to the storage of a model, which is in the instance's own numbering.
std::optional<std::size_t> slot_of(std::uint64_t index, const Instance& numbering) {
  if (index < 1 || index > static_cast<std::uint64_t>(numbering.model_width())) return std::nullopt;
  return static_cast<std::size_t>(numbering.variable_of_original(static_cast<int>(index)));
}

// Numbered as the text: variables 1..num_vars.
Instance same_numbering(int num_vars) {
  Instance numbering;
  numbering.num_vars = num_vars;
  return numbering;
}

constexpr std::uint8_t kUnset = 2;

// The values one reading of a `v` group gives. It remembers which slots it set, so that clearing it costs
// what filling it did, not the number of variables: a text of many tiny groups stays linear.
class ValueTable {
 public:
  explicit ValueTable(std::size_t slots) : value_(slots, kUnset) {}

  std::uint8_t get(std::size_t slot) const { return value_[slot]; }
  void set(std::size_t slot, std::uint8_t value) {
    if (value_[slot] == kUnset) set_slots_.push_back(static_cast<std::uint32_t>(slot));
    value_[slot] = value;
  }
  void clear() {
    for (std::uint32_t slot : set_slots_) value_[slot] = kUnset;
    set_slots_.clear();
  }
  void swap(ValueTable& other) {
    value_.swap(other.value_);
    set_slots_.swap(other.set_slots_);
  }
  // Slots never set are false.
  Assignment to_assignment() const {
    Assignment model(value_.size(), 0);
    for (std::uint32_t slot : set_slots_) model[slot] = value_[slot];
    return model;
  }

 private:
  std::vector<std::uint8_t> value_;
  std::vector<std::uint32_t> set_slots_;
};

// Reads answer text fed in pieces cut anywhere, character by character, keeping only the values of the `v`
// group being read and of the last complete one. Each group is read both ways at once, as a 0/1 string
// and as a literal list; the 0/1 reading wins when it fits.
class AnswerScanner {
 public:
  // A `v` group, or any other line, longer than `stretch_limit` bytes ends the reading: feed returns false.
  AnswerScanner(const Instance& numbering, std::size_t stretch_limit)
      : numbering_(numbering),
        width_(static_cast<std::size_t>(numbering.model_width())),
        stretch_limit_(stretch_limit),
        bits_(slots(numbering.num_vars)),
        literals_(slots(numbering.num_vars)),
        last_(slots(numbering.num_vars)) {}

  bool feed(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size() && !overflow_) i = step(piece, i);
    if (!overflow_) check_stretch(offset_ + piece.size());
    offset_ += piece.size();
    return !overflow_;
  }

  // The last group's model. `complete`: the text ended here (else the group being read is dropped).
  std::optional<Assignment> finish(bool complete) {
    if (complete) end_text();
    if (!has_last_) return std::nullopt;
    return last_.to_assignment();
  }

 private:
  enum class Line { start, after_v, v_body, other };

  static std::size_t slots(int num_vars) { return static_cast<std::size_t>(std::max(num_vars, 0)) + 1; }

  // Handles what begins at piece[i]; returns where to go on.
  std::size_t step(std::string_view piece, std::size_t i) {
    const char c = piece[i];
    switch (line_) {
      case Line::start:
        if (c == '\n') {  // a blank line: not a `v` line
          other_line();
          next_line(i);
        } else if (c == 'v') {
          line_ = Line::after_v;
        } else if (!is_blank(c)) {
          other_line();
          line_ = Line::other;
        }
        return i + 1;
      case Line::after_v:
        if (c == '\n' || is_blank(c)) {
          v_line();
          line_ = Line::v_body;
          return i;  // the body reads it
        }
        other_line();
        line_ = Line::other;
        return i;
      case Line::v_body:
        if (c == '\n') {
          end_v_line();
          next_line(i);
        } else if (is_blank(c)) {
          end_token();
        } else {
          token_char(c);
        }
        return i + 1;
      case Line::other: {
        const void* newline = std::memchr(piece.data() + i, '\n', piece.size() - i);
        if (newline == nullptr) return piece.size();
        const auto at = static_cast<std::size_t>(static_cast<const char*>(newline) - piece.data());
        next_line(at);
        return at + 1;
      }
    }
    return i + 1;
  }

  void next_line(std::size_t newline_index) {
    check_stretch(offset_ + newline_index);
    line_ = Line::start;
    line_start_ = offset_ + newline_index + 1;
  }

  void check_stretch(std::size_t position) {
    if (position - stretch_start_ <= stretch_limit_) return;
    overflow_ = true;
    in_group_ = false;  // the group being read is not a model of this instance
  }

  void end_text() {
    if (line_ == Line::start && offset_ > line_start_) other_line();  // blanks without a newline
    if (line_ == Line::after_v) v_line();
    if (line_ == Line::after_v || line_ == Line::v_body) end_v_line();
    if (in_group_) end_group();
  }

  void other_line() {
    if (in_group_) end_group();
    stretch_start_ = line_start_;
  }

  void v_line() {
    if (!in_group_) begin_group();
    line_tokens_ = 0;
    zero_closed_line_ = false;
    in_token_ = false;
  }

  void begin_group() {
    in_group_ = true;
    stretch_start_ = line_start_;
    bits_ok_ = true;
    bit_count_ = 0;
    literals_ok_ = true;
  }

  void end_group() {
    in_group_ = false;
    has_last_ = true;
    if (bits_ok_ && bit_count_ == width_) {
      last_.swap(bits_);
    } else if (literals_ok_) {
      last_.swap(literals_);
    } else {
      has_last_ = false;  // a garbled group replaces the earlier model all the same
    }
    bits_.clear();
    literals_.clear();
  }

  void end_v_line() {
    end_token();
    if (line_tokens_ != 1) bits_ok_ = false;  // a 0/1 string comes one piece per line
  }

  void token_char(char c) {
    if (!in_token_) {
      in_token_ = true;
      ++line_tokens_;
      if (line_tokens_ > 1) bits_ok_ = false;
      if (zero_closed_line_) literals_ok_ = false;  // a 0 may only close a line
      literal_size_ = 0;
    }
    if (bits_ok_) add_bit(c);
    if (literals_ok_) {
      if (literal_size_ < sizeof literal_) {
        literal_[literal_size_++] = c;
      } else {
        literals_ok_ = false;
      }
    }
  }

  void add_bit(char c) {
    const auto slot = slot_of(bit_count_ + 1, numbering_);
    if ((c != '0' && c != '1') || !slot) {
      bits_ok_ = false;
      return;
    }
    if (*slot != 0) bits_.set(*slot, c == '1' ? 1 : 0);
    ++bit_count_;
  }

  void end_token() {
    if (!in_token_) return;
    in_token_ = false;
    if (literals_ok_) literals_ok_ = take_literal(std::string_view(literal_, literal_size_));
  }

  bool take_literal(std::string_view token) {
    const bool negative = token.starts_with('-');
    if (negative) token.remove_prefix(1);
    constexpr std::size_t kMaxDigits = 10;
    if (token.empty() || token.size() > kMaxDigits ||
        !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    std::uint64_t var = 0;
    for (char c : token) var = var * 10 + static_cast<std::uint64_t>(c - '0');
    if (var == 0) {
      zero_closed_line_ = true;
      return !negative;
    }
    const auto slot = slot_of(var, numbering_);
    if (!slot) return false;
    if (*slot == 0) return true;  // an index in no clause: nothing to keep
    const std::uint8_t value = negative ? 0 : 1;
    const std::uint8_t earlier = literals_.get(*slot);
    if (earlier != kUnset && earlier != value) return false;  // both v and -v
    literals_.set(*slot, value);
    return true;
  }

  const Instance& numbering_;
  const std::size_t width_;  // indices in a model
  const std::size_t stretch_limit_;
  std::size_t offset_ = 0;         // bytes fed before the current piece
  std::size_t line_start_ = 0;     // where the current line began
  std::size_t stretch_start_ = 0;  // where the current `v` group (or other line) began
  Line line_ = Line::start;
  bool in_group_ = false;
  bool overflow_ = false;  // a stretch went past the limit: nothing more is read

  // The current `v` line.
  int line_tokens_ = 0;
  bool in_token_ = false;
  bool zero_closed_line_ = false;
  char literal_[11] = {};  // a sign and ten digits at the most
  std::size_t literal_size_ = 0;

  // The current group, read both ways.
  bool bits_ok_ = true;
  std::size_t bit_count_ = 0;
  ValueTable bits_;
  bool literals_ok_ = true;
  ValueTable literals_;

  bool has_last_ = false;  // the last complete group was a usable model, kept in last_
  ValueTable last_;
};

// What a run file may hold besides its model: the first stage's `o` line at each improvement and a few
// `c` lines; far more than that would be an endless stream rather than a run file.
constexpr std::size_t kRoomBesidesTheModel = std::size_t{64} << 20;
constexpr std::size_t kReadChunk = std::size_t{1} << 16;

}  // namespace

std::size_t answer_stretch_limit(int num_vars) {
  // "v -2147483646 0\r\n" is 17 bytes; the rest is room for blanks and for a comment line of any sensible
  // length.
  constexpr std::size_t kBytesPerVariable = 32;
  constexpr std::size_t kRoom = std::size_t{64} << 10;
  return kBytesPerVariable * (static_cast<std::size_t>(std::max(num_vars, 0)) + 1) + kRoom;
}

std::size_t answer_file_limit(int num_vars) {
  return 2 * answer_stretch_limit(num_vars) + kRoomBesidesTheModel;
}

std::optional<Assignment> parse_answer_model(std::string_view text, int num_vars) {
  return detail::parse_answer_in_pieces(text, num_vars, std::max<std::size_t>(text.size(), 1));
}

std::optional<Assignment> detail::parse_answer_in_pieces(std::string_view text, int num_vars,
                                                         std::size_t piece_size) {
  if (num_vars < 0) return std::nullopt;
  const Instance numbering = same_numbering(num_vars);
  AnswerScanner scanner(numbering, std::numeric_limits<std::size_t>::max());
  for (std::size_t at = 0; at < text.size(); at += piece_size) scanner.feed(text.substr(at, piece_size));
  return scanner.finish(true);
}

AnswerFileReading read_answer_file(const std::string& path, int num_vars, const StopCheck& should_stop) {
  if (num_vars < 0) return {};
  return read_answer_file(path, same_numbering(num_vars), should_stop);
}

AnswerFileReading read_answer_file(const std::string& path, const Instance& instance,
                                   const StopCheck& should_stop) {
  AnswerFileReading reading;
  try {
    const std::unique_ptr<detail::RawSource> file = detail::open_file(path, {should_stop, false});
    AnswerScanner scanner(instance, answer_stretch_limit(instance.model_width()));
    const std::size_t limit = answer_file_limit(instance.model_width());
    std::vector<char> chunk(kReadChunk);
    while (true) {
      // One byte beyond the limit tells a file that ends there from one that goes on.
      const std::size_t wanted = std::min(chunk.size(), limit + 1 - reading.bytes_read);
      const std::size_t n = file->read(chunk.data(), wanted);
      if (n == 0) break;
      if (reading.bytes_read + n > limit) {
        reading.cut_short = true;
        break;
      }
      reading.bytes_read += n;
      if (!scanner.feed(std::string_view(chunk.data(), n))) {
        reading.cut_short = true;
        break;
      }
    }
    reading.model = scanner.finish(!reading.cut_short);
  } catch (const ParseError& error) {
    reading.unreadable = error.what();
  }
  return reading;
}

std::optional<Assignment> read_answer_model(const std::string& path, int num_vars) {
  return read_answer_file(path, num_vars).model;
}

}  // namespace maxsat
