// Reading MaxSAT instances: `p wcnf N M TOP`, `p wcnf N M` (all soft), `p cnf N M` (all soft, weight 1) and
// the header-less 2022 format (`h LITS 0` hard, `W LITS 0` soft). Plain, gzip or xz, recognised by content.
//
// Lines whose first non-blank character is `c` are comments, anywhere (even inside a clause that spans
// lines); a clause ends at its 0, whatever the line breaks. With TOP, a weight >= TOP (even one beyond
// 2^64-1) makes the clause hard; a soft weight must be at most 2^63-1.
//
// Read leniently, each kind noted once in Instance::notes:
//   - clause or variable counts in the p line that disagree with the clauses (the model width covers both);
//   - tautological clauses (both v and -v): dropped, hard or soft, as they always hold;
//   - repeated literals in a clause: the repeats removed;
//   - zero-weight soft clauses: dropped;
//   - a line starting with `%` (old benchmark files end with "%\n0\n") ends the clauses, in either format:
//     the `%` stands alone as a token, and after it, on its line and the lines that follow, only 0,
//     blanks and comments may stand (anything else, `%yyyy` included, is an error).
// Kept as they are: empty soft clauses (their weight is a cost every assignment pays) and empty hard
// clauses (the instance is unsatisfiable). Variables of dropped clauses still count in the model width.
// The variables that occur are numbered 1..num_vars (see Instance).
// Errors: bad tokens (or any token over 4 MB), literals beyond kMaxVariable, negative, non-integer or too
// large weights, `h` in a file with a p line, a p line after clauses or twice, a clause left open,
// unreadable, damaged or truncated files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "maxsat_core/instance.h"

namespace maxsat {

// What is wrong with an input, as "FILE:LINE: message" (or "FILE: message" when no line applies).
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reading given up because the caller asked for it (a stop request, a deadline): not a fault of the input.
class ReadStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asked between pieces of input, and every tenth of a second while a pipe or device has nothing to give;
// once it answers true, reading ends with ReadStopped. Empty: reading is never given up.
using StopCheck = std::function<bool()>;

// Where each soft clause the instance keeps stands in the file: entry k is the 1-based position, among all
// the file's soft clauses (dropped ones counted too), of the instance's k-th soft clause.
using SoftClausePositions = std::vector<std::uint64_t>;

// Reads and decompresses the file, then parses it. Throws ParseError on unreadable or malformed input.
// A pipe (FIFO) is waited for until a writer comes and closes it, as `cat` would. With `positions`, fills
// them in.
Instance read_instance(const std::string& path, const StopCheck& should_stop = {},
                       SoftClausePositions* positions = nullptr);

// Parses already decompressed text; `name` is used in error messages.
Instance parse_instance(std::string_view text, const std::string& name,
                        SoftClausePositions* positions = nullptr);

// Like read_instance, for the bytes of a file already in memory (plain, gzip or xz).
Instance parse_instance_data(std::string_view bytes, const std::string& name);

namespace detail {

class TextSource;

// Parses the text of `source`, read in chunks of at most `max_chunk` bytes; a token longer than that is an
// error. The reader uses the default; tests and the fuzzer use small chunks to reach, with small inputs, the
// paths that cut long lines into pieces. `should_stop` is asked while the variables are numbered at the end
// (the source asks it while reading).
inline constexpr std::size_t kMaxTextChunk = 1 << 22;
Instance parse_text(TextSource& source, const std::string& name, std::size_t max_chunk = kMaxTextChunk,
                    const StopCheck& should_stop = {}, SoftClausePositions* positions = nullptr);

}  // namespace detail

}  // namespace maxsat
