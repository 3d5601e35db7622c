#include "maxsat_core/instance_parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "maxsat_core/huge_pages.h"
#include "maxsat_core/reader.h"

namespace maxsat::detail {
namespace {

// Character classes by table: the scanner looks at every byte, so one lookup beats a chain of comparisons.
enum CharClass : unsigned char { kOther, kBlank, kNewline };
constexpr std::array<unsigned char, 256> kCharClass = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) table[c] = kBlank;
  table['\n'] = kNewline;
  return table;
}();
bool is_blank(char c) { return kCharClass[static_cast<unsigned char>(c)] == kBlank; }
bool is_space(char c) { return kCharClass[static_cast<unsigned char>(c)] != kOther; }
unsigned digit_value(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }
bool is_digit(char c) { return digit_value(c) < 10; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

const char* token_end(const char* p, const char* end) {
  while (p < end && !is_space(*p)) ++p;
  return p;
}

const char* skip_blanks(const char* p, const char* end) {
  while (p < end && is_blank(*p)) ++p;
  return p;
}

// A token shown in an error message, cut short so that a megabyte of garbage does not become the message.
std::string quoted(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string text = "'";
  for (char c : token.substr(0, kShown)) {
    const bool printable = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    text += printable ? c : '?';
  }
  if (token.size() > kShown) text += "...";
  return text + "'";
}

ParsedNumber parse_unsigned(std::string_view token) {
  ParsedNumber number;
  if (!all_digits(token)) return number;
  number.ok = true;
  for (char c : token) {
    std::uint64_t next;
    if (__builtin_mul_overflow(number.value, 10u, &next) ||
        __builtin_add_overflow(next, static_cast<std::uint64_t>(c - '0'), &next)) {
      number.overflow = true;
      return number;
    }
    number.value = next;
  }
  return number;
}

// Looks like a number, but not an integer: "1.5", "2e3".
bool looks_fractional(std::string_view token) {
  bool has_digit = false;
  for (char c : token) {
    if (is_digit(c)) {
      has_digit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      return false;
    }
  }
  return has_digit;
}

std::vector<std::string_view> split_line(const char* p, const char* end) {
  std::vector<std::string_view> tokens;
  for (p = skip_blanks(p, end); p < end; p = skip_blanks(p, end)) {
    const char* e = token_end(p, end);
    tokens.emplace_back(p, static_cast<std::size_t>(e - p));
    p = e;
  }
  return tokens;
}

}  // namespace

InstanceParser::InstanceParser(std::string name) : name_(std::move(name)) {}

void InstanceParser::fail(const std::string& message) const { fail_at(line_, message); }

void InstanceParser::fail_at(std::uint64_t line, const std::string& message) const {
  throw ParseError(name_ + ":" + std::to_string(line) + ": " + message);
}

void InstanceParser::feed(std::string_view piece) { feed_piece(piece, false); }

void InstanceParser::feed_partial(std::string_view piece) { feed_piece(piece, true); }

void InstanceParser::feed_piece(std::string_view piece, bool partial) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  bytes_seen_ += piece.size();
  partial_ = partial;
  if (in_comment_) {
    skip_comment(p, end);
  } else if (mid_line_ && !after_end_marker_) {
    parse_clause_tokens(p, end);
  }
  while (p < end && !in_comment_) {
    if (after_end_marker_) {
      parse_after_end_marker(p, end);
      continue;
    }
    // At the start of a line; blanks alone do not make the next piece start inside it.
    p = skip_blanks(p, end);
    if (p == end) break;
    switch (*p) {
      case 'c':
        skip_comment(p, end);
        break;
      case 'p':
        parse_header_line(p, end);
        break;
      case '%':
        parse_end_marker(p, end);
        break;
      default:
        parse_clause_tokens(p, end);
    }
  }
  if (!partial) mid_line_ = false;
  if (mid_line_ && !piece.empty() && !is_space(piece.back()) && !after_end_marker_) {
    fail("a token longer than " + std::to_string(piece.size()) + " bytes");
  }
  if (!storage_estimated_) estimate_storage();
}

