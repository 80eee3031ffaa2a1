// A reader and a directory for the images that a test writes for it.
#ifndef TESTS_READER_TEST_FIXTURE_H_
#define TESTS_READER_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

constexpr unsigned char kUntouched = 0xEE;

class ReaderTest : public ::testing::Test {
 protected:
  // Writes `image` to a file of its own and opens it with the reader.
  bool OpenImage(const Bytes& image) {
    const std::string path = dir.File("image" + std::to_string(imageCount++) + ".d88");
    WriteFile(path, image);
    return reader.Open(path.c_str());
  }

  // The number of disks Open found, as SelectDisk sees it.
  int CountDisks() {
    int count = 0;
    while (count <= d88::kMaxDisks && reader.SelectDisk(count)) {
      ++count;
    }
    return count;
  }

  TempDir dir;
  D88Reader reader;
  int imageCount = 0;
};

}  // namespace tasvek_test

#endif  // TESTS_READER_TEST_FIXTURE_H_
