// What a CP/M layout makes of a disk: its sectors' size, the directory's and blocks' extent,
// the width of an entry's block numbers, and the D88 sector of each of the file system's
// sectors (skew and offset applied). Shared by the reader and the writer.
#ifndef FS_CPM_GEOMETRY_H_
#define FS_CPM_GEOMETRY_H_

#include <cstdint>

#include "fs/cpm_layout.h"

constexpr int kCpmLogicalExtentBytes = 16384;

// What the layout makes of the disk: where the directory and the blocks lie.
struct CpmGeometry {
  const CpmLayout* layout = nullptr;
  int n = 0;  // the sectors' size code
  int sectorsPerBlock = 0;
  std::int64_t bootSectors = 0;    // logical sectors before the directory
  std::int64_t offsetSectors = 0;  // the volume's offset, in sectors
  std::int64_t totalBlocks = 0;    // the directory's blocks included, from block 0
  int dirBlocks = 0;
  bool wide = false;        // 16-bit block numbers, past 256 blocks
  int pointers = 0;         // block numbers in an entry: 16 or 8
  int blocksPerEntry = 0;   // those that hold data, as the logical extents say
  int extentsPerEntry = 0;  // logical extents of 16 KiB in an entry
};

// The geometry of `layout`; false for a layout no disk can have.
bool CpmGeometryOf(const CpmLayout& layout, CpmGeometry& g);

struct CpmSectorAt {
  int track = -1;
  int r = 0;
};

// The D88 sector of the file system's sector `index` (counted from the directory's first):
// its logical track and sector, the skew, then the volume's offset, as a raw image lays them.
CpmSectorAt CpmLocate(const CpmGeometry& g, std::int64_t index);

#endif  // FS_CPM_GEOMETRY_H_
