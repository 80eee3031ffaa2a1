// X1 Hu-BASIC's disks: clusters of 16 sectors of 256 bytes counted over the disk from track 0
// R 1, one FAT of one entry a cluster (0x00 free, 0x80..0x8F a last cluster whose sectors
// 1..16 are used, else the next cluster), and a directory of 32-byte entries: mode, name
// (13 + 3), password, size, load and execution addresses, date, first cluster.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/byte_fat.h"
#include "fs/kinds.h"

namespace {

struct HuLayout {
  int tracks;
  int sectorsPerTrack;
  int clusters;
  int fatTrack;
  int fatFirstR;
  int fatSectors;  // 1: a byte a cluster; 2: 7 bits in each half of each sector
  int directoryTrack;
  int directoryFirstR;   // 16 sectors on
  int reservedClusters;  // the first clusters, the file system's own
};

constexpr HuLayout kLayouts[] = {
    // 2D: 40 cylinders, two heads, 16 sectors; FAT in track 0 R 15, directory in track 1.
    {80, 16, 80, 0, 15, 1, 1, 1, 2},
    // 2HD: 77 cylinders, two heads, 26 sectors; FAT in track 1 R 3-4, directory R 7-22.
    {154, 26, 250, 1, 3, 2, 1, 7, 3},
};

constexpr int kSectorN = 1;
constexpr int kSectorBytes = 256;
constexpr int kSectorsPerCluster = 16;
constexpr int kDirectorySectors = 16;
constexpr int kEntryBytes = 32;
constexpr int kNameAt = 1;
constexpr int kNameBytes = 13;
constexpr int kExtBytes = 3;
constexpr int kSizeAt = 0x12;
constexpr int kLoadAt = 0x14;
constexpr int kExecAt = 0x16;
constexpr int kDateAt = 0x18;
constexpr int kClusterHighAt = 0x1D;
constexpr int kClusterLowAt = 0x1E;
constexpr int kClusterMiddleAt = 0x1F;
constexpr unsigned char kDeleted = 0x00;
constexpr unsigned char kEndOfDirectory = 0xFF;
constexpr int kModeBinary = 0x01;
constexpr int kModeBasic = 0x02;
constexpr int kModeAscii = 0x04;
constexpr int kModeOther = 0x08;
constexpr int kModeDirectory = 0x80;
constexpr int kModeTypes = kModeBinary | kModeBasic | kModeAscii | kModeOther | kModeDirectory;
constexpr int kLastCode = 0x80;  // + the last sector used, 0..15
// Directories inside directories, at most this deep: each level is a frame of the stack.
constexpr int kMaxDirectoryDepth = 16;

constexpr ClusterGeometry GeometryOf(const HuLayout& layout) {
  return ClusterGeometry{kSectorsPerCluster, layout.sectorsPerTrack, kSectorN};
}

int Le16(const unsigned char* at) { return at[0] | (at[1] << 8); }

int Bcd(unsigned char b) {
  const int high = b >> 4;
  const int low = b & 0x0F;
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// Year, month (high nibble; the low one the weekday), day, hour and minute, BCD but the month.
FsDate DateOf(const unsigned char* at) {
  FsDate date;
  const int year = Bcd(at[0]);
  const int month = at[1] >> 4;
  const int day = Bcd(at[2]);
  const int hour = Bcd(at[3]);
  const int minute = Bcd(at[4]);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59) {
    return date;
  }
  // Two digits of the year: the machine's years began in 1982.
  date.year = year < 80 ? 2000 + year : 1900 + year;
  date.month = month;
  date.day = day;
  date.hour = hour;
  date.minute = minute;
  date.second = 0;
  return date;
}

FsFileType TypeOf(int mode) {
  if ((mode & kModeDirectory) != 0) {
    return FsFileType::kDirectory;
  }
  if ((mode & kModeBinary) != 0) {
    return FsFileType::kBinary;
  }
  if ((mode & kModeBasic) != 0) {
    return FsFileType::kBasic;
  }
  return (mode & kModeAscii) != 0 ? FsFileType::kAscii : FsFileType::kOther;
}

ClusterEntry DecodeEntry(int low, int high, const HuLayout& layout) {
  ClusterEntry entry;
  if (low >= kLastCode) {
    if (low < kLastCode + kSectorsPerCluster) {
      entry.use = ClusterUse::kLast;
      entry.value = low - kLastCode + 1;
    } else {
      entry.use = ClusterUse::kInvalid;
      entry.value = low;
    }
    return entry;
  }
  const int next = low | (high << 7);
  if (next == 0) {
    entry.use = ClusterUse::kFree;
  } else if (next < layout.clusters) {
    entry.use = ClusterUse::kNext;
    entry.value = next;
  } else {
    entry.use = ClusterUse::kInvalid;
    entry.value = next;
  }
  return entry;
}

// The FAT, and whether the reserved clusters are marked as Hu-BASIC marks them: the first a
// chain to the second, the rest of them last clusters of 16 sectors. False when a sector of
// it is missing (then recorded).
bool ReadFat(const DiskSectors& disk, const HuLayout& layout, std::vector<ClusterEntry>& fat,
             FsVolume& volume) {
  std::vector<const unsigned char*> sectors;
  for (int s = 0; s < layout.fatSectors; ++s) {
    const unsigned char* data = SectorData(disk, layout.fatTrack, layout.fatFirstR + s, kSectorN);
    if (data == nullptr) {
      FsFault fault;
      fault.kind = FsFaultKind::kSectorMissing;
      fault.unit = layout.fatFirstR + s;
      fault.copy = layout.fatTrack;
      volume.faults.push_back(fault);
      return false;
    }
    sectors.push_back(data);
  }
  fat.clear();
  for (int c = 0; c < layout.clusters; ++c) {
    if (layout.fatSectors == 1) {
      fat.push_back(DecodeEntry(sectors[0][c], 0, layout));
    } else {
      const unsigned char* half = sectors[static_cast<std::size_t>(c / 128)];
      fat.push_back(DecodeEntry(half[c % 128], half[128 + c % 128], layout));
    }
  }
  return true;
}

struct DirectoryRead {
  const DiskSectors& disk;
  const HuLayout& layout;
  const std::vector<ClusterEntry>& fat;
  FsVolume& volume;
  std::vector<bool> directoryClusters;  // clusters already read as a directory
};

void ReadEntries(DirectoryRead& read, const std::vector<std::pair<int, int>>& sectors, int parent,
                 int depth);

// One live entry into volume.files (and a directory's entries after it).
void ReadEntry(DirectoryRead& read, const unsigned char* entry, int index, int parent, int depth) {
  FsVolume& volume = read.volume;
  const ClusterGeometry geometry = GeometryOf(read.layout);
  const int fileIndex = static_cast<int>(volume.files.size());
  FsFile file;
  file.parent = parent;
  file.directoryIndex = index;
  file.name = JoinedName(TrimmedName(entry + kNameAt, kNameBytes),
                         TrimmedName(entry + kNameAt + kNameBytes, kExtBytes));
  file.attributes = entry[0];
  file.type = TypeOf(entry[0]);
  file.loadAddress = Le16(entry + kLoadAt);
  file.execAddress = Le16(entry + kExecAt);
  file.date = DateOf(entry + kDateAt);
  if (!PrintableName(entry + kNameAt, kNameBytes + kExtBytes) || entry[kNameAt] == ' ' ||
      (entry[0] & kModeTypes) == 0) {
    AddMisfit(volume, FsMisfit::kDirectory);
  }
  const int low = entry[kClusterLowAt];
  const std::int64_t first = low >= 0x80 ? -1
                                         : (std::int64_t{entry[kClusterHighAt]} << 14) |
                                               (std::int64_t{entry[kClusterMiddleAt]} << 7) | low;
  if (first < 0 || first >= static_cast<std::int64_t>(read.fat.size())) {
    FsFault fault;
    fault.kind = FsFaultKind::kEntryOutOfRange;
    fault.file = fileIndex;
    fault.found = first < 0 ? low : first;
    volume.faults.push_back(fault);
    file.chainBroken = true;
    AddMisfit(volume, FsMisfit::kDirectory);
    volume.files.push_back(std::move(file));
    return;
  }
  const std::int64_t chainBytes =
      WalkChain(read.fat, geometry, static_cast<int>(first), fileIndex, file, volume.faults) *
      kSectorBytes;
  if (file.chainBroken) {
    AddMisfit(volume, FsMisfit::kDirectory);
  }
  const int recorded = Le16(entry + kSizeAt);
  if (file.type == FsFileType::kDirectory) {
    file.size = recorded;
    std::vector<std::pair<int, int>> sectors;
    bool again = false;
    for (const std::int64_t unit : file.units) {
      const std::size_t c = static_cast<std::size_t>(unit);
      again = again || read.directoryClusters[c];
      read.directoryClusters[c] = true;
      for (int i = 0; i < kSectorsPerCluster; ++i) {
        int track = 0;
        int r = 0;
        ClusterSector(geometry, unit, i, track, r);
        sectors.emplace_back(track, r);
      }
    }
    volume.files.push_back(std::move(file));
    if (again || depth >= kMaxDirectoryDepth) {
      // A directory inside itself: its clusters already read.
      FsFault fault;
      fault.kind = FsFaultKind::kChainLoop;
      fault.file = fileIndex;
      fault.unit = first;
      volume.faults.push_back(fault);
      return;
    }
    ReadEntries(read, sectors, fileIndex, depth + 1);
    return;
  }
  // An ASCII file saved with size 0 runs to its chain's end, as the last cluster's code says.
  file.size = (file.type == FsFileType::kAscii && recorded == 0) ? chainBytes : recorded;
  if (!file.chainBroken && chainBytes < file.size) {
    FsFault fault;
    fault.kind = FsFaultKind::kChainEndsEarly;
    fault.file = fileIndex;
    fault.expected = file.size;
    fault.found = chainBytes;
    volume.faults.push_back(fault);
    file.chainBroken = true;
  }
  ChainPieces(read.disk, geometry, file.size, fileIndex, file, volume.faults);
  volume.files.push_back(std::move(file));
}

void ReadEntries(DirectoryRead& read, const std::vector<std::pair<int, int>>& sectors, int parent,
                 int depth) {
  int index = 0;
  for (const std::pair<int, int>& place : sectors) {
    const unsigned char* data = SectorData(read.disk, place.first, place.second, kSectorN);
    if (data == nullptr) {
      FsFault fault;
      fault.kind = FsFaultKind::kSectorMissing;
      fault.unit = place.second;
      fault.copy = place.first;
      read.volume.faults.push_back(fault);
      index += kSectorBytes / kEntryBytes;
      continue;
    }
    for (int at = 0; at < kSectorBytes; at += kEntryBytes, ++index) {
      const unsigned char* entry = data + at;
      if (entry[0] == kEndOfDirectory) {
        return;
      }
      if (entry[0] != kDeleted) {
        ReadEntry(read, entry, index, parent, depth);
      }
    }
  }
}

bool MountLayout(const DiskSectors& disk, const HuLayout& layout, FsVolume& volume) {
  volume.sectorSize = kSectorBytes;
  volume.sectorsPerTrack = layout.sectorsPerTrack;
  volume.tracks = layout.tracks;
  volume.copies = 1;
  volume.unitBytes = kSectorsPerCluster * kSectorBytes;
  volume.directoryEntries = kDirectorySectors * kSectorBytes / kEntryBytes;
  std::vector<ClusterEntry> fat;
  if (!ReadFat(disk, layout, fat, volume)) {
    AddMisfit(volume, FsMisfit::kSystemTrackMissing);
    fat.assign(static_cast<std::size_t>(layout.clusters), ClusterEntry{});
  }
  std::vector<bool> system(fat.size(), false);
  for (int c = 0; c < layout.reservedClusters; ++c) {
    const std::size_t at = static_cast<std::size_t>(c);
    system[at] = true;
    const bool chained = c == 0 ? fat[at].use == ClusterUse::kNext && fat[at].value == 1
                                : fat[at].use == ClusterUse::kLast && fat[at].value == 16;
    if (!chained) {
      AddMisfit(volume, FsMisfit::kReservedUnitsUnmarked);
    }
    // Read as the file system's own, never as a file's.
    fat[at].use = ClusterUse::kReserved;
  }
  for (const ClusterEntry& entry : fat) {
    if (entry.use == ClusterUse::kInvalid) {
      AddMisfit(volume, FsMisfit::kFatEntryInvalid);
    }
    volume.freeUnits += entry.use == ClusterUse::kFree ? 1 : 0;
    volume.totalUnits += entry.use == ClusterUse::kReserved ? 0 : 1;
  }
  volume.freeBytes = volume.freeUnits * volume.unitBytes;
  std::vector<std::pair<int, int>> root;
  root.reserve(kDirectorySectors);
  for (int s = 0; s < kDirectorySectors; ++s) {
    root.emplace_back(layout.directoryTrack, layout.directoryFirstR + s);
  }
  for (const std::pair<int, int>& place : root) {
    if (FindSector(disk, place.first, place.second, kSectorN) == nullptr) {
      AddMisfit(volume, FsMisfit::kSystemTrackMissing);
    }
  }
  DirectoryRead read{disk, layout, fat, volume, std::vector<bool>(fat.size(), false)};
  ReadEntries(read, root, -1, 0);
  CheckClusterOwners(fat, system, volume);
  return !HasMisfit(volume);
}

// The layout a forced read takes: 2HD where the directory's track has 26 sectors.
const HuLayout& ForcedLayout(const DiskSectors& disk) {
  const HuLayout& hd = kLayouts[1];
  return FindSector(disk, hd.directoryTrack, 26, kSectorN) != nullptr ? hd : kLayouts[0];
}

}  // namespace

bool MountHu(const DiskSectors& disk, bool forced, FsVolume& volume) {
  for (const HuLayout& layout : kLayouts) {
    FsVolume tried;
    tried.kind = FsKind::kHu;
    tried.basis = FsBasis::kSystemTrack;
    if (MountLayout(disk, layout, tried)) {
      volume = std::move(tried);
      return true;
    }
  }
  if (forced) {
    volume = FsVolume{};
    volume.kind = FsKind::kHu;
    volume.basis = FsBasis::kForced;
    MountLayout(disk, ForcedLayout(disk), volume);
  }
  return false;
}