// Old benchmark files end with a line holding '%' alone, then a lone 0 and blank lines. The '%' must be a
// token of its own ("%yyyy" is not the marker but junk); what follows it, on its own line as after it, is
// read by parse_after_end_marker.
void InstanceParser::parse_end_marker(const char*& p, const char* end) {
  const char* e = token_end(p, end);
  if (e - p != 1) {
    fail("unexpected " + quoted(std::string_view(p, static_cast<std::size_t>(e - p))) +
         " (a '%' end marker stands alone: only 0, blanks and comments may follow it)");
  }
  after_end_marker_ = true;
  p = e;
}

// After the '%' end marker only 0, blanks, blank lines and comments are harmless. Anything else means the
// file is not what it seems (a truncated concatenation, binary garbage), so it is an error rather than
// silently ignored text.
void InstanceParser::parse_after_end_marker(const char*& p, const char* end) {
  p = skip_blanks(p, end);
  if (p == end) return;
  if (*p == '\n') {
    ++line_;
    ++p;
  } else if (*p == 'c') {
    skip_comment(p, end);
  } else {
    const char* e = token_end(p, end);
    const std::string_view token(p, static_cast<std::size_t>(e - p));
    if (token != "0") {
      fail("unexpected " + quoted(token) +
           " after the '%' end marker (only 0, blank lines and comments may follow it)");
    }
    p = e;
  }
}

// Leaves `p` at the newline ending the comment; a comment cut by the end of a partial piece goes on in the
// next piece.
void InstanceParser::skip_comment(const char*& p, const char* end) {
  const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  in_comment_ = nl == nullptr && partial_;
  p = nl ? static_cast<const char*>(nl) : end;
}

// From inside a line: the tokens of clauses, up to and including the newline ending the line.
void InstanceParser::parse_clause_tokens(const char*& p, const char* end) {
  while (true) {
    p = skip_blanks(p, end);
    if (p == end) {
      mid_line_ = true;  // the line goes on in the next piece
      return;
    }
    if (*p == '\n') {
      ++line_;
      ++p;
      mid_line_ = false;
      return;
    }
    if (in_clause_ || !begin_clause(p, end)) parse_literal(p, end);
  }
}

// The hot path: most of the bytes of a big instance are literals.
[[gnu::always_inline]] inline void InstanceParser::parse_literal(const char*& p, const char* end) {
  const char* q = p;
  const bool negative = *q == '-';
  q += negative;
  unsigned digit = 0;
  if (q == end || (digit = digit_value(*q)) > 9) literal_error(p, end);
  std::uint64_t value = digit;
  for (++q; q < end && (digit = digit_value(*q)) <= 9; ++q) {
    value = value * 10 + digit;
    if (value > static_cast<std::uint64_t>(kMaxVariable)) literal_error(p, end);
  }
  if ((q < end && !is_space(*q)) || (negative && value == 0)) literal_error(p, end);
  p = q;
  if (value == 0) {
    end_clause();
    return;
  }
  const int var = static_cast<int>(value);
  max_var_ = std::max(max_var_, var);
  instance_.literals.push_back(negative ? -var : var);
}

void InstanceParser::literal_error(const char* p, const char* end) const {
  literal_error(std::string_view(p, static_cast<std::size_t>(token_end(p, end) - p)));
}

void InstanceParser::literal_error(std::string_view token) const {
  const std::string_view digits = token.substr(token.starts_with('-') ? 1 : 0);
  if (all_digits(digits) && digits.find_first_not_of('0') != std::string_view::npos) {
    fail("literal " + quoted(token) + " out of range (variables go from 1 to " +
         std::to_string(kMaxVariable) + ")");
  }
  if (token == "h" || token == "p") {
    fail_at(clause_line_,
            "clause is not closed by 0 before " + quoted(token) + " on line " + std::to_string(line_));
  }
  fail("bad token " + quoted(token) + " where a literal was expected");
}

