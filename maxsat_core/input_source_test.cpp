// Where instance text comes from: plain, gzip and xz files (fixtures made here at run time, not stored),
// large inputs read in many pieces, and pipes.
#include "maxsat_core/input_source.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "maxsat_core/reader.h"
#include "test_support/scratch_folder.h"

namespace maxsat {
namespace {

// Packs the text as one gzip member in a single deflate call. That works only because the output
// is sized beforehand for the worst case; Z_STREAM_END confirms that everything fitted.
std::string gzip(std::string_view text) {
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&s, text.size()) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  // total_out must be read before deflateEnd releases the stream.
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Makes a complete xz stream in one call, into a buffer of the worst-case size that is then cut to
// the bytes written. The CRC64 check lets the decoder notice damaged content.
std::string xz(std::string_view text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  std::size_t written = 0;
  EXPECT_EQ(
      lzma_easy_buffer_encode(0, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                              text.size(), reinterpret_cast<uint8_t*>(out.data()), &written, out.size()),
      LZMA_OK);
  out.resize(written);
  return out;
}

// A few megabytes of instance text: many reads, more than the parser samples to size its arrays, and a
// clause line longer than the read buffer at that point.
std::string large_instance_text() {
  std::string text = "c generated\n";
  unsigned seed = 12345;
  // A fixed seed gives the same text on every run. The unsigned arithmetic wraps by definition,
  // and the result lies between 1 and 5000.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 5000 + 1; };
  for (int i = 0; i < 60000; ++i) {
    // Every seventh clause is hard, starting with the first; the others get weights from 1000 to
    // 5000000.
    text += (i % 7 == 0) ? "h" : std::to_string(next() * 1000);
    for (int k = 0; k < 3; ++k) {
      text += next() % 2 ? " -" : " ";
      text += std::to_string(next());
    }
    text += " 0\n";
  }
  text += "h";
  // The 400000 numbers and the blanks before them make this one clause about 2.7 MB long.
  for (int v = 1; v <= 400000; ++v) {
    text += ' ';
    text += std::to_string(v);
  }
  text += " 0\n";
  return text;
}

// Compares the notes as well as the clauses, so a message lost or doubled by a different way of
// reading also fails the test.
void expect_same(const Instance& a, const Instance& b) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.num_vars, b.num_vars);
  EXPECT_EQ(a.literals, b.literals);
  EXPECT_EQ(a.clause_begin, b.clause_begin);
  EXPECT_EQ(a.weights, b.weights);
  EXPECT_EQ(a.notes, b.notes);
}

TEST(CompressedInput, PlainGzipXzAndConcatenatedGzipReadTheSame) {
  const std::string text = large_instance_text();
  const Instance expected = parse_instance(text, "x");
  // Guards the comparisons below: two instances that were both read as nearly empty would also be
  // equal.
  ASSERT_GT(expected.num_clauses(), 55000u);  // less a few random tautologies
  const std::size_t half = text.find('\n', text.size() / 2) + 1;
  const std::string concatenated = gzip(text.substr(0, half)) + gzip(text.substr(half));
  const test_support::ScratchFolder scratch("maxsat_core_test");
  // Each form goes through a real file and through memory, and both must match the plain text
  // parsed directly.
  for (const std::string& bytes : {text, gzip(text), xz(text), concatenated}) {
    const std::string path = scratch.file("instance", bytes);
    expect_same(read_instance(path), expected);
    expect_same(parse_instance_data(bytes, "x"), expected);
  }
}

TEST(CompressedInput, TruncatedOrDamagedStreamsAreErrors) {
  const std::string text = "p wcnf 2 2 10\n10 1 2 0\n3 -1 0\n";
  const std::string gz = gzip(text), x = xz(text);
  std::string damaged_gz = gz;
  damaged_gz[damaged_gz.size() / 2] ^= 0x55;
  damaged_gz[damaged_gz.size() / 2 + 1] ^= 0x55;
  std::string damaged_xz = x;
  damaged_xz[damaged_xz.size() / 2] ^= 0x55;
  const struct {
    std::string bytes;
    const char* message_part;
  } cases[] = {
      {gz.substr(0, gz.size() - 5), "truncated gzip stream"},
      {gz.substr(0, 12), "truncated gzip stream"},
      {damaged_gz, "gzip"},
      {gz + "garbage", "corrupt gzip data"},
      {x.substr(0, x.size() - 5), "truncated xz stream"},
      {x.substr(0, 8), "xz"},
      {damaged_xz, "corrupt xz data"},
  };
  // Each case must throw, with a message that starts with the path and names the kind of failure.
  const test_support::ScratchFolder scratch("maxsat_core_test");
  for (const auto& c : cases) {
    const std::string path = scratch.file("instance", c.bytes);
    try {
      read_instance(path);
      ADD_FAILURE() << "accepted: " << c.message_part;
    } catch (const ParseError& e) {
      const std::string message = e.what();
      EXPECT_TRUE(message.starts_with(path + ": ")) << message;
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
  }
}

TEST(CompressedInput, ErrorLinesCountFromTheDecompressedText) {
  const std::string text = "c one\nh 1 0\n\n5 x 0\n";
  try {
    parse_instance_data(xz(text), "in.xz");
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("in.xz:4: bad token 'x'")) << e.what();
  }
}

