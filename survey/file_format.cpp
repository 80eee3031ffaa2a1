#include "survey/file_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "survey/disk_variants.h"

namespace {

struct Magic {
  const char* bytes;
  FileKind kind;
  int offset;
  int size;
};

// The magic bytes with which each of these formats begins its files.
const Magic kMagics[] = {
    {"PK\x03\x04", FileKind::kZip, 0, 4},
    {"PK\x05\x06", FileKind::kZip, 0, 4},
    {"\x1F\x8B", FileKind::kGzip, 0, 2},
    {"BZh", FileKind::kBzip2, 0, 3},
    {"\xFD"
     "7zXZ",
     FileKind::kXz, 0, 6},
    {"7z\xBC\xAF\x27\x1C", FileKind::k7z, 0, 6},
    {"-lh", FileKind::kLzh, 2, 3},
    {"-lz", FileKind::kLzh, 2, 3},
    {"Rar!\x1A\x07", FileKind::kRar, 0, 6},
    {"\x89PNG\r\n\x1A\n", FileKind::kPng, 0, 8},
    {"\xFF\xD8\xFF", FileKind::kJpeg, 0, 3},
    {"GIF87a", FileKind::kGif, 0, 6},
    {"GIF89a", FileKind::kGif, 0, 6},
    {"%PDF-", FileKind::kPdf, 0, 5},
};

// The header bytes between the disk name's 17th byte and the write-protect byte, which no
// D88 writer fills.
constexpr int kReservedFirst = 0x11;
constexpr int kReservedEnd = d88::kWriteProtectOffset;

// A floppy disk of any kind holds far less than this; random bytes give a larger disk size
// in all but one case of 64.
constexpr std::uint32_t kMaxPlausibleDiskSize = 64u << 20;

bool MatchesMagic(const Magic& m, const unsigned char* bytes, int got) {
  if (m.offset + m.size > got || std::memcmp(bytes + m.offset, m.bytes, m.size) != 0) {
    return false;
  }
  // An LZH header names its method as "-lh5-": the fourth byte a digit or letter, the fifth '-'.
  return m.offset != 2 || (got > 6 && bytes[6] == '-');
}

// Printable bytes that break into lines, or plain ASCII: a sector filled with 0xE5 is no text.
bool IsText(const unsigned char* bytes, int got) {
  const unsigned char* end = bytes + got;
  const bool printable = std::all_of(bytes, end, [](unsigned char b) {
    return b >= 0x20 ? b != 0x7F : b == '\t' || b == '\n' || b == '\r' || b == '\f';
  });
  const bool lines =
      std::any_of(bytes, end, [](unsigned char b) { return b == '\n' || b == '\r'; });
  const bool ascii = std::all_of(bytes, end, [](unsigned char b) { return b < 0x80; });
  return printable && (lines || ascii);
}

// The geometries of the raw sector images that real collections hold, each told by its size.
const FileFormat::RawGeometry kRawGeometries[] = {
    {40, 2, 16, 256},  // 2D
    {80, 2, 16, 256},  // 2DD
    {80, 2, 9, 512},   // 2DD
    {77, 2, 8, 1024},  // 2HD
    {80, 2, 15, 512},  // 2HD
    {80, 2, 18, 512},  // 2HD at 300 rpm
    {77, 2, 26, 256},  // 2HD, the eight-inch layout
    {40, 2, 9, 512},   // 2D
    {40, 1, 16, 256},  // 1D
};

std::int64_t RawSize(const FileFormat::RawGeometry& g) {
  return std::int64_t{g.cylinders} * g.heads * g.sectors * g.sectorSize;
}

bool ReservedBytesZero(const unsigned char* bytes, int got) {
  const int end = std::min(got, kReservedEnd);
  return std::all_of(bytes + std::min(end, kReservedFirst), bytes + end,
                     [](unsigned char b) { return b == 0; });
}

bool TableCanHoldADisk(const unsigned char* header, int got) {
  if (got < d88::kHeaderSize) {
    return false;
  }
  const std::uint32_t diskSize = d88::ReadLe32(header + d88::kDiskSizeOffset);
  if (diskSize < static_cast<std::uint32_t>(d88::kHeaderSize) || diskSize > kMaxPlausibleDiskSize) {
    return false;
  }
  // Entries past a table cut short by its writer may hold the first track's bytes.
  for (int t = 0; t < kShortTableEntries; ++t) {
    if (d88::ReadLe32(header + d88::kTrackTableOffset + std::ptrdiff_t{4} * t) > diskSize) {
      return false;
    }
  }
  return true;
}

bool HeaderHoldsAsDisk(const unsigned char* header, int got) {
  if (got < d88::kHeaderSize) {
    return false;
  }
  const std::uint32_t diskSize = d88::ReadLe32(header + d88::kDiskSizeOffset);
  if (diskSize < static_cast<std::uint32_t>(d88::kHeaderSize) || diskSize > kMaxPlausibleDiskSize) {
    return false;
  }
  const auto entry = [header](int t) {
    return d88::ReadLe32(header + d88::kTrackTableOffset + std::ptrdiff_t{4} * t);
  };
  std::uint32_t first = 0;
  for (int t = 0; t < kShortTableEntries; ++t) {
    const std::uint32_t offset = entry(t);
    if (offset != 0 && (first == 0 || offset < first)) {
      first = offset;
    }
  }
  // Writers store the first track right after the header; after a table of 160 entries,
  // the last four entries of a full header are that track's first bytes.
  const int entries = first == kShortHeaderEnd ? kShortTableEntries : d88::kTrackCount;
  if (first != kShortHeaderEnd && first != static_cast<std::uint32_t>(d88::kHeaderSize)) {
    return false;
  }
  for (int t = 0; t < entries; ++t) {
    const std::uint32_t offset = entry(t);
    if (offset != 0 && (offset < first || offset > diskSize)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsPacked(FileKind kind) {
  switch (kind) {
    case FileKind::kZip:
    case FileKind::kGzip:
    case FileKind::kBzip2:
    case FileKind::kXz:
    case FileKind::k7z:
    case FileKind::kLzh:
    case FileKind::kRar:
      return true;
    default:
      return false;
  }
}

bool HoldsAsD88Disk(D88Reader& reader) {
  unsigned char header[d88::kHeaderSize];
  return HeaderHoldsAsDisk(header, reader.ReadImageBytes(0, header, sizeof header));
}

FileFormat IdentifyFileFormat(D88Reader& reader) {
  unsigned char header[d88::kHeaderSize];
  const int got = reader.ReadImageBytes(0, header, sizeof header);
  FileFormat format;
  if (got == 0) {
    format.kind = FileKind::kEmpty;
    return format;
  }
  if (std::all_of(header, header + got, [](unsigned char b) { return b == 0; })) {
    format.kind = FileKind::kZeroBytes;
    return format;
  }
  if (HeaderHoldsAsDisk(header, got)) {
    return format;
  }
  for (const Magic& m : kMagics) {
    if (MatchesMagic(m, header, got)) {
      format.kind = m.kind;
      return format;
    }
  }
  if (IsText(header, got)) {
    format.kind = FileKind::kText;
    return format;
  }
  const std::int64_t size = reader.GetImageSize();
  for (const FileFormat::RawGeometry& g : kRawGeometries) {
    if (size == RawSize(g)) {
      format.kind = FileKind::kRawSectors;
      format.raw = g;
      return format;
    }
  }
  if (!ReservedBytesZero(header, got) && !TableCanHoldADisk(header, got)) {
    format.kind = FileKind::kNoDiskHeader;
  }
  return format;
}
