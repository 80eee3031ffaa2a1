// The files that the put tests give d88put in place of PROG, OP and CAST: each of its right
// size, and unlike every sector of a standard disk, so that a sector left unwritten shows.
#ifndef TESTS_PUT_FILES_H_
#define TESTS_PUT_FILES_H_

#include <cstddef>

#include "tests/image_builder.h"

namespace tasvek_test {

// A file of `length` bytes that differs from every sector of a standard disk.
inline Bytes Changed(char tag, std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>(tag + i % 7);
  }
  return bytes;
}

inline const Bytes kNewProg = Changed('p', 47104);
inline const Bytes kNewOp = Changed('o', 1280);
inline const Bytes kNewCast = Changed('c', 1536);

}  // namespace tasvek_test

#endif  // TESTS_PUT_FILES_H_
