/*
 * Turns a path or a block of memory into a stream of text bytes, unpacking it on the way.
 * open_file or memory_source makes the raw source; decoded reads up to six bytes from it, picks a
 * decoder by them and hands over both the source and those bytes, since a pipe cannot be rewound.
 * After that each read of the text pulls in raw bytes as it needs them. A result of 0 means the
 * end, so the gzip and xz decoders loop until they have at least one byte to give or the input is
 * over. Failures leave as exceptions whose message starts with the input's name.
 */
#include "maxsat_core/input_source.h"

#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "maxsat_core/reader.h"

namespace maxsat::detail {
namespace {

constexpr std::size_t kCompressedChunk = 1 << 16;

[[noreturn]] void fail(const std::string& name, const std::string& message) {
  throw ParseError(name + ": " + message);
}

// Every read of a pipe or device may wait for input that never comes: such a file is opened without
// blocking and waited for with poll, in steps short enough to answer a stop request at once.
constexpr int kWaitStepMilliseconds = 100;

class FileSource final : public RawSource {
 public:
  FileSource(int fd, std::string path, std::size_t size, bool poll_first, StopCheck should_stop)
      : fd_(fd),
        path_(std::move(path)),
        size_(size),
        poll_first_(poll_first),
        should_stop_(std::move(should_stop)) {}
  // The object owns the descriptor, so a copy would close it twice; that is why copying is
  // deleted.
  ~FileSource() override { ::close(fd_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t read(char* dst, std::size_t capacity) override {
    stop_if_asked();
    if (poll_first_) wait_until_readable();
    // A count of 0 is passed on as the end of input. EAGAIN means that a writer exists but has
    // sent nothing yet, so the read is tried again after waiting; EINTR is tried again after a
    // look at the stop request.
    while (true) {
      const ssize_t n = ::read(fd_, dst, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        wait_until_readable();
      } else if (errno == EINTR) {
        stop_if_asked();
      } else {
        fail(path_, std::string("cannot read: ") + std::strerror(errno));
      }
    }
  }
  std::size_t size_hint() const override { return size_; }

 private:
  void stop_if_asked() const {
    if (should_stop_ && should_stop_()) throw ReadStopped(path_ + ": reading stopped");
  }

  // Returns once a read will not block: data, end of input (a writer came and went) or an error.
  void wait_until_readable() const {
    pollfd entry{fd_, POLLIN, 0};
    while (true) {
      const int ready = ::poll(&entry, 1, kWaitStepMilliseconds);
      // poll also wakes for a hang-up or an error, though only POLLIN is asked for; the read that
      // follows turns these into an end of input or a failure.
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR)
        fail(path_, std::string("cannot wait for input: ") + std::strerror(errno));
      // Reached when a step passes without input and when a signal interrupts it, so a stop
      // request waits for about one step at most.
      stop_if_asked();
    }
  }

  int fd_;
  std::string path_;
  std::size_t size_;
  // A FIFO read before any writer has come reads as empty: an instance waits for one first.
  bool poll_first_;
  StopCheck should_stop_;
};

// Only views the caller's bytes, so they must outlive this source and any text source built on it.
class MemorySource final : public RawSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes), size_(bytes.size()) {}
  std::size_t read(char* dst, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, rest_.size());
    std::memcpy(dst, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }
  std::size_t size_hint() const override { return size_; }

 private:
  std::string_view rest_;
  // Kept apart from rest_, which shrinks with every read, so that the hint stays the total size.
  std::size_t size_;
};

// Compressed input waiting to be decoded; starts with the bytes read to recognise the format.
class PendingInput {
 public:
  // The count comes from buffer_ after the head has moved into it, so buffer_ must stay declared
  // before filled_.
  PendingInput(std::unique_ptr<RawSource> raw, std::vector<char> head)
      : raw_(std::move(raw)), buffer_(std::move(head)), filled_(buffer_.size()) {}

  // Expected size of the decompressed text, from the ratio of `produced` text to input consumed so far.
  std::size_t estimate_text_size(std::size_t produced) const {
    constexpr double kMargin = 1.1;
    if (consumed_ == 0 || raw_->size_hint() == 0) return 0;
    // For example, 1000 compressed bytes that gave 5000 bytes of text make a ratio of 5; for a
    // file of 10000 bytes the estimate is 1.1 * 5 * 10000 = 55000.
    const double ratio = static_cast<double>(produced) / static_cast<double>(consumed_);
    return static_cast<std::size_t>(kMargin * ratio * static_cast<double>(raw_->size_hint()));
  }

