// Incremental parser of instance text, fed piece by piece so that big or compressed files never have to be
// held whole in memory. Internal to the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maxsat_core/instance.h"

namespace maxsat::detail {

struct ParsedNumber {
  bool ok = false;        // only digits
  bool overflow = false;  // above 2^64-1
  std::uint64_t value = 0;
};

class InstanceParser {
 public:
  explicit InstanceParser(std::string name);

  // Total size of the text when it is known or can be estimated: lets the parser reserve memory once.
  // May be refined between pieces.
  void expect_input_size(std::size_t bytes) { expected_bytes_ = bytes; }

  // From now on, the file position of each soft clause kept goes to `positions` (see SoftClausePositions
  // in reader.h); null: none is recorded.
  void record_soft_positions(std::vector<std::uint64_t>* positions) {
    soft_positions_ = positions;
    if (positions != nullptr) positions->clear();
  }

  // Parses the next piece. Every piece but the last must end with a newline, so no token is ever split.
  void feed(std::string_view piece);
  // Parses a piece of a line too long to wait for its end: it must be cut after a blank, and the next piece
  // continues the same line. A piece not ending with a blank is a token too long to be anything valid.
  void feed_partial(std::string_view piece);

  // Checks that nothing is left open and hands over the instance.
  // Throws ReadStopped when `should_stop` ends the numbering of the variables.
  Instance finish(const std::function<bool()>& should_stop = {});

 private:
  enum class Header { none, cnf, wcnf, wcnf_with_top };

  void feed_piece(std::string_view piece, bool partial);
  void skip_comment(const char*& p, const char* end);
  void parse_end_marker(const char*& p, const char* end);
  void parse_after_end_marker(const char*& p, const char* end);
  void parse_clause_tokens(const char*& p, const char* end);
  void parse_header_line(const char*& p, const char* end);
  bool begin_clause(const char*& p, const char* end);  // true: it took the clause's first token (weight, h)
  [[noreturn]] void weight_error(std::string_view token) const;
  void set_weight(ParsedNumber number, std::string_view token);
  void parse_literal(const char*& p, const char* end);
  [[noreturn]] void literal_error(std::string_view token) const;
  [[noreturn]] void literal_error(const char* token, const char* end) const;
  void end_clause();
  void reserve_clauses(std::uint64_t count);
  void estimate_storage();
  [[noreturn]] void fail(const std::string& message) const;
  [[noreturn]] void fail_at(std::uint64_t line, const std::string& message) const;

  std::string name_;
  Instance instance_;
  std::uint64_t line_ = 1;
  std::size_t expected_bytes_ = 0;
  std::size_t bytes_seen_ = 0;
  bool storage_estimated_ = false;
  bool after_end_marker_ = false;  // a '%' line ended the clauses
  bool partial_ = false;           // the piece being parsed ends inside a line
  bool mid_line_ = false;          // the last piece ended inside a line
  bool in_comment_ = false;        // ... inside a comment line

  Header header_ = Header::none;
  bool modern_ = false;  // clauses began without a p line
  std::uint64_t declared_vars_ = 0;
  std::uint64_t declared_clauses_ = 0;
  Weight top_ = 0;

  bool in_clause_ = false;
  std::uint64_t clause_line_ = 0;
  std::size_t clause_start_ = 0;
  Weight clause_weight_ = 0;
  bool clause_dropped_ = false;  // zero weight: parsed, then thrown away
  int max_var_ = 0;

  std::uint64_t clauses_read_ = 0;
  std::uint64_t soft_clauses_read_ = 0;  // dropped ones too
  std::vector<std::uint64_t>* soft_positions_ = nullptr;
  std::uint64_t tautologies_ = 0;
  std::uint64_t repeated_literal_clauses_ = 0;
  std::uint64_t zero_weight_clauses_ = 0;
};

}  // namespace maxsat::detail
