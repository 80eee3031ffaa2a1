// CRC32 and SHA-1 of bytes, as the lists of known dumps write them: lowercase hex. zlib gives
// the CRC32 and nettle the SHA-1; a build without one of them has that digest left out, and
// its text is empty then.
#ifndef DUMPS_DIGESTS_H_
#define DUMPS_DIGESTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "d88/d88_reader.h"

// Lowercase hex, or empty when the build has no library for the digest or nothing was hashed.
struct Digests {
  std::string crc32;  // 8 digits
  std::string sha1;   // 40 digits
};

// False when the build has no library for that digest.
bool HaveCrc32();
bool HaveSha1();

struct Sha1State;  // the library's, kept out of this header

// Digests of bytes given piece by piece.
struct DigestStream {
  DigestStream();
  ~DigestStream();
  DigestStream(const DigestStream&) = delete;
  DigestStream& operator=(const DigestStream&) = delete;

  std::uint32_t crc = 0;
  std::unique_ptr<Sha1State> sha1;
};

void AddBytes(DigestStream& stream, const unsigned char* bytes, std::size_t count);
// The digests of everything added; the stream must not be used afterwards.
Digests FinishDigests(DigestStream& stream);

// Only the SHA-1 of bytes given piece by piece, empty without the library.
std::string Sha1Hex(DigestStream& stream);

// The digests of the first `size` bytes of the reader's open image file, read in pieces;
// empty texts when `size` is negative (a file whose size is unknown) or the file holds fewer.
Digests DigestImageFile(D88Reader& reader, std::int64_t size);

// The digests of `count` bytes.
Digests DigestBytes(const unsigned char* bytes, std::size_t count);

#endif  // DUMPS_DIGESTS_H_
