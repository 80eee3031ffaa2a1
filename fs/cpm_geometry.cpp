#include "fs/cpm_geometry.h"

#include <algorithm>

namespace {

constexpr int kMaxSectorsPerTrack = 255;  // R is one byte, counted from 1
constexpr int kMaxTrackIndex = 1 << 20;   // far past any disk: a track no D88 holds

}  // namespace

bool CpmGeometryOf(const CpmLayout& layout, CpmGeometry& g) {
  g = CpmGeometry{};
  g.layout = &layout;
  while (g.n < 8 && (128 << g.n) < layout.sectorSize) {
    ++g.n;
  }
  if (g.n >= 8 || (128 << g.n) != layout.sectorSize || layout.sectorsPerTrack <= 0 ||
      layout.sectorsPerTrack > kMaxSectorsPerTrack || layout.tracks <= 0 ||
      layout.blockSize < layout.sectorSize || layout.blockSize % layout.sectorSize != 0 ||
      layout.offset % layout.sectorSize != 0 || layout.maxDir <= 0) {
    return false;
  }
  g.sectorsPerBlock = layout.blockSize / layout.sectorSize;
  g.bootSectors = CpmBootSectors(layout);
  g.offsetSectors = layout.offset / layout.sectorSize;
  g.totalBlocks = CpmTotalBlocks(layout);
  g.dirBlocks = CpmDirBlocks(layout);
  g.wide = g.totalBlocks > 256;
  g.pointers = g.wide ? 8 : 16;
  const int entryBytes = g.pointers * layout.blockSize;
  if (entryBytes < kCpmLogicalExtentBytes || g.dirBlocks >= g.totalBlocks ||
      (!layout.skewTable.empty() &&
       layout.skewTable.size() != static_cast<std::size_t>(layout.sectorsPerTrack))) {
    return false;
  }
  for (const int physical : layout.skewTable) {
    if (physical < 0 || physical >= layout.sectorsPerTrack) {
      return false;
    }
  }
  g.extentsPerEntry = entryBytes / kCpmLogicalExtentBytes;
  if (layout.logicalExtents > 0) {
    g.extentsPerEntry = std::min(g.extentsPerEntry, layout.logicalExtents);
  }
  g.blocksPerEntry = g.extentsPerEntry * kCpmLogicalExtentBytes / layout.blockSize;
  return true;
}

// The D88 sector of the file system's sector `index` (counted from the directory's first):
// its logical track and sector, the skew, then the volume's offset, as a raw image lays them.
CpmSectorAt CpmLocate(const CpmGeometry& g, std::int64_t index) {
  const CpmLayout& layout = *g.layout;
  const std::int64_t logical = g.bootSectors + index;
  const std::int64_t track = logical / layout.sectorsPerTrack;
  const int sector = static_cast<int>(logical % layout.sectorsPerTrack);
  const int physical =
      layout.skewTable.empty() ? sector : layout.skewTable[static_cast<std::size_t>(sector)];
  const std::int64_t raw = g.offsetSectors + track * layout.sectorsPerTrack + physical;
  const std::int64_t d88Track = raw / layout.sectorsPerTrack;
  CpmSectorAt at;
  at.track = d88Track > kMaxTrackIndex ? -1 : static_cast<int>(d88Track);
  at.r = static_cast<int>(raw % layout.sectorsPerTrack) + 1;
  return at;
}
