// The layout of an MS-DOS FAT12 disk: where its boot sector, FAT copies, root directory and
// clusters lie, in logical sectors (0 the boot sector, counted track by track, head by head),
// from the boot sector's parameters or, on disks that carry none, from a standard geometry
// that the FAT's media byte names.
#ifndef FS_FAT12_LAYOUT_H_
#define FS_FAT12_LAYOUT_H_

#include <cstdint>

#include "fs/disk_sectors.h"

struct FatLayout {
  int bytesPerSector = 0;
  int sectorsPerCluster = 0;
  int reservedSectors = 0;
  int fatCount = 0;
  int rootEntries = 0;
  std::int64_t totalSectors = 0;
  int media = 0;
  int sectorsPerFat = 0;
  int sectorsPerTrack = 0;
  int heads = 0;
};

// The largest cluster count of FAT12: a disk with more clusters has a FAT of 16-bit entries.
constexpr int kFat12MaxClusters = 4084;

// The boot sector's parameters (its BIOS parameter block), read from a sector of
// `sectorBytes` bytes; false when the sector is too short to hold them.
bool ReadBootParameters(const unsigned char* sector, int sectorBytes, FatLayout& out);

// Whether the boot sector opens with an x86 jump (0xEB xx or 0xE9 xx xx), as every boot
// sector with parameters does.
bool OpensWithJump(const unsigned char* sector, int sectorBytes);

// Whether every value lies where a FAT12 floppy's can: a sector of 128..1,024 bytes, clusters
// of a power of two sectors, the FAT large enough for every cluster, fewer than 4,085 clusters,
// one or two heads, a media byte of 0xF0 or 0xF8..0xFF, and the data area inside the disk.
bool IsSaneLayout(const FatLayout& layout);

// The standard layouts of disks without parameters, each named by its media byte.
struct StandardFatLayout {
  FatLayout layout;
  int cylinders = 0;
};
const StandardFatLayout* StandardFatLayouts(int& count);

// Derived positions, for a sane layout.
int RootSectors(const FatLayout& layout);
std::int64_t FirstRootSector(const FatLayout& layout);
std::int64_t FirstDataSector(const FatLayout& layout);
// Clusters 2 .. ClusterCount + 1 hold data.
std::int64_t ClusterCount(const FatLayout& layout);
// The entries the FAT's sectors hold room for, 12 bits each.
std::int64_t FatEntryRoom(const FatLayout& layout);

// Where a disk's layout came from, as the reader chose it.
enum class FatLayoutSource {
  kNone,
  kBootSector,        // the boot sector's parameters, opening with a jump
  kMediaByte,         // a standard layout that the FAT's media byte and track 0 name
  kForcedParameters,  // forced: the parameters, though the sector does not open as one
  kForcedGeometry,    // forced: the standard layout of track 0's shape and the last track
};

// The layout the reader reads `disk` by (defined beside the reader, fs/fat12.cpp); false
// when there is none (without `forced`, when no parameters or standard layout fit).
bool ChooseFat12Layout(const DiskSectors& disk, bool forced, FatLayout& layout,
                       FatLayoutSource& source);

#endif  // FS_FAT12_LAYOUT_H_
