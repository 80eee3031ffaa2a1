/*
 * Computes a CRC-32 and a SHA-1 in one pass, over an image read through a reader or over bytes in
 * memory, and gives both as lowercase hex. Each piece updates both running states, and
 * FinishDigests turns them into text once at the end. Which digests exist is settled at build
 * time: without zlib or nettle the matching string stays empty.
 */
#include "dumps/digests.h"

#include <algorithm>
#include <memory>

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

// Two digits a byte, high half first, zeros kept: 0x05 gives "05".
std::string Hex(const unsigned char* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex(2 * count, '0');
  for (std::size_t i = 0; i < count; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0xF];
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

Sha1Stream::Sha1Stream() : state(new Sha1State) {
#if defined(TASVEK_HAVE_NETTLE)
  sha1_init(&state->context);
#endif
}

Sha1Stream::~Sha1Stream() = default;

void AddBytes(Sha1Stream& stream, const unsigned char* bytes, std::size_t count) {
#if defined(TASVEK_HAVE_NETTLE)
  sha1_update(&stream.state->context, count, bytes);
#endif
  static_cast<void>(stream);
  static_cast<void>(bytes);
  static_cast<void>(count);
}

std::string Sha1Hex(Sha1Stream& stream) {
#if defined(TASVEK_HAVE_NETTLE)
  unsigned char digest[SHA1_DIGEST_SIZE];
  // nettle also resets the context here, so a second call without new bytes would give the digest
  // of empty input.
  sha1_digest(&stream.state->context, sizeof digest, digest);
  return Hex(digest, sizeof digest);
#else
  static_cast<void>(stream);
  return "";
#endif
}

namespace {

// Both digests of bytes given piece by piece.
struct DigestStream {
  std::uint32_t crc = 0;
  Sha1Stream sha1;
};

void AddBytes(DigestStream& stream, const unsigned char* bytes, std::size_t count) {
#if defined(TASVEK_HAVE_ZLIB)
  // zlib takes at most an unsigned int's worth at a time.
  for (std::size_t done = 0; done < count;) {
    // A count of 3 GiB takes three rounds of 1 GiB, each continuing from the CRC so far.
    const std::size_t piece = std::min<std::size_t>(count - done, 1U << 30);
    stream.crc =
        static_cast<std::uint32_t>(crc32(stream.crc, bytes + done, static_cast<unsigned>(piece)));
    done += piece;
  }
#endif
  AddBytes(stream.sha1, bytes, count);
}

Digests FinishDigests(DigestStream& stream) {
  Digests digests;
  if (HaveCrc32()) {
    // Most significant byte first, whatever the machine's byte order: 0xABCD gives "0000abcd".
    const unsigned char crc[4] = {
        static_cast<unsigned char>(stream.crc >> 24), static_cast<unsigned char>(stream.crc >> 16),
        static_cast<unsigned char>(stream.crc >> 8), static_cast<unsigned char>(stream.crc)};
    digests.crc32 = Hex(crc, sizeof crc);
  }
  digests.sha1 = Sha1Hex(stream.sha1);
  return digests;
}

// Bytes are hashed in pieces that the cache still holds for the second digest.
constexpr std::size_t kPiece = std::size_t{1} << 16;

}  // namespace

Digests DigestImageFile(D88Reader& reader, std::int64_t size) {
  if (size < 0) {
    return Digests{};
  }
  DigestStream stream;
  std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece]);
  for (std::int64_t done = 0; done < size;) {
    const int want = static_cast<int>(std::min<std::int64_t>(size - done, kPiece));
    // A short read is fine: the next one starts where it ended. A read of nothing or an error
    // drops both digests, so a partial one is never returned.
    const int got = reader.ReadImageBytes(done, piece.get(), want);
    if (got <= 0) {
      return Digests{};
    }
    AddBytes(stream, piece.get(), static_cast<std::size_t>(got));
    done += got;
  }
  return FinishDigests(stream);
}

// With a count of 0 the loop is skipped and the digests are those of empty input, CRC "00000000",
// not empty strings.
Digests DigestBytes(const unsigned char* bytes, std::size_t count) {
  DigestStream stream;
  for (std::size_t done = 0; done < count;) {
    const std::size_t piece = std::min(count - done, kPiece);
    AddBytes(stream, bytes + done, piece);
    done += piece;
  }
  return FinishDigests(stream);
}
