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

// The SHA-1 alone of bytes given piece by piece: the data digest wants no CRC32, which on
// many short pieces costs as much as the SHA-1.
struct Sha1Stream {
  Sha1Stream();
  ~Sha1Stream();
  Sha1Stream(const Sha1Stream&) = delete;
  Sha1Stream& operator=(const Sha1Stream&) = delete;

  std::unique_ptr<Sha1State> state;
};

void AddBytes(Sha1Stream& stream, const unsigned char* bytes, std::size_t count);
// Lowercase hex of everything added, empty without the library; the stream must not be used
// afterwards.
std::string Sha1Hex(Sha1Stream& stream);

// The digests of the first `size` bytes of the reader's open image file, read in pieces;
// empty texts when `size` is negative (a file whose size is unknown) or the file holds fewer.
Digests DigestImageFile(D88Reader& reader, std::int64_t size);

// The digests of `count` bytes.
Digests DigestBytes(const unsigned char* bytes, std::size_t count);

#endif  // DUMPS_DIGESTS_H_