  // Makes sure some unread bytes are available unless the raw input is exhausted; false at its end.
  bool refill() {
    if (used_ < filled_) return true;
    // Reached only when every buffered byte is consumed, so nothing unread is overwritten. The
    // first time, this grows the buffer from the signature bytes to a full chunk, which may move
    // it: pointers from data() do not outlast a refill.
    buffer_.resize(kCompressedChunk);
    filled_ = raw_->read(buffer_.data(), buffer_.size());
    used_ = 0;
    return filled_ > 0;
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(buffer_.data()) + used_; }
  std::size_t available() const { return filled_ - used_; }
  // `n` must not exceed available(). The position in the buffer starts again at each refill, while
  // consumed_ keeps the total for the size estimate.
  void consume(std::size_t n) {
    used_ += n;
    consumed_ += n;
  }

 private:
  std::unique_ptr<RawSource> raw_;
  std::vector<char> buffer_;
  std::size_t filled_;
  std::size_t used_ = 0;
  std::size_t consumed_ = 0;
};

class PlainText final : public TextSource {
 public:
  PlainText(std::unique_ptr<RawSource> raw, std::vector<char> head)
      : size_(raw->size_hint()), raw_(std::move(raw)), head_(std::move(head)) {}

  std::size_t read(char* dst, std::size_t capacity) override {
    // The head goes out before anything else, in a short read of its own. With a capacity of 4,
    // six head bytes take two reads, of 4 and 2, and the third read is the first to reach the raw
    // source.
    if (head_used_ < head_.size()) {
      const std::size_t n = std::min(capacity, head_.size() - head_used_);
      std::memcpy(dst, head_.data() + head_used_, n);
      head_used_ += n;
      return n;
    }
    return raw_->read(dst, capacity);
  }
  std::size_t size_hint() const override { return size_; }

 private:
  // Must stay declared before raw_: it is initialised from the `raw` parameter, which is null once
  // raw_ has taken it over.
  std::size_t size_;
  std::unique_ptr<RawSource> raw_;
  std::vector<char> head_;
  std::size_t head_used_ = 0;
};

bool is_gzip(const std::vector<char>& head) {
  // The casts matter where char is signed: there the byte 0x8b would compare as -117 and never
  // match.
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
         static_cast<unsigned char>(head[1]) == 0x8b;
}

bool is_xz(const std::vector<char>& head) {
  static constexpr unsigned char kMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
  return head.size() >= 6 && std::memcmp(head.data(), kMagic, 6) == 0;
}

// gzip, including files made of several gzip members one after another (as `cat a.gz b.gz` makes).
class GzipText final : public TextSource {
 public:
  GzipText(std::unique_ptr<RawSource> raw, std::vector<char> head, std::string name)
      : input_(std::move(raw), std::move(head)), name_(std::move(name)) {
    // Null allocator fields make zlib use its own allocation functions; they must be set before
    // inflateInit2 reads them.
    std::memset(&stream_, 0, sizeof stream_);
    // 15 is the largest window, enough for any gzip file, and adding 16 makes zlib expect a gzip
    // header and trailer.
    if (inflateInit2(&stream_, 15 + 16) != Z_OK) fail(name_, "cannot start gzip decompression");
  }
  ~GzipText() override { inflateEnd(&stream_); }
  GzipText(const GzipText&) = delete;
  GzipText& operator=(const GzipText&) = delete;

  std::size_t read(char* dst, std::size_t capacity) override {
    if (finished_) return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(dst);
    // zlib counts in uInt, which may be narrower than size_t. The cap keeps the cast from losing
    // bits, and a shorter read is within the contract.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    // One inflate call may take input without giving text, as when it sees only a header, and
    // returning 0 then would look like the end.
    while (stream_.next_out == reinterpret_cast<Bytef*>(dst)) {
      if (!input_.refill()) {
        // Input may end only between members. Once a byte of a member has gone to inflate, the
        // flag stays set until its trailer has been checked.
        if (member_started_) fail(name_, "truncated gzip stream (the file ends inside compressed data)");
        finished_ = true;
        break;
      }
      stream_.next_in = const_cast<Bytef*>(input_.data());
      stream_.avail_in = static_cast<uInt>(input_.available());
      member_started_ = true;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // avail_in now holds what inflate left over; the rest of a chunk stays buffered for the next
      // member or the next read.
      input_.consume(input_.available() - stream_.avail_in);
      if (status == Z_STREAM_END) {
        member_started_ = false;
        // Any bytes that follow are decoded as a new member, so trailing garbage fails as a bad
        // header instead of being ignored.
        if (inflateReset(&stream_) != Z_OK) fail(name_, "cannot restart gzip decompression");
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        fail(name_, std::string("corrupt gzip data") + (stream_.msg ? std::string(": ") + stream_.msg : ""));
      }
    }
    const auto produced = static_cast<std::size_t>(stream_.next_out - reinterpret_cast<Bytef*>(dst));
    produced_ += produced;
    return produced;
  }
  std::size_t size_hint() const override { return input_.estimate_text_size(produced_); }

