// N88-BASIC's disks: one system track holds the directory (sectors 1-12, 16-byte entries), the
// ID sector (13) and three copies of the FAT (14-16), one byte a cluster: the next cluster,
// 0xC1..0xC8 a last cluster with that many sectors used, 0xFE reserved, 0xFF free.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/byte_fat.h"
#include "fs/kinds.h"

namespace {

struct N88Layout {
  int tracks;             // track indexes 0..tracks-1 hold the clusters
  int sectorsPerTrack;    // of 256 bytes
  int sectorsPerCluster;  // a cluster is this many sectors of one track
  int systemTrack;        // the track index of the directory, ID sector and FAT
};

// PC-8801 2D: 40 cylinders, two heads, 16 sectors of 256 bytes; the system track is cylinder
// 18 head 1, and cluster c lies on track index c / 2, sectors 1-8 (c even) or 9-16 (c odd),
// so that the system track is clusters 74 and 75.
constexpr N88Layout kLayouts[] = {
    {80, 16, 8, 37},
};

constexpr int kSectorN = 1;
constexpr int kSectorBytes = 256;
constexpr int kDirectoryFirstR = 1;
constexpr int kDirectoryLastR = 12;
constexpr int kFatFirstR = 14;
constexpr int kFatCopies = 3;
constexpr int kEntryBytes = 16;
constexpr int kNameBytes = 6;
constexpr int kExtBytes = 3;
constexpr int kAttributeAt = 9;
constexpr int kClusterAt = 10;
constexpr unsigned char kDeleted = 0x00;
constexpr unsigned char kEndOfDirectory = 0xFF;
constexpr unsigned char kFreeCode = 0xFF;
constexpr unsigned char kReservedCode = 0xFE;
constexpr unsigned char kBadCode = 0xFD;
constexpr unsigned char kLastCode = 0xC0;  // + the sectors used, 1..sectors a cluster
constexpr int kAttributeBinary = 0x01;
constexpr int kAttributeTokenized = 0x80;

int ClusterCount(const N88Layout& layout) {
  return layout.tracks * layout.sectorsPerTrack / layout.sectorsPerCluster;
}

ClusterEntry DecodeEntry(unsigned char code, const N88Layout& layout) {
  ClusterEntry entry;
  if (code < ClusterCount(layout)) {
    entry.use = ClusterUse::kNext;
    entry.value = code;
  } else if (code > kLastCode && code <= kLastCode + layout.sectorsPerCluster) {
    entry.use = ClusterUse::kLast;
    entry.value = code - kLastCode;
  } else if (code == kFreeCode) {
    entry.use = ClusterUse::kFree;
  } else if (code == kReservedCode || code == kBadCode) {
    entry.use = ClusterUse::kReserved;
  } else {
    entry.use = ClusterUse::kInvalid;
    entry.value = code;
  }
  return entry;
}

FsFileType TypeOf(int attributes) {
  if ((attributes & kAttributeBinary) != 0) {
    return FsFileType::kBinary;
  }
  return (attributes & kAttributeTokenized) != 0 ? FsFileType::kBasic : FsFileType::kAscii;
}

// The system track holds all its sectors, each of 256 bytes.
bool SystemTrackWhole(const DiskSectors& disk, const N88Layout& layout) {
  for (int r = 1; r <= layout.sectorsPerTrack; ++r) {
    if (FindSector(disk, layout.systemTrack, r, kSectorN) == nullptr) {
      return false;
    }
  }
  return true;
}

// The FAT from its first copy that the disk holds; the other copies compared with it.
// False when no copy is there.
bool ReadFat(const DiskSectors& disk, const N88Layout& layout, std::vector<ClusterEntry>& fat,
             FsVolume& volume) {
  const int clusters = ClusterCount(layout);
  const unsigned char* first = nullptr;
  for (int copy = 0; copy < kFatCopies; ++copy) {
    const unsigned char* data = SectorData(disk, layout.systemTrack, kFatFirstR + copy, kSectorN);
    if (data == nullptr) {
      FsFault fault;
      fault.kind = FsFaultKind::kSectorMissing;
      fault.unit = kFatFirstR + copy;
      fault.copy = layout.systemTrack;
      volume.faults.push_back(fault);
      continue;
    }
    if (first == nullptr) {
      first = data;
      continue;
    }
    const unsigned char* const end = first + clusters;
    const std::pair<const unsigned char*, const unsigned char*> differ =
        std::mismatch(first, end, data);
    if (differ.first != end) {
      FsFault fault;
      fault.kind = FsFaultKind::kFatCopiesDisagree;
      fault.copy = copy;
      fault.found = differ.first - first;
      volume.faults.push_back(fault);
      AddMisfit(volume, FsMisfit::kFatCopiesDisagree);
    }
  }
  if (first == nullptr) {
    return false;
  }
  fat.clear();
  for (int c = 0; c < clusters; ++c) {
    fat.push_back(DecodeEntry(first[c], layout));
  }
  return true;
}

// One live entry into volume.files, its chain followed.
void ReadEntry(const DiskSectors& disk, const N88Layout& layout,
               const std::vector<ClusterEntry>& fat, const unsigned char* entry, int index,
               FsVolume& volume) {
  const ClusterGeometry geometry{layout.sectorsPerCluster, layout.sectorsPerTrack, kSectorN};
  const int fileIndex = static_cast<int>(volume.files.size());
  FsFile file;
  file.directoryIndex = index;
  file.name =
      JoinedName(TrimmedName(entry, kNameBytes), TrimmedName(entry + kNameBytes, kExtBytes));
  file.attributes = entry[kAttributeAt];
  file.type = TypeOf(file.attributes);
  if (!PrintableName(entry, kNameBytes + kExtBytes) || entry[0] == ' ') {
    AddMisfit(volume, FsMisfit::kDirectory);
  }
  const int first = entry[kClusterAt];
  if (first >= static_cast<int>(fat.size())) {
    FsFault fault;
    fault.kind = FsFaultKind::kEntryOutOfRange;
    fault.file = fileIndex;
    fault.found = first;
    volume.faults.push_back(fault);
    file.chainBroken = true;
    AddMisfit(volume, FsMisfit::kDirectory);
  } else {
    const std::int64_t sectors = WalkChain(fat, geometry, first, fileIndex, file, volume.faults);
    if (file.chainBroken) {
      AddMisfit(volume, FsMisfit::kDirectory);
    }
    file.size = sectors * kSectorBytes;
    ChainPieces(disk, geometry, file.size, fileIndex, file, volume.faults);
  }
  volume.files.push_back(std::move(file));
}

void ReadDirectory(const DiskSectors& disk, const N88Layout& layout,
                   const std::vector<ClusterEntry>& fat, FsVolume& volume) {
  int index = 0;
  for (int r = kDirectoryFirstR; r <= kDirectoryLastR; ++r) {
    const unsigned char* data = SectorData(disk, layout.systemTrack, r, kSectorN);
    if (data == nullptr) {
      FsFault fault;
      fault.kind = FsFaultKind::kSectorMissing;
      fault.unit = r;
      fault.copy = layout.systemTrack;
      volume.faults.push_back(fault);
      index += kSectorBytes / kEntryBytes;
      continue;
    }
    for (int at = 0; at < kSectorBytes; at += kEntryBytes, ++index) {
      if (data[at] == kEndOfDirectory) {
        return;
      }
      if (data[at] != kDeleted) {
        ReadEntry(disk, layout, fat, data + at, index, volume);
      }
    }
  }
}

// Reads the disk as `layout`; true when every check of the kind agrees.
bool MountLayout(const DiskSectors& disk, const N88Layout& layout, FsVolume& volume) {
  volume.sectorSize = kSectorBytes;
  volume.sectorsPerTrack = layout.sectorsPerTrack;
  volume.tracks = layout.tracks;
  volume.copies = kFatCopies;
  volume.unitBytes = layout.sectorsPerCluster * kSectorBytes;
  volume.directoryEntries = (kDirectoryLastR - kDirectoryFirstR + 1) * kSectorBytes / kEntryBytes;
  if (!SystemTrackWhole(disk, layout)) {
    AddMisfit(volume, FsMisfit::kSystemTrackMissing);
  }
  std::vector<ClusterEntry> fat;
  if (!ReadFat(disk, layout, fat, volume)) {
    // No FAT to follow: every cluster reads as free, and so every chain as broken.
    fat.assign(static_cast<std::size_t>(ClusterCount(layout)), ClusterEntry{});
  }
  // The system track's own clusters.
  std::vector<bool> system(fat.size(), false);
  const int perTrack = layout.sectorsPerTrack / layout.sectorsPerCluster;
  for (int k = 0; k < perTrack; ++k) {
    const std::size_t c =
        static_cast<std::size_t>(layout.systemTrack) * static_cast<std::size_t>(perTrack) +
        static_cast<std::size_t>(k);
    system[c] = true;
    if (fat[c].use != ClusterUse::kReserved) {
      AddMisfit(volume, FsMisfit::kReservedUnitsUnmarked);
    }
  }
  for (const ClusterEntry& entry : fat) {
    if (entry.use == ClusterUse::kInvalid) {
      AddMisfit(volume, FsMisfit::kFatEntryInvalid);
    }
    if (entry.use == ClusterUse::kFree) {
      ++volume.freeUnits;
    }
    if (entry.use != ClusterUse::kReserved) {
      ++volume.totalUnits;
    }
  }
  volume.freeBytes = volume.freeUnits * volume.unitBytes;
  ReadDirectory(disk, layout, fat, volume);
  CheckClusterOwners(fat, system, volume);
  return !HasMisfit(volume);
}

}  // namespace

bool MountN88(const DiskSectors& disk, bool forced, FsVolume& volume) {
  for (const N88Layout& layout : kLayouts) {
    FsVolume tried;
    tried.kind = FsKind::kN88;
    tried.basis = FsBasis::kSystemTrack;
    if (MountLayout(disk, layout, tried)) {
      volume = std::move(tried);
      return true;
    }
  }
  if (forced) {
    // The first layout, with what does not fit it recorded.
    volume = FsVolume{};
    volume.kind = FsKind::kN88;
    volume.basis = FsBasis::kForced;
    MountLayout(disk, kLayouts[0], volume);
  }
  return false;
}
