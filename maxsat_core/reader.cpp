#include "maxsat_core/reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "maxsat_core/input_source.h"
#include "maxsat_core/instance_parser.h"

namespace maxsat {
namespace {

// Reads go into a buffer that starts small (most instances are) and doubles up to the largest chunk while
// reads keep filling it.
constexpr std::size_t kFirstChunk = 1 << 16;

// Where a full buffer holding no newline can be cut: after its last blank, else (one huge token) anywhere.
std::size_t cut_inside_line(const std::vector<char>& buffer) {
  for (std::size_t i = buffer.size(); i > 0; --i) {
    const char c = buffer[i - 1];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') return i;
  }
  return buffer.size();
}

}  // namespace

// Feeds the parser whole lines: the tail of a chunk after its last newline waits for the next chunk. A line
// longer than the largest buffer (all clauses may be on one line) goes in pieces cut after a blank.
Instance detail::parse_text(TextSource& source, const std::string& name, std::size_t max_chunk,
                            const StopCheck& should_stop, SoftClausePositions* positions) {
  InstanceParser parser(name);
  parser.record_soft_positions(positions);
  parser.expect_input_size(source.size_hint());
  std::vector<char> buffer(std::min(kFirstChunk, max_chunk));
  std::size_t carried = 0;
  while (true) {
    if (carried == buffer.size()) {
      if (buffer.size() < max_chunk) {
        buffer.resize(std::min(buffer.size() * 2, max_chunk));
      } else {
        const std::size_t cut = cut_inside_line(buffer);
        parser.feed_partial(std::string_view(buffer.data(), cut));
        carried -= cut;
        std::memmove(buffer.data(), buffer.data() + cut, carried);
      }
    }
    const std::size_t wanted = buffer.size() - carried;
    const std::size_t n = source.read(buffer.data() + carried, wanted);
    if (n == 0) break;
    const std::size_t filled = carried + n;
    parser.expect_input_size(source.size_hint());
    const void* last_newline = memrchr(buffer.data() + carried, '\n', n);
    if (last_newline == nullptr) {
      carried = filled;
      continue;
    }
    const std::size_t complete =
        static_cast<std::size_t>(static_cast<const char*>(last_newline) - buffer.data()) + 1;
    parser.feed(std::string_view(buffer.data(), complete));
    carried = filled - complete;
    std::memmove(buffer.data(), buffer.data() + complete, carried);
    if (n == wanted && buffer.size() < max_chunk) buffer.resize(std::min(buffer.size() * 2, max_chunk));
  }
  parser.feed(std::string_view(buffer.data(), carried));
  return parser.finish(should_stop);
}

Instance read_instance(const std::string& path, const StopCheck& should_stop,
                       SoftClausePositions* positions) {
  auto source = detail::decoded(detail::open_file(path, {should_stop, true}), path);
  return detail::parse_text(*source, path, detail::kMaxTextChunk, should_stop, positions);
}

Instance parse_instance_data(std::string_view bytes, const std::string& name) {
  auto source = detail::decoded(detail::memory_source(bytes), name);
  return detail::parse_text(*source, name);
}

Instance parse_instance(std::string_view text, const std::string& name, SoftClausePositions* positions) {
  detail::InstanceParser parser(name);
  parser.record_soft_positions(positions);
  parser.expect_input_size(text.size());
  // Pieces of about one chunk, cut after a newline, so that the parser can size its arrays from the first.
  while (text.size() > detail::kMaxTextChunk) {
    const std::size_t cut = text.rfind('\n', detail::kMaxTextChunk);
    if (cut == std::string_view::npos) break;
    parser.feed(text.substr(0, cut + 1));
    text.remove_prefix(cut + 1);
  }
  parser.feed(text);
  return parser.finish();
}

}  // namespace maxsat