 private:
  std::size_t produced_ = 0;
  PendingInput input_;
  std::string name_;
  z_stream stream_;
  bool member_started_ = false;
  bool finished_ = false;
};

class XzText final : public TextSource {
 public:
  XzText(std::unique_ptr<RawSource> raw, std::vector<char> head, std::string name)
      : input_(std::move(raw), std::move(head)), name_(std::move(name)) {
    // UINT64_MAX sets no memory limit. With LZMA_CONCATENATED the decoder goes on past the end of
    // one stream to the next, and reports the end only after being told LZMA_FINISH.
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
      fail(name_, "cannot start xz decompression");
    }
  }
  ~XzText() override { lzma_end(&stream_); }
  XzText(const XzText&) = delete;
  XzText& operator=(const XzText&) = delete;

  std::size_t read(char* dst, std::size_t capacity) override {
    if (finished_) return 0;
    stream_.next_out = reinterpret_cast<std::uint8_t*>(dst);
    stream_.avail_out = capacity;
    while (stream_.next_out == reinterpret_cast<std::uint8_t*>(dst)) {
      // No early exit when the input is over, unlike in the gzip loop: the decoder still has to be
      // called with LZMA_FINISH to say whether the data was complete.
      const bool more = input_.refill();
      stream_.next_in = input_.data();
      stream_.avail_in = input_.available();
      const lzma_ret status = lzma_code(&stream_, more ? LZMA_RUN : LZMA_FINISH);
      input_.consume(input_.available() - stream_.avail_in);
      if (status == LZMA_STREAM_END) {
        // This last call may have produced text too; it is returned now, and the next read answers
        // 0.
        finished_ = true;
        break;
      }
      // With no input left and no text produced, another call could not get further, so the stream
      // was cut short. If text did come out, it is returned first and the next read finds the
      // truncation.
      if (!more && status == LZMA_OK && stream_.next_out == reinterpret_cast<std::uint8_t*>(dst)) {
        fail(name_, "truncated xz stream (the file ends inside compressed data)");
      }
      if (status == LZMA_BUF_ERROR) fail(name_, "truncated xz stream (the file ends inside compressed data)");
      if (status != LZMA_OK) fail(name_, "corrupt xz data (" + describe(status) + ")");
    }
    const auto produced = static_cast<std::size_t>(stream_.next_out - reinterpret_cast<std::uint8_t*>(dst));
    produced_ += produced;
    return produced;
  }
  std::size_t size_hint() const override { return input_.estimate_text_size(produced_); }

 private:
  std::size_t produced_ = 0;
  static std::string describe(lzma_ret status) {
    switch (status) {
      case LZMA_MEM_ERROR:
        return "out of memory";
      case LZMA_FORMAT_ERROR:
        return "not in xz format";
      case LZMA_OPTIONS_ERROR:
        return "unsupported options";
      case LZMA_DATA_ERROR:
        return "damaged data";
      default:
        return "decoder error " + std::to_string(static_cast<int>(status));
    }
  }

  PendingInput input_;
  std::string name_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<RawSource> open_file(const std::string& path, FileOptions options) {
  // Non-blocking: opening a FIFO for reading would otherwise wait, deaf to signals, for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(path, std::string("cannot open: ") + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // Saved before close, which may change errno. If fstat failed, `info` is still all zero and
    // does not look like a directory, so errno is the one reported.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    fail(path, std::string("cannot read: ") + std::strerror(error));
  }
  const bool regular = S_ISREG(info.st_mode);
  // For anything but a regular file the size is 0, which size_hint defines as unknown.
  const std::size_t size = regular ? static_cast<std::size_t>(info.st_size) : 0;
  if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const bool poll_first = !regular && options.wait_for_writer;
  return std::make_unique<FileSource>(fd, path, size, poll_first, std::move(options.should_stop));
}

std::unique_ptr<RawSource> memory_source(std::string_view bytes) {
  return std::make_unique<MemorySource>(bytes);
}

std::unique_ptr<TextSource> decoded(std::unique_ptr<RawSource> raw, const std::string& name) {
  constexpr std::size_t kSignatureBytes = 6;
  std::vector<char> head(kSignatureBytes);
  std::size_t got = 0;
  // A pipe may deliver fewer bytes than asked for, so one read is not enough to judge the
  // signature. Input shorter than six bytes ends the loop early.
  while (got < head.size()) {
    const std::size_t n = raw->read(head.data() + got, head.size() - got);
    if (n == 0) break;
    got += n;
  }
  // Drops the unread places; otherwise a short plain file would gain zero bytes at its end. Empty
  // input leaves an empty head and is read as plain text.
  head.resize(got);
  if (is_gzip(head)) return std::make_unique<GzipText>(std::move(raw), std::move(head), name);
  if (is_xz(head)) return std::make_unique<XzText>(std::move(raw), std::move(head), name);
  return std::make_unique<PlainText>(std::move(raw), std::move(head));
}

}  // namespace maxsat::detail
