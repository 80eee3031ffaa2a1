#include "dumps/archive_hint.h"

#include <algorithm>
#include <cstring>

namespace {

// The first bytes of the compressed files that the archive reader unpacks (gzip, compress,
// bzip2, xz, lzma, lz4, zstd, lzip, lzop, lrzip, grzip, RPM, uuencoded and base64 text), of
// the executables that may carry a self-extracting archive (DOS and Windows, ELF), and of the
// archives themselves.
const char* const kStarts[] = {
    "\x1F\x8B", "\x1F\x9D", "BZh", "\xFD" "7zXZ", "\x5D\x00\x00", "\x04\x22\x4D\x18",
    "\x02\x21\x4C\x18", "\x28\xB5\x2F\xFD", "LZIP", "\x89LZO", "LRZI", "GRZipII",
    "\xED\xAB\xEE\xDB", "begin ", "begin-base64 ", "MZ", "\x7F" "ELF", "PK", "7z\xBC\xAF",
    "Rar!", "MSCF",
};

// A ZIP archive's end record: its signature, 22 bytes, and a comment of up to 65535 bytes.
constexpr char kZipEnd[] = "PK\x05\x06";
constexpr std::size_t kZipEndSearch = 22 + 65535;

}  // namespace

bool MayBeArchive(const unsigned char* bytes, std::size_t size) {
  for (const char* start : kStarts) {
    // "\x5D\x00\x00" holds zeros: compare the bytes the literal spells, zeros included.
    const std::size_t length = start[0] == '\x5D' ? 3 : std::strlen(start);
    if (size >= length && std::memcmp(bytes, start, length) == 0) {
      return true;
    }
  }
  const std::size_t from = size > kZipEndSearch ? size - kZipEndSearch : 0;
  return std::search(bytes + from, bytes + size, kZipEnd, kZipEnd + 4) != bytes + size;
}