bool InstanceParser::begin_clause(const char*& p, const char* end) {
  in_clause_ = true;
  clause_line_ = line_;
  clause_start_ = instance_.literals.size();
  clause_dropped_ = false;
  if (header_ == Header::cnf) {
    clause_weight_ = 1;
    return false;
  }
  if (header_ == Header::none) modern_ = true;
  // Fast path: a plain number of up to 19 digits, which cannot overflow.
  constexpr std::ptrdiff_t kSafeDigits = 19;
  const char* q = p;
  std::uint64_t value = 0;
  for (unsigned digit; q < end && q - p < kSafeDigits && (digit = digit_value(*q)) <= 9; ++q) {
    value = value * 10 + digit;
  }
  if (q > p && (q == end || is_space(*q))) {
    set_weight({true, false, value}, std::string_view(p, static_cast<std::size_t>(q - p)));
    p = q;
    return true;
  }
  const char* e = token_end(p, end);
  const std::string_view token(p, static_cast<std::size_t>(e - p));
  p = e;
  if (modern_ && token == "h") {
    clause_weight_ = kHardWeight;
    return true;
  }
  const ParsedNumber number = parse_unsigned(token);
  if (!number.ok) weight_error(token);
  set_weight(number, token);
  return true;
}

void InstanceParser::weight_error(std::string_view token) const {
  if (token.starts_with('-') && all_digits(token.substr(1))) {
    fail("negative or missing weight " + quoted(token) + " (a clause starts with its weight)");
  }
  if (looks_fractional(token)) fail("weight " + quoted(token) + " is not an integer");
  fail("bad token " + quoted(token) + " where a weight was expected" +
       (modern_ ? " (a clause starts with 'h' or its weight)" : ""));
}

void InstanceParser::set_weight(ParsedNumber number, std::string_view token) {
  const bool has_top = header_ == Header::wcnf_with_top;
  if (has_top && (number.overflow || number.value >= top_)) {
    clause_weight_ = kHardWeight;
    return;
  }
  if (number.overflow || number.value > kMaxSoftWeight) {
    fail("soft clause weight " + quoted(token) +
         " is above the largest allowed, 2^63-1 = " + std::to_string(kMaxSoftWeight));
  }
  clause_weight_ = number.value;
  clause_dropped_ = number.value == 0;
}

[[gnu::always_inline]] inline void InstanceParser::end_clause() {
  in_clause_ = false;
  ++clauses_read_;
  const bool soft = clause_weight_ != kHardWeight;
  soft_clauses_read_ += soft;
  auto& lits = instance_.literals;
  if (clause_dropped_) {
    ++zero_weight_clauses_;
    lits.resize(clause_start_);
    return;
  }
  const std::size_t size = lits.size() - clause_start_;
  if (size > 1) {
    const std::size_t normal = normalize_clause(lits.data() + clause_start_, size);
    if (normal == kTautology) {
      ++tautologies_;
      lits.resize(clause_start_);
      return;
    }
    if (normal < size) {
      ++repeated_literal_clauses_;
      lits.resize(clause_start_ + normal);
    }
  }
  instance_.clause_begin.push_back(lits.size());
  instance_.weights.push_back(clause_weight_);
  if (soft && soft_positions_ != nullptr) soft_positions_->push_back(soft_clauses_read_);
}

void InstanceParser::parse_header_line(const char*& p, const char* end) {
  if (header_ != Header::none) fail("second p line");
  if (modern_ || in_clause_) fail("p line after clauses (it must come before them)");
  const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  if (nl == nullptr && partial_) fail("p line longer than " + std::to_string(end - p) + " bytes");
  const char* line_end = nl ? static_cast<const char*>(nl) : end;
  const auto tokens = split_line(p, line_end);
  p = line_end;
  const char* const text_end = tokens.back().data() + tokens.back().size();
  const std::string line_text = quoted(
      std::string_view(tokens.front().data(), static_cast<std::size_t>(text_end - tokens.front().data())));
  const bool cnf = tokens.size() == 4 && tokens[1] == "cnf";
  const bool wcnf = (tokens.size() == 4 || tokens.size() == 5) && tokens[1] == "wcnf";
  if (tokens[0] != "p" || !(cnf || wcnf)) {
    fail("bad p line " + line_text + ": expected 'p wcnf VARS CLAUSES [TOP]' or 'p cnf VARS CLAUSES'");
  }
  const ParsedNumber vars = parse_unsigned(tokens[2]);
  if (!vars.ok || vars.overflow || vars.value > static_cast<std::uint64_t>(kMaxVariable)) {
    fail("bad variable count " + quoted(tokens[2]) + " in the p line (expected 0 to " +
         std::to_string(kMaxVariable) + ")");
  }
  const ParsedNumber clauses = parse_unsigned(tokens[3]);
  if (!clauses.ok || clauses.overflow) fail("bad clause count " + quoted(tokens[3]) + " in the p line");
  declared_vars_ = vars.value;
  declared_clauses_ = clauses.value;
  header_ = cnf ? Header::cnf : Header::wcnf;
  if (tokens.size() == 5) {
    const ParsedNumber top = parse_unsigned(tokens[4]);
    if (!top.ok || top.overflow || top.value == 0) {
      fail("bad top weight " + quoted(tokens[4]) + " in the p line (expected 1 to 2^64-1)");
    }
    top_ = top.value;
    header_ = Header::wcnf_with_top;
  }
  reserve_clauses(declared_clauses_);
}

