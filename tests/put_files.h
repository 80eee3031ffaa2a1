// The files that the put tests give d88put in place of PROG, OP and CAST: each of its right
// size, and unlike every sector of a standard disk, so that a sector left unwritten shows.
#ifndef TESTS_PUT_FILES_H_
#define TESTS_PUT_FILES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

// `image`, a standard disk whose tracks 2..13 and 34 come before track 35, made hostile: the
// first record header of track 35 lies in the last 16 bytes of PROG's first sector, with a
// data size that leads the scan on to the real track 35's second record. A PROG that changes
// those bytes would lose OP's sectors.
inline Bytes WithRunsThatWouldNotReadBack(Bytes image) {
  const std::size_t fakeHeader = 688 + 16 + 240;
  const std::size_t track35 = 688 + std::size_t{13} * 16 * 272;
  Bytes header = {17, 1, 1, 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t dataSize = track35 + 272 - (fakeHeader + 16);
  header.push_back(static_cast<unsigned char>(dataSize & 0xFF));
  header.push_back(static_cast<unsigned char>(dataSize >> 8));
  std::copy(header.begin(), header.end(), image.begin() + static_cast<std::ptrdiff_t>(fakeHeader));
  PutLe32(image, 0x20 + 4 * 35, static_cast<std::uint32_t>(fakeHeader));
  return image;
}

}  // namespace tasvek_test

#endif  // TESTS_PUT_FILES_H_
