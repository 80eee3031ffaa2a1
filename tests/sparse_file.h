// Image files of several gigabytes that take a few kilobytes on disk: only the pieces that
// hold bytes are written, each after a seek, and the file system keeps the gaps between them
// as holes that read as zeros (a sparse file). Linux only.
#ifndef TESTS_SPARSE_FILE_H_
#define TESTS_SPARSE_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/image_builder.h"

namespace tasvek_test {

struct FilePiece {
  std::int64_t offset = 0;
  Bytes bytes;
};

struct SparseFileResult {
  bool written = false;
  // When not written: true where the file system or a limit of the process cannot hold such
  // a file (a test is skipped then), false for any other failure.
  bool cannotHold = false;
  std::string reason;  // why not, for the test's message
};

// Writes a new file `path` that holds `pieces` and ends where the last of them ends. First
// tries on a small file beside it whether the file system keeps holes at all, so that a file
// system without them is never made to write gigabytes of zeros. A file left half written is
// removed.
SparseFileResult WriteSparseFile(const std::string& path, const std::vector<FilePiece>& pieces);

}  // namespace tasvek_test

#endif  // TESTS_SPARSE_FILE_H_