void InstanceParser::reserve_clauses(std::uint64_t count) {
  // Every clause takes at least two bytes ("0\n"), so a header cannot make us reserve more than that.
  // Size unknown yet (compressed input): a modest start, the first megabyte will tell more.
  const std::uint64_t bound = expected_bytes_ ? expected_bytes_ / 2 + 1 : std::uint64_t{1} << 16;
  const auto n = static_cast<std::size_t>(std::min(count, bound));
  reserve_with_huge_pages(instance_.weights, n);
  reserve_with_huge_pages(instance_.clause_begin, n + 1);
}

// Once a first piece of a text of known (or estimated) size is parsed, its density predicts the rest:
// reserving that once avoids the copies, and the twice the memory, of growing the arrays step by step.
// Reserving a little too much costs nothing: pages never written are never given memory.
void InstanceParser::estimate_storage() {
  constexpr std::size_t kSample = 1 << 20;
  if (expected_bytes_ <= bytes_seen_) {
    storage_estimated_ = expected_bytes_ != 0 || bytes_seen_ >= kSample;
    return;
  }
  if (bytes_seen_ < kSample) return;
  storage_estimated_ = true;
  const double scale = 1.03 * static_cast<double>(expected_bytes_) / static_cast<double>(bytes_seen_);
  const auto predict = [&](std::size_t now) { return static_cast<std::size_t>(now * scale) + 1024; };
  reserve_with_huge_pages(instance_.literals, predict(instance_.literals.size()));
  std::size_t clauses = predict(instance_.weights.size());
  if (header_ != Header::none && declared_clauses_ <= 2 * clauses) {
    clauses = std::max(clauses, static_cast<std::size_t>(declared_clauses_));
  }
  reserve_with_huge_pages(instance_.weights, clauses);
  reserve_with_huge_pages(instance_.clause_begin, clauses + 1);
}

Instance InstanceParser::finish(const std::function<bool()>& should_stop) {
  if (in_clause_) fail_at(clause_line_, "clause is not closed by 0 at the end of the input");
  Instance& inst = instance_;
  inst.format = header_ == Header::none ? Format::modern : Format::classic;
  if (!renumber_variables(inst, std::max(static_cast<int>(declared_vars_), max_var_), should_stop))
    throw ReadStopped("stopped while numbering the variables");
  // "1 tautological clause dropped", "2 tautological clauses dropped".
  const auto note_count = [&](std::uint64_t count, const std::string& kind, const std::string& what) {
    if (count > 0)
      inst.notes.push_back(std::to_string(count) + " " + kind + (count == 1 ? " " : "s ") + what);
  };
  if (header_ != Header::none) {
    if (declared_clauses_ != clauses_read_) {
      inst.notes.push_back("the p line declares " + std::to_string(declared_clauses_) +
                           " clauses, the file has " + std::to_string(clauses_read_));
    }
    if (static_cast<std::uint64_t>(max_var_) > declared_vars_) {
      inst.notes.push_back("the p line declares " + std::to_string(declared_vars_) +
                           " variables, clauses use variables up to " + std::to_string(max_var_));
    }
  }
  note_count(tautologies_, "tautological clause", "dropped (always satisfied)");
  note_count(repeated_literal_clauses_, "clause", "with repeated literals: repeats removed");
  note_count(zero_weight_clauses_, "zero-weight soft clause", "dropped");
  if (after_end_marker_) inst.notes.push_back("input ended at a '%' line (old end marker)");
  return std::move(instance_);
}

}  // namespace maxsat::detail
