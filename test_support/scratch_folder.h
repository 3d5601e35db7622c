// A fresh folder for a test's files (made with mkdtemp, removed with everything in it at the end), and
// writing and reading whole files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class ScratchFolder {
 public:
  // Under the temporary directory, named from `prefix`.
  explicit ScratchFolder(std::string_view prefix = "truvik_test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` in the folder, as a string.
  std::string at(const std::string& name) const;
  // Writes `text` to `name` in the folder; returns its path.
  std::string file(const std::string& name, std::string_view text) const;
  // Makes a FIFO named `name` in the folder; returns its path.
  std::string fifo(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, std::string_view text);
// The whole file; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
