// A fresh directory for one test, removed with everything in it when the test ends, and
// small helpers for the files in it.
#ifndef TESTS_TEMP_DIR_H_
#define TESTS_TEMP_DIR_H_

#include <filesystem>
#include <map>
#include <string>

#include "tests/image_builder.h"

namespace tasvek_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path; }
  // The path of `name` inside the directory, as a string for the reader and the command.
  std::string File(const std::string& name) const;

 private:
  std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// The file's bytes; an empty result for a file that cannot be read.
Bytes ReadFile(const std::filesystem::path& path);

// Everything in the directory by name, with the contents of each regular file (empty for a
// directory or anything else).
std::map<std::string, Bytes> FilesIn(const std::filesystem::path& dir);

}  // namespace tasvek_test

#endif  // TESTS_TEMP_DIR_H_
