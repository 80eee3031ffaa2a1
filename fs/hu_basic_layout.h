// Byte layout of an X1 Hu-BASIC disk, read by fs/hu_basic.cpp and written by
// fs/hu_basic_write.cpp.
//
// Sectors of 256 bytes (N 1); clusters of 16 sectors counted over the disk from track 0 R 1,
// track by track (track index t = cylinder * 2 + head):
//   media  cylinders x sectors  clusters  FAT                directory
//   2D     40 x 16              80        track 0 R 15       track 1 R 1-16
//   2HD    77 x 26              250       track 1 R 3-4      track 1 R 7-22
// The first clusters (2D: 2, 2HD: 3) are the file system's own.
//
// FAT entry of a cluster: 0x00 free; 0x80..0x8F a last cluster whose sectors 1..16 are used;
// else the next cluster. On 2D one byte a cluster; on 2HD 128 clusters a sector, the low seven
// bits of cluster c in the sector's byte c % 128, the high bits in byte 128 + c % 128. The
// file system's own clusters are a chain: 0x01, then 0x8F each.
//
// Directory entry, 32 bytes:
//   offset  size  field
//   0x00       1  mode: 0x01 binary, 0x02 BASIC, 0x04 ASCII, 0x08 other, 0x10 hidden,
//                 0x20 read after write, 0x40 read-only, 0x80 directory; 0x00 a deleted
//                 entry, 0xFF the directory's end
//   0x01      13  name, space padded
//   0x0E       3  extension, space padded
//   0x11       1  password
//   0x12       2  size
//   0x14       2  load address
//   0x16       2  execution address
//   0x18       5  date: year, month (high nibble; the low one the weekday), day, hour,
//                 minute, BCD but the month
//   0x1D       1  first cluster, bits 14 and up
//   0x1E       1  first cluster, bits 0-6
//   0x1F       1  first cluster, bits 7-13
#ifndef FS_HU_BASIC_LAYOUT_H_
#define FS_HU_BASIC_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "d88/d88_layout.h"
#include "fs/byte_fat_shape.h"

