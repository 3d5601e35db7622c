/*
 * Turns an instance held in memory into the bytes of an input file. to_text writes the header
 * line, then each clause as its weight, its literals and a closing 0, and write_file sends that
 * text out plain or through zlib. Layout noise is drawn from a generator seeded by the instance's
 * own layout_seed, so the same instance gives the same text every time.
 */
#include "tests/fuzz/fuzz_instance.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/fuzz/random.h"

namespace fuzz {

int Instance::max_var() const {
  int largest = 0;
  for (const Clause& clause : clauses) {
    for (int lit : clause.lits) largest = std::max(largest, std::abs(lit));
  }
  return largest;
}

// A modern file has no p line, so its declared count is ignored. For classic files, 3 declared and
// 7 used gives 7, while 12 declared and 7 used gives 12.
std::uint64_t Instance::listed_vars() const {
  const auto used = static_cast<std::uint64_t>(max_var());
  return classic() ? std::max(declared_vars, used) : used;
}

std::string header_name(Header header) {
  switch (header) {
    case Header::modern:
      return "modern";
    case Header::wcnf_top:
      return "wcnf-top";
    case Header::wcnf:
      return "wcnf";
    case Header::cnf:
      return "cnf";
  }
  return "?";
}

// std::to_string has no 128-bit overload, hence the digit loop. Digits come out lowest first (120
// builds "021") and are then reversed; zero would skip the loop and leave an empty string.
std::string to_decimal(Cost cost) {
  if (cost == 0) return "0";
  std::string digits;
  for (; cost > 0; cost /= 10) digits += static_cast<char>('0' + static_cast<int>(cost % 10));
  std::reverse(digits.begin(), digits.end());
  return digits;
}

namespace {

std::string header_line(const Instance& instance) {
  const std::string counts =
      std::to_string(instance.declared_vars) + " " + std::to_string(instance.declared_clauses);
  switch (instance.header) {
    case Header::modern:
      return "";
    case Header::wcnf_top:
      return "p wcnf " + counts + " " + std::to_string(instance.top) + "\n";
    case Header::wcnf:
      return "p wcnf " + counts + "\n";
    case Header::cnf:
      return "p cnf " + counts + "\n";
  }
  return "";
}

// A hard clause can only be told apart under modern and wcnf_top, so the generator must not pair
// the other two headers with hard clauses.
std::string weight_text(const Instance& instance, const Clause& clause) {
  if (instance.header == Header::cnf) return "";
  if (!clause.hard) return std::to_string(clause.weight);
  if (instance.header == Header::modern) return "h";
  return clause.hard_weight_text.empty() ? std::to_string(instance.top) : clause.hard_weight_text;
}

// Harmless layout the reader must take in its stride: comment lines, runs of blanks and tabs, a clause
// broken over two lines, two clauses on one line.
class Layout {
 public:
  explicit Layout(std::uint64_t seed) : random_(seed), active_(seed != 0) {}
  std::string comment() { return active_ && random_.chance(1, 8) ? "c layout comment 0 1 -2\n" : ""; }
  const char* blank() { return active_ && random_.chance(1, 10) ? " \t " : " "; }
  const char* clause_end() { return active_ && random_.chance(1, 8) ? " " : "\n"; }
  bool break_inside() { return active_ && random_.chance(1, 10); }

 private:
  Random random_;
  bool active_;
};

}  // namespace

std::string to_text(const Instance& instance) {
  Layout layout(instance.layout_seed);
  std::string text = "c fuzz instance (" + header_name(instance.header) + ")\n" + header_line(instance);
  for (const Clause& clause : instance.clauses) {
    // After a clause that ended in a blank the text is still mid-line, where a comment's leading
    // "c" would be read as part of the clauses.
    if (text.back() == '\n') text += layout.comment();
    const std::string weight = weight_text(instance, clause);
    if (!weight.empty()) text += weight + layout.blank();
    for (std::size_t i = 0; i < clause.lits.size(); ++i) {
      text += std::to_string(clause.lits[i]);
      // The break can only follow the literal that ends the first half: the second of four. A
      // single literal never matches, as 1 / 2 is 0.
      text += (i + 1 == clause.lits.size() / 2 && layout.break_inside()) ? "\n" : layout.blank();
    }
    text += "0";
    text += layout.clause_end();
  }
  if (text.back() != '\n') text += '\n';
  return text;
}

void write_file(const Instance& instance, const std::string& path) {
  const std::string text = to_text(instance);
  if (instance.gzip) {
    gzFile file = gzopen(path.c_str(), "wb6");
    const bool ok = file != nullptr && gzwrite(file, text.data(), static_cast<unsigned>(text.size())) ==
                                           static_cast<int>(text.size());
    // The order matters: a null handle must not reach gzclose, and gzclose runs before `ok` is
    // looked at, so the file is closed even after a short write. Closing also flushes, so it can
    // fail by itself.
    if (file == nullptr || gzclose(file) != Z_OK || !ok) throw std::runtime_error("cannot write " + path);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // One test covers a failed open, a failed write and buffered data that cannot be flushed, since
  // the stream keeps its error state.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace fuzz
