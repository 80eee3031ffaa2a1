#include "dumps/digests.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#if defined(TASVEK_HAVE_ZLIB)
#include <zlib.h>
#endif
#if defined(TASVEK_HAVE_NETTLE)
#include <nettle/sha1.h>
#endif

#if defined(TASVEK_HAVE_NETTLE)
struct Sha1State {
  sha1_ctx context;
};
#else
struct Sha1State {};
#endif

namespace {

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    char digits[3];
    static_cast<void>(std::snprintf(digits, sizeof digits, "%02x", unsigned{bytes[i]}));
    hex += digits;
  }
  return hex;
}

}  // namespace

bool HaveCrc32() {
#if defined(TASVEK_HAVE_ZLIB)
  return true;
#else
  return false;
#endif
}

bool HaveSha1() {
#if defined(TASVEK_HAVE_NETTLE)
  return true;
#else
  return false;
#endif
}

DigestStream::DigestStream() : sha1(new Sha1State) {
#if defined(TASVEK_HAVE_NETTLE)
  sha1_init(&sha1->context);
#endif
}

DigestStream::~DigestStream() = default;

void AddBytes(DigestStream& stream, const unsigned char* bytes, std::size_t count) {
#if defined(TASVEK_HAVE_ZLIB)
  // zlib takes at most an unsigned int's worth at a time.
  for (std::size_t done = 0; done < count;) {
    const std::size_t piece = std::min<std::size_t>(count - done, 1U << 30);
    stream.crc =
        static_cast<std::uint32_t>(crc32(stream.crc, bytes + done, static_cast<unsigned>(piece)));
    done += piece;
  }
#endif
#if defined(TASVEK_HAVE_NETTLE)
  sha1_update(&stream.sha1->context, count, bytes);
#endif
  static_cast<void>(stream);
  static_cast<void>(bytes);
  static_cast<void>(count);
}

std::string Sha1Hex(DigestStream& stream) {
#if defined(TASVEK_HAVE_NETTLE)
  unsigned char digest[SHA1_DIGEST_SIZE];
  sha1_digest(&stream.sha1->context, sizeof digest, digest);
  return Hex(digest, sizeof digest);
#else
  static_cast<void>(stream);
  return "";
#endif
}

Digests FinishDigests(DigestStream& stream) {
  Digests digests;
  if (HaveCrc32()) {
    const unsigned char crc[4] = {
        static_cast<unsigned char>(stream.crc >> 24), static_cast<unsigned char>(stream.crc >> 16),
        static_cast<unsigned char>(stream.crc >> 8), static_cast<unsigned char>(stream.crc)};
    digests.crc32 = Hex(crc, sizeof crc);
  }
  digests.sha1 = Sha1Hex(stream);
  return digests;
}

Digests DigestImageFile(D88Reader& reader, std::int64_t size) {
  if (size < 0) {
    return Digests{};
  }
  DigestStream stream;
  std::vector<unsigned char> piece(1 << 16);
  for (std::int64_t done = 0; done < size;) {
    const int want = static_cast<int>(std::min<std::int64_t>(size - done, 1 << 16));
    const int got = reader.ReadImageBytes(done, piece.data(), want);
    if (got <= 0) {
      return Digests{};
    }
    AddBytes(stream, piece.data(), static_cast<std::size_t>(got));
    done += got;
  }
  return FinishDigests(stream);
}

Digests DigestBytes(const unsigned char* bytes, std::size_t count) {
  DigestStream stream;
  AddBytes(stream, bytes, count);
  return FinishDigests(stream);
}