namespace hu {

struct Layout {
  int tracks;  // track indexes 0..tracks-1
  int sectorsPerTrack;
  int mediaType;  // the D88 header's media type byte of a blank disk
  int clusters;
  int fatTrack;
  int fatFirstR;
  int fatSectors;  // 1: a byte a cluster; 2: 7 bits in each half of each sector
  int directoryTrack;
  int directoryFirstR;   // 16 sectors on
  int reservedClusters;  // the first clusters, the file system's own
};

constexpr Layout k2D{80, 16, d88::kMedia2D, 80, 0, 15, 1, 1, 1, 2};
constexpr Layout k2HD{154, 26, d88::kMedia2HD, 250, 1, 3, 2, 1, 7, 3};
// The layouts the reader tries, in order.
constexpr Layout kLayouts[] = {k2D, k2HD};

constexpr int kSectorN = 1;
constexpr int kSectorBytes = 256;
constexpr int kSectorsPerCluster = 16;
constexpr int kDirectorySectors = 16;

constexpr int kEntryBytes = 32;
constexpr int kEntriesPerSector = kSectorBytes / kEntryBytes;
constexpr int kEntries = kDirectorySectors * kEntriesPerSector;
constexpr int kModeAt = 0x00;
constexpr int kNameAt = 0x01;
constexpr int kNameBytes = 13;
constexpr int kExtBytes = 3;
constexpr int kPasswordAt = 0x11;
constexpr int kSizeAt = 0x12;
constexpr int kLoadAt = 0x14;
constexpr int kExecAt = 0x16;
constexpr int kDateAt = 0x18;
constexpr int kDateBytes = 5;
constexpr int kClusterHighAt = 0x1D;
constexpr int kClusterLowAt = 0x1E;
constexpr int kClusterMiddleAt = 0x1F;
constexpr int kMaxField = 0xFFFF;  // size and addresses: two bytes each

constexpr unsigned char kDeleted = 0x00;
constexpr unsigned char kEndOfDirectory = 0xFF;

// The mode, first in the entry, marks a deleted entry and the directory's end.
constexpr DirectoryForm kDirectoryForm{kSectorN, kSectorBytes, kEntryBytes, kDeleted,
                                       kEndOfDirectory};

constexpr int kModeBinary = 0x01;
constexpr int kModeBasic = 0x02;
constexpr int kModeAscii = 0x04;
constexpr int kModeOther = 0x08;
constexpr int kModeHidden = 0x10;
constexpr int kModeReadAfterWrite = 0x20;
constexpr int kModeReadOnly = 0x40;
constexpr int kModeDirectory = 0x80;
constexpr int kModeTypes = kModeBinary | kModeBasic | kModeAscii | kModeOther | kModeDirectory;

// A cluster number is stored in parts of seven bits: in the entry's three bytes, and in the
// 2HD FAT's two halves.
constexpr int kPartBits = 7;
constexpr int kPartMask = (1 << kPartBits) - 1;

constexpr int kLastCode = 0x80;  // + the last sector used, 0..15
constexpr int kFullLastCode = kLastCode + kSectorsPerCluster - 1;
// The first of the file system's own clusters chains to the second.
constexpr int kFirstReservedNext = 0x01;
constexpr int kFatHalf = 128;  // 2HD: clusters a FAT sector, and where their high bits begin

constexpr ClusterGeometry GeometryOf(const Layout& layout) {
  return ClusterGeometry{kSectorsPerCluster, layout.sectorsPerTrack, kSectorN};
}

// The byte of the FAT's sectors (read one after another) that holds cluster c's low seven
// bits, and the one of its high bits (on 2D none: -1).
constexpr std::ptrdiff_t FatLowAt(const Layout& layout, int c) {
  return layout.fatSectors == 1 ? c : std::ptrdiff_t{c / kFatHalf} * kSectorBytes + c % kFatHalf;
}
constexpr std::ptrdiff_t FatHighAt(const Layout& layout, int c) {
  return layout.fatSectors == 1 ? -1 : FatLowAt(layout, c) + kFatHalf;
}

// The entry's first cluster, or -1 where its low part holds no seven-bit value.
inline std::int64_t FirstClusterOf(const unsigned char* entry) {
  const int low = entry[kClusterLowAt];
  if (low > kPartMask) {
    return -1;
  }
  return (std::int64_t{entry[kClusterHighAt]} << (2 * kPartBits)) |
         (std::int64_t{entry[kClusterMiddleAt]} << kPartBits) | low;
}

inline void PutFirstCluster(unsigned char* entry, int first) {
  entry[kClusterHighAt] = static_cast<unsigned char>(first >> (2 * kPartBits));
  entry[kClusterLowAt] = static_cast<unsigned char>(first & kPartMask);
  entry[kClusterMiddleAt] = static_cast<unsigned char>((first >> kPartBits) & kPartMask);
}

static_assert(kLastCode == kPartMask + 1, "a last-cluster code is no seven-bit part");
static_assert(k2D.clusters * kSectorsPerCluster == k2D.tracks * k2D.sectorsPerTrack,
              "the 2D disk is its clusters");
static_assert(k2HD.clusters * kSectorsPerCluster <= k2HD.tracks * k2HD.sectorsPerTrack,
              "the 2HD disk's clusters lie on it");
static_assert(k2D.clusters <= kSectorBytes, "the 2D FAT is one byte a cluster in one sector");
static_assert(k2HD.clusters <= k2HD.fatSectors * kFatHalf,
              "the 2HD FAT's halves hold its clusters");
static_assert(kFullLastCode == 0x8F, "a last cluster with all 16 sectors used");
static_assert(kNameAt + kNameBytes + kExtBytes == kPasswordAt && kClusterMiddleAt < kEntryBytes,
              "the entry's fields lie in order within it");
static_assert(kDateAt + kDateBytes == kClusterHighAt, "the date ends before the first cluster");
static_assert(kModeAt == 0, "the mode, which marks a deleted entry and the end, comes first");

}  // namespace hu

#endif  // FS_HU_BASIC_LAYOUT_H_
