#include "fs/fat12_layout.h"

namespace {

int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::int64_t Le32(const unsigned char* p) {
  return static_cast<std::int64_t>(p[0]) | (static_cast<std::int64_t>(p[1]) << 8) |
         (static_cast<std::int64_t>(p[2]) << 16) | (static_cast<std::int64_t>(p[3]) << 24);
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Bytes, sectors per cluster, reserved, FATs, root entries, total, media, sectors per FAT,
// sectors per track, heads; then cylinders. Where each comes from is in man/d88fs-fat12.txt.
const StandardFatLayout kStandard[] = {
    // PC-98 2HD, 77 x 2 x 8 x 1,024 (1.25 MB).
    {{1024, 1, 1, 2, 192, 1232, 0xFE, 2, 8, 2}, 77},
    // 2DD, 80 x 2 x 8 x 512 (640 KB).
    {{512, 2, 1, 2, 112, 1280, 0xFB, 2, 8, 2}, 80},
    // 2DD, 80 x 2 x 9 x 512 (720 KB).
    {{512, 2, 1, 2, 112, 1440, 0xF9, 3, 9, 2}, 80},
    // 2HD, 80 x 2 x 18 x 512 (1.44 MB).
    {{512, 1, 1, 2, 224, 2880, 0xF0, 9, 18, 2}, 80},
    // 2D, 40 x 2 x 9 x 512 (360 KB), as the X1's LSX-Dodgers formats a 2D disk.
    {{512, 2, 1, 2, 112, 720, 0xFD, 2, 9, 2}, 40},
};

}  // namespace

bool ReadBootParameters(const unsigned char* sector, int sectorBytes, FatLayout& out) {
  out = FatLayout{};
  if (sector == nullptr || sectorBytes < 0x24) {
    return false;
  }
  out.bytesPerSector = Le16(sector + 0x0B);
  out.sectorsPerCluster = sector[0x0D];
  out.reservedSectors = Le16(sector + 0x0E);
  out.fatCount = sector[0x10];
  out.rootEntries = Le16(sector + 0x11);
  out.totalSectors = Le16(sector + 0x13);
  if (out.totalSectors == 0) {
    out.totalSectors = Le32(sector + 0x20);  // DOS 3.31's field, for a count past 65,535
  }
  out.media = sector[0x15];
  out.sectorsPerFat = Le16(sector + 0x16);
  out.sectorsPerTrack = Le16(sector + 0x18);
  out.heads = Le16(sector + 0x1A);
  return true;
}

bool OpensWithJump(const unsigned char* sector, int sectorBytes) {
  return sector != nullptr && sectorBytes >= 3 && (sector[0] == 0xEB || sector[0] == 0xE9);
}

bool IsSaneLayout(const FatLayout& l) {
  const bool sectorSizeFits = l.bytesPerSector == 128 || l.bytesPerSector == 256 ||
                              l.bytesPerSector == 512 || l.bytesPerSector == 1024;
  // A D88 disk holds at most 164 tracks; no floppy's track holds 64 sectors.
  if (!sectorSizeFits || !IsPowerOfTwo(l.sectorsPerCluster) || l.sectorsPerCluster > 128 ||
      l.reservedSectors < 1 || l.reservedSectors > 64 || l.fatCount < 1 || l.fatCount > 4 ||
      l.rootEntries < 1 || l.rootEntries > 4096 || l.sectorsPerFat < 1 || l.sectorsPerFat > 64 ||
      l.sectorsPerTrack < 1 || l.sectorsPerTrack > 63 || l.heads < 1 || l.heads > 2 ||
      l.totalSectors < 1 || l.totalSectors > std::int64_t{164} * l.sectorsPerTrack) {
    return false;
  }
  if (l.media != 0xF0 && l.media < 0xF8) {
    return false;
  }
  const std::int64_t clusters = ClusterCount(l);
  return clusters >= 1 && clusters <= kFat12MaxClusters && FatEntryRoom(l) >= clusters + 2;
}

const StandardFatLayout* StandardFatLayouts(int& count) {
  count = static_cast<int>(sizeof kStandard / sizeof kStandard[0]);
  return kStandard;
}

int RootSectors(const FatLayout& l) {
  return l.bytesPerSector <= 0 ? 0 : (l.rootEntries * 32 + l.bytesPerSector - 1) / l.bytesPerSector;
}

std::int64_t FirstRootSector(const FatLayout& l) {
  return l.reservedSectors + static_cast<std::int64_t>(l.fatCount) * l.sectorsPerFat;
}

std::int64_t FirstDataSector(const FatLayout& l) { return FirstRootSector(l) + RootSectors(l); }

std::int64_t ClusterCount(const FatLayout& l) {
  const std::int64_t data = l.totalSectors - FirstDataSector(l);
  return l.sectorsPerCluster <= 0 || data <= 0 ? 0 : data / l.sectorsPerCluster;
}

std::int64_t FatEntryRoom(const FatLayout& l) {
  return static_cast<std::int64_t>(l.sectorsPerFat) * l.bytesPerSector * 2 / 3;
}
