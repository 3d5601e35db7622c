// Byte sources for the reader: a file or a block of memory, plain or compressed (gzip, xz), recognised by
// the first bytes rather than by the file name. Internal to the reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "maxsat_core/instance.h"
#include "maxsat_core/reader.h"

namespace maxsat::detail {

// Raw bytes, before any decompression.
class RawSource {
 public:
  virtual ~RawSource() = default;
  // Up to `capacity` bytes into `dst`; 0 only at the end. Throws ParseError when reading fails.
  virtual std::size_t read(char* dst, std::size_t capacity) = 0;
  // Total size when known in advance (a regular file, a block of memory), else 0.
  virtual std::size_t size_hint() const { return 0; }
};

struct FileOptions {
  StopCheck should_stop;  // polled before each read and while waiting for a pipe or device
  // For a FIFO: true waits for a writer to come (instance files); false reads one without a writer as
  // empty (the run file, a hint that nobody may ever write).
  bool wait_for_writer = true;
};

// Opens without blocking, whatever the file is; refuses a directory. Reads from a pipe or device wait in
// steps of a tenth of a second, so that a stop request is answered even when no byte ever comes.
// Throws ParseError if it cannot open the file.
std::unique_ptr<RawSource> open_file(const std::string& path, FileOptions options = {});
std::unique_ptr<RawSource> memory_source(std::string_view bytes);

// Decompressed text.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `capacity` bytes of text into `dst`; 0 only at the end. Throws ParseError on corrupt or truncated
  // compressed data.
  virtual std::size_t read(char* dst, std::size_t capacity) = 0;
  // Size of the text: exact for plain input; for compressed input an estimate from the compression ratio
  // so far, on the high side; 0 when unknown.
  virtual std::size_t size_hint() const { return 0; }
};

// Looks at the first bytes of `raw` and decompresses if they are a gzip or xz signature.
std::unique_ptr<TextSource> decoded(std::unique_ptr<RawSource> raw, const std::string& name);

}  // namespace maxsat::detail
