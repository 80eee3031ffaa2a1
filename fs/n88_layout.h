// Byte layout of an N88-BASIC disk, read by fs/n88.cpp and written by fs/n88_write.cpp.
//
// PC-8801 2D: 40 cylinders, two heads, 16 sectors of 256 bytes (N 1); track index
// t = cylinder * 2 + head. The system track is cylinder 18 head 1, track index 37:
//   R      what
//   1-12   the directory, 16 entries of 16 bytes a sector
//   13     the ID sector
//   14-16  three copies of the FAT, one byte a cluster
// Clusters of 8 sectors: cluster c lies on track index c / 2, sectors 1-8 (c even) or 9-16
// (c odd), so that the system track is clusters 74 and 75.
//
// Directory entry, 16 bytes:
//   offset  size  field
//   0          6  name, space padded; 0x00 at 0 a deleted entry, 0xFF the directory's end
//   6          3  extension, space padded
//   9          1  attribute: 0x01 binary, 0x10 write-protected, 0x80 tokenized BASIC
//   10         1  first cluster
//   11         5  0xFF
//
// FAT entry of a cluster: 0..159 the next cluster; 0xC1..0xC8 a last cluster with 1..8 sectors
// used; 0xFD bad; 0xFE reserved (the system track); 0xFF free.
#ifndef FS_N88_LAYOUT_H_
#define FS_N88_LAYOUT_H_

#include "fs/byte_fat_shape.h"

namespace n88 {

struct Layout {
  int tracks;             // track indexes 0..tracks-1 hold the clusters
  int sectorsPerTrack;    // of 256 bytes
  int sectorsPerCluster;  // a cluster is this many sectors of one track
  int systemTrack;        // the track index of the directory, ID sector and FAT
};

constexpr Layout k2D{80, 16, 8, 37};
// The layouts the reader tries, in order.
constexpr Layout kLayouts[] = {k2D};

constexpr int kSectorN = 1;
constexpr int kSectorBytes = 256;

constexpr int kDirectoryFirstR = 1;
constexpr int kDirectoryLastR = 12;
constexpr int kDirectorySectors = kDirectoryLastR - kDirectoryFirstR + 1;
constexpr int kIdSectorR = 13;
constexpr int kFatFirstR = 14;
constexpr int kFatCopies = 3;

constexpr int kEntryBytes = 16;
constexpr int kEntriesPerSector = kSectorBytes / kEntryBytes;
constexpr int kEntries = kDirectorySectors * kEntriesPerSector;
constexpr int kNameAt = 0;
constexpr int kNameBytes = 6;
constexpr int kExtBytes = 3;
constexpr int kAttributeAt = 9;
constexpr int kClusterAt = 10;

constexpr unsigned char kDeleted = 0x00;
constexpr unsigned char kEndOfDirectory = 0xFF;

constexpr DirectoryForm kDirectoryForm{kSectorN, kSectorBytes, kEntryBytes, kDeleted,
                                       kEndOfDirectory};

constexpr int kAttributeBinary = 0x01;
constexpr int kAttributeWriteProtected = 0x10;
constexpr int kAttributeTokenized = 0x80;

constexpr unsigned char kFreeCode = 0xFF;
constexpr unsigned char kReservedCode = 0xFE;
constexpr unsigned char kBadCode = 0xFD;
constexpr unsigned char kLastCode = 0xC0;  // + the sectors used, 1..sectors a cluster

constexpr int ClustersPerTrack(const Layout& layout) {
  return layout.sectorsPerTrack / layout.sectorsPerCluster;
}

constexpr int ClusterCount(const Layout& layout) {
  return layout.tracks * ClustersPerTrack(layout);
}

constexpr ClusterGeometry GeometryOf(const Layout& layout) {
  return ClusterGeometry{layout.sectorsPerCluster, layout.sectorsPerTrack, kSectorN};
}

// The first of the system track's clusters; the rest follow it.
constexpr int FirstSystemCluster(const Layout& layout) {
  return layout.systemTrack * ClustersPerTrack(layout);
}

static_assert(ClusterCount(k2D) == 160 && FirstSystemCluster(k2D) == 74,
              "the 2D disk's 160 clusters, the system track's the 74th and 75th");
static_assert(ClusterCount(k2D) <= kLastCode + 1, "a cluster number is no last-cluster code");
static_assert(ClusterCount(k2D) <= kSectorBytes, "a FAT copy fits its sector");
static_assert(kFatFirstR + kFatCopies - 1 == k2D.sectorsPerTrack,
              "the FAT copies end the system track");
static_assert(kNameAt + kNameBytes + kExtBytes == kAttributeAt && kClusterAt < kEntryBytes,
              "the name, extension, attribute and cluster lie in the entry in order");
static_assert(kNameAt == 0, "the name's first byte marks a deleted entry and the end");

}  // namespace n88

#endif  // FS_N88_LAYOUT_H_
