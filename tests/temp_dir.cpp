/*
 * Gives each test a directory of its own under the system's temporary directory, and writes, reads
 * and lists files as whole byte strings for exact comparison.
 */
#include "tests/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

namespace tasvek_test {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    // The counter separates directories made in one process, even at the same clock value. If the
    // name is already taken, create_directory returns false and the next number is tried; other
    // errors throw and end the loop.
    path = base / ("tasvek-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    if (std::filesystem::create_directory(path)) {
      return;
    }
  }
}

TempDir::~TempDir() {
  // A destructor must not throw, so a failed removal is ignored.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::File(const std::string& name) const { return (path / name).string(); }

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, Bytes> FilesIn(const std::filesystem::path& dir) {
  std::map<std::string, Bytes> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadFile(entry.path()) : Bytes{};
  }
  return files;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tasvek_test
