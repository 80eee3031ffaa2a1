// X1 Hu-BASIC's disks read (the layout in fs/hu_basic_layout.h): the root directory and the
// directories inside it, each entry's chain through the one FAT, and the faults found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/bcd.h"
#include "fs/byte_fat.h"
#include "fs/hu_basic_layout.h"
#include "fs/kinds.h"

namespace {

// Directories inside directories, at most this deep: each level is a frame of the stack.
constexpr int kMaxDirectoryDepth = 16;

int Le16(const unsigned char* at) { return at[0] | (at[1] << 8); }

// Year, month (high nibble; the low one the weekday), day, hour and minute, BCD but the month.
FsDate DateOf(const unsigned char* at) {
  FsDate date;
  const int year = FromBcd(at[0]);
  const int month = at[1] >> 4;
  const int day = FromBcd(at[2]);
  const int hour = FromBcd(at[3]);
  const int minute = FromBcd(at[4]);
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
  if ((mode & hu::kModeDirectory) != 0) {
    return FsFileType::kDirectory;
  }
  if ((mode & hu::kModeBinary) != 0) {
    return FsFileType::kBinary;
  }
  if ((mode & hu::kModeBasic) != 0) {
    return FsFileType::kBasic;
  }
  return (mode & hu::kModeAscii) != 0 ? FsFileType::kAscii : FsFileType::kOther;
}

ClusterEntry DecodeEntry(int low, int high, const hu::Layout& layout) {
  ClusterEntry entry;
  if (low >= hu::kLastCode) {
    if (low < hu::kLastCode + hu::kSectorsPerCluster) {
      entry.use = ClusterUse::kLast;
      entry.value = low - hu::kLastCode + 1;
    } else {
      entry.use = ClusterUse::kInvalid;
      entry.value = low;
    }
    return entry;
  }
  const int next = low | (high << hu::kPartBits);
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
bool ReadFat(const DiskSectors& disk, const hu::Layout& layout, std::vector<ClusterEntry>& fat,
             FsVolume& volume) {
  std::vector<const unsigned char*> sectors;
  for (int s = 0; s < layout.fatSectors; ++s) {
    const unsigned char* data =
        SectorData(disk, layout.fatTrack, layout.fatFirstR + s, hu::kSectorN);
    if (data == nullptr) {
      AddSectorMissing(volume.faults, layout.fatTrack, layout.fatFirstR + s);
      return false;
    }
    sectors.push_back(data);
  }
  fat.clear();
  for (int c = 0; c < layout.clusters; ++c) {
    const std::ptrdiff_t low = hu::FatLowAt(layout, c);
    const std::ptrdiff_t high = hu::FatHighAt(layout, c);
    const auto byteAt = [&sectors](std::ptrdiff_t at) {
      return sectors[static_cast<std::size_t>(at / hu::kSectorBytes)][at % hu::kSectorBytes];
    };
    fat.push_back(DecodeEntry(byteAt(low), high < 0 ? 0 : byteAt(high), layout));
  }
  return true;
}

struct DirectoryRead {
  const DiskSectors& disk;
  const hu::Layout& layout;
  const std::vector<ClusterEntry>& fat;
  FsVolume& volume;
  std::vector<bool> directoryClusters;  // clusters already read as a directory
};

void ReadEntries(DirectoryRead& read, const std::vector<std::pair<int, int>>& sectors, int parent,
                 int depth);

// One live entry into volume.files (and a directory's entries after it).
void ReadEntry(DirectoryRead& read, const unsigned char* entry, int index, int parent, int depth) {
  FsVolume& volume = read.volume;
  const ClusterGeometry geometry = hu::GeometryOf(read.layout);
  const int fileIndex = static_cast<int>(volume.files.size());
  FsFile file;
  file.parent = parent;
  file.directoryIndex = index;
  ReadEntryName(entry + hu::kNameAt, hu::kNameBytes, hu::kExtBytes, file, volume);
  file.attributes = entry[hu::kModeAt];
  file.type = TypeOf(entry[hu::kModeAt]);
  file.loadAddress = Le16(entry + hu::kLoadAt);
  file.execAddress = Le16(entry + hu::kExecAt);
  file.date = DateOf(entry + hu::kDateAt);
  if ((entry[hu::kModeAt] & hu::kModeTypes) == 0) {
    AddMisfit(volume, FsMisfit::kDirectory);
  }
  const std::int64_t first = hu::FirstClusterOf(entry);
  if (first < 0 || first >= static_cast<std::int64_t>(read.fat.size())) {
    EntryOutOfRange(first < 0 ? entry[hu::kClusterLowAt] : first, fileIndex, file, volume);
    volume.files.push_back(std::move(file));
    return;
  }
  // A broken chain is a fault of the file system, not a sign of another kind.
  const std::int64_t chainBytes =
      WalkChain(read.fat, geometry, static_cast<int>(first), fileIndex, file, volume.faults) *
      hu::kSectorBytes;
  const int recorded = Le16(entry + hu::kSizeAt);
  if (file.type == FsFileType::kDirectory) {
    file.size = recorded;
    std::vector<std::pair<int, int>> sectors;
    bool again = false;
    for (const std::int64_t unit : file.units) {
      const std::size_t c = static_cast<std::size_t>(unit);
      again = again || read.directoryClusters[c];
      read.directoryClusters[c] = true;
      for (int i = 0; i < hu::kSectorsPerCluster; ++i) {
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
  WalkDirectory(
      read.disk, sectors, hu::kDirectoryForm, read.volume.faults,
      [&](const unsigned char* entry, int index) { ReadEntry(read, entry, index, parent, depth); });
}

bool MountLayout(const DiskSectors& disk, const hu::Layout& layout, FsVolume& volume) {
  volume.sectorSize = hu::kSectorBytes;
  volume.sectorsPerTrack = layout.sectorsPerTrack;
  volume.tracks = layout.tracks;
  volume.copies = 1;
  volume.unitBytes = hu::kSectorsPerCluster * hu::kSectorBytes;
  volume.directoryEntries = hu::kDirectorySectors * hu::kSectorBytes / hu::kEntryBytes;
  std::vector<ClusterEntry> fat;
  if (!ReadFat(disk, layout, fat, volume)) {
    AddMisfit(volume, FsMisfit::kSystemTrackMissing);
    fat.assign(static_cast<std::size_t>(layout.clusters), ClusterEntry{});
  }
  std::vector<bool> system(fat.size(), false);
  for (int c = 0; c < layout.reservedClusters; ++c) {
    const std::size_t at = static_cast<std::size_t>(c);
    system[at] = true;
    const bool chained =
        c == 0 ? fat[at].use == ClusterUse::kNext && fat[at].value == hu::kFirstReservedNext
               : fat[at].use == ClusterUse::kLast && fat[at].value == hu::kSectorsPerCluster;
    if (!chained) {
      AddMisfit(volume, FsMisfit::kReservedUnitsUnmarked);
    }
    // Read as the file system's own, never as a file's.
    fat[at].use = ClusterUse::kReserved;
  }
  CountClusters(fat, volume);
  const std::vector<std::pair<int, int>> root =
      TrackSectors(layout.directoryTrack, layout.directoryFirstR, hu::kDirectorySectors);
  for (const std::pair<int, int>& place : root) {
    if (FindSector(disk, place.first, place.second, hu::kSectorN) == nullptr) {
      AddMisfit(volume, FsMisfit::kSystemTrackMissing);
    }
  }
  DirectoryRead read{disk, layout, fat, volume, std::vector<bool>(fat.size(), false)};
  ReadEntries(read, root, -1, 0);
  CheckClusterOwners(fat, system, volume);
  return !HasMisfit(volume);
}

// The layout a forced read takes: 2HD where the directory's track has 26 sectors.
const hu::Layout& ForcedLayout(const DiskSectors& disk) {
  const hu::Layout& hd = hu::k2HD;
  return FindSector(disk, hd.directoryTrack, hd.sectorsPerTrack, hu::kSectorN) != nullptr ? hd
                                                                                          : hu::k2D;
}

}  // namespace

bool MountHu(const DiskSectors& disk, bool forced, FsVolume& volume) {
  return MountFirstLayout(disk, FsKind::kHu, hu::kLayouts, MountLayout,
                          forced ? &ForcedLayout(disk) : nullptr, volume);
}
