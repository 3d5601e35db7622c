/*
 * Makes a uniquely named directory in the constructor and deletes it recursively in the
 * destructor, so the paths given out by at, file and fifo are useful only while the object lives.
 * Failures to create the folder or a FIFO throw, while failures to clean up are dropped because a
 * destructor must not throw.
 */
#include "test_support/scratch_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so the string holds the real name only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::at(const std::string& name) const { return (path_ / name).string(); }

std::string ScratchFolder::file(const std::string& name, std::string_view text) const {
  write_file(path_ / name, text);
  return at(name);
}

std::string ScratchFolder::fifo(const std::string& name) const {
  if (mkfifo(at(name).c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
  return at(name);
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  std::stringstream content;
  // An empty file sets failbit on content here, but str() still returns the empty string.
  content << file.rdbuf();
  return content.str();
}

}  // namespace test_support
