// The field's tools that the file-system tests read their disks with (mtools, dosfstools,
// cpmtools), found where they are installed.
#ifndef TESTS_FIELD_TOOL_H_
#define TESTS_FIELD_TOOL_H_

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tasvek_test {

// The path of a tool of the field, on PATH or in /usr/sbin (where fsck.fat and mkfs.fat
// lie, outside a user's PATH), or empty.
inline std::string FieldToolPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = std::string(path == nullptr ? "" : path) + ":/usr/sbin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    end = end == std::string::npos ? dirs.size() : end;
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
    std::error_code error;
    if (end > at && std::filesystem::is_regular_file(candidate, error)) {
      return candidate.string();
    }
    at = end + 1;
  }
  return std::string();
}

}  // namespace tasvek_test

#endif  // TESTS_FIELD_TOOL_H_