// Lines longer than the largest read buffer (4 MB) go to the parser in pieces cut after a blank.
TEST(InputSource, LinesLongerThanTheBufferReadTheSame) {
  std::string one_line = "p cnf 5 1000000\n";
  // The pairs of clauses take 7 + 9 = 16 bytes, so half a million of them make a line of 8 MB,
  // about twice the buffer.
  for (int i = 0; i < 1000000; ++i) one_line += (i % 2) ? "1 -2 0 " : "3 4 -5 0 ";
  one_line += "\n";
  // Five megabytes without a blank leave no place to cut inside the word, which must be accepted
  // because it is in a comment.
  const std::string long_comment = "c " + std::string(5 << 20, 'x') + "\nh 1 0\n";
  for (const std::string& text : {one_line, long_comment}) {
    expect_same(parse_instance_data(text, "x"), parse_instance(text, "x"));
  }
  try {
    parse_instance_data(long_comment + "h y 0\n", "in");
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("in:3: bad token 'y'")) << e.what();
  }
}

// The same cutting with chunks of 16 bytes (room for a p line), on texts that put every kind of line across
// chunk boundaries.
TEST(InputSource, SmallChunksReadTheSame) {
  const std::string texts[] = {
      "c a comment longer than a chunk\np wcnf 4 3 100\n100 1 -2 3 0 7 -4 0\n  5\t2 0\n",
      "h 1 2 3 4 5 6 7 8 9 0 12 -1 0 h 11 -11 0 1 1 1 0 c not a comment here\n",
      "p cnf 3 1\n1 -2 3 0\n%\n0 and then an error\n a very long line without a break",
      "p cnf 3 1\n1 -2 3 0\n% the old end marker, then\n0\n\nc a comment longer than a chunk\n\n",
      "c only a comment, no newline at the end",
      "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t c after blanks longer than a chunk\n1 1 0\n",
  };
  for (const std::string& text : texts) {
    // Either the instance or the error text is set, and the chunked read must give the same
    // outcome, down to the wording of the message.
    std::optional<Instance> whole;
    std::string whole_error;
    try {
      whole = parse_instance(text, "x");
    } catch (const ParseError& e) {
      whole_error = e.what();
    }
    // The name must be the same as in the whole read, since error messages begin with it.
    auto source = detail::decoded(detail::memory_source(text), "x");
    try {
      const Instance chunked = detail::parse_text(*source, "x", 16);
      ASSERT_TRUE(whole.has_value()) << text;
      expect_same(chunked, *whole);
    } catch (const ParseError& e) {
      // If only the chunked read fails, whole_error is empty and the comparison fails as it
      // should.
      EXPECT_EQ(e.what(), whole_error) << text;
    }
  }
}

TEST(InputSource, TokensOrHeadersLongerThanTheBufferAreErrors) {
  const struct {
    std::string text;
    const char* message_part;
  } cases[] = {
      // Read whole, a weight this long would be at least top: cut, it must not become a hard clause.
      {"p wcnf 1 1 5\n" + std::string(5 << 20, '7') + " 1 0\n", "in:2: a token longer than"},
      {"c\np wcnf 1 1" + std::string(5 << 20, ' ') + "1\n1 1 0\n", "in:2: p line longer than"},
  };
  // Both texts put 5 MB where the 4 MB buffer cannot hold it: in one token, and in the blanks
  // inside a p line, which count towards its length.
  for (const auto& c : cases) {
    try {
      parse_instance_data(c.text, "in");
      ADD_FAILURE() << c.message_part;
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

TEST(InputSource, ReadsFromAPipe) {
  const test_support::ScratchFolder scratch("maxsat_core_test");
  const std::string path = scratch.fifo("fifo");
  // Opening a FIFO for writing blocks until a reader has it open, so the writer needs its own
  // thread. The temporary stream closes at the end of the statement, which gives the reader its
  // end of input.
  std::thread writer([&] { std::ofstream(path) << "p cnf 2 1\n1 -2 0\n"; });
  const Instance instance = read_instance(path);
  writer.join();
  EXPECT_EQ(instance.num_clauses(), 1u);
  EXPECT_EQ(instance.literals, (std::vector<int>{1, -2}));
}

}  // namespace
}  // namespace maxsat
