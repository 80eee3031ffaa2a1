// N88-BASIC's disks read (the layout in fs/n88_layout.h): the directory's entries on the
// system track, their chains through the FAT copy the disk agrees on, and the faults found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/byte_fat.h"
#include "fs/kinds.h"
#include "fs/n88_layout.h"

namespace {

ClusterEntry DecodeEntry(unsigned char code, const n88::Layout& layout) {
  ClusterEntry entry;
  if (code < n88::ClusterCount(layout)) {
    entry.use = ClusterUse::kNext;
    entry.value = code;
  } else if (code > n88::kLastCode && code <= n88::kLastCode + layout.sectorsPerCluster) {
    entry.use = ClusterUse::kLast;
    entry.value = code - n88::kLastCode;
  } else if (code == n88::kFreeCode) {
    entry.use = ClusterUse::kFree;
  } else if (code == n88::kReservedCode || code == n88::kBadCode) {
    entry.use = ClusterUse::kReserved;
  } else {
    entry.use = ClusterUse::kInvalid;
    entry.value = code;
  }
  return entry;
}

FsFileType TypeOf(int attributes) {
  if ((attributes & n88::kAttributeBinary) != 0) {
    return FsFileType::kBinary;
  }
  return (attributes & n88::kAttributeTokenized) != 0 ? FsFileType::kBasic : FsFileType::kAscii;
}

// The system track holds all its sectors, each of 256 bytes.
bool SystemTrackWhole(const DiskSectors& disk, const n88::Layout& layout) {
  for (int r = 1; r <= layout.sectorsPerTrack; ++r) {
    if (FindSector(disk, layout.systemTrack, r, n88::kSectorN) == nullptr) {
      return false;
    }
  }
  return true;
}

// Whether a FAT copy holds a table N88-BASIC writes: the system track's clusters marked
// reserved and every entry a cluster of the disk, a last-cluster code, free or reserved.
bool FatCopyValid(const unsigned char* copy, const n88::Layout& layout) {
  for (int k = 0; k < n88::ClustersPerTrack(layout); ++k) {
    if (copy[n88::FirstSystemCluster(layout) + k] != n88::kReservedCode) {
      return false;
    }
  }
  for (int c = 0; c < n88::ClusterCount(layout); ++c) {
    if (DecodeEntry(copy[c], layout).use == ClusterUse::kInvalid) {
      return false;
    }
  }
  return true;
}

// The copy to read: the first valid copy that another valid copy equals, else the first valid
// copy, else (forced: misfits follow) the first copy the disk holds; -1 when none is there.
int CopyToRead(const unsigned char* const (&copies)[n88::kFatCopies], const n88::Layout& layout) {
  bool valid[n88::kFatCopies] = {};
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    valid[copy] = copies[copy] != nullptr && FatCopyValid(copies[copy], layout);
  }
  const int clusters = n88::ClusterCount(layout);
  for (int a = 0; a < n88::kFatCopies; ++a) {
    for (int b = a + 1; b < n88::kFatCopies; ++b) {
      if (valid[a] && valid[b] && std::equal(copies[a], copies[a] + clusters, copies[b])) {
        return a;
      }
    }
  }
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    if (valid[copy]) {
      return copy;
    }
  }
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    if (copies[copy] != nullptr) {
      return copy;
    }
  }
  return -1;
}

// The FAT from the copy CopyToRead names; each other copy that differs from it is a fault.
// False when no copy is there.
bool ReadFat(const DiskSectors& disk, const n88::Layout& layout, std::vector<ClusterEntry>& fat,
             FsVolume& volume) {
  const int clusters = n88::ClusterCount(layout);
  const unsigned char* copies[n88::kFatCopies] = {};
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    copies[copy] = SectorData(disk, layout.systemTrack, n88::kFatFirstR + copy, n88::kSectorN);
    if (copies[copy] == nullptr) {
      AddSectorMissing(volume.faults, layout.systemTrack, n88::kFatFirstR + copy);
    }
  }
  const int read = CopyToRead(copies, layout);
  if (read < 0) {
    return false;
  }
  const unsigned char* const chosen = copies[read];
  const unsigned char* const end = chosen + clusters;
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    if (copy == read || copies[copy] == nullptr) {
      continue;
    }
    const std::pair<const unsigned char*, const unsigned char*> differ =
        std::mismatch(chosen, end, copies[copy]);
    if (differ.first != end) {
      FsFault fault;
      fault.kind = FsFaultKind::kFatCopiesDisagree;
      fault.copy = copy;
      fault.expected = read;
      fault.found = differ.first - chosen;
      volume.faults.push_back(fault);
    }
  }
  fat.clear();
  for (int c = 0; c < clusters; ++c) {
    fat.push_back(DecodeEntry(chosen[c], layout));
  }
  return true;
}

// One live entry into volume.files, its chain followed.
void ReadEntry(const DiskSectors& disk, const n88::Layout& layout,
               const std::vector<ClusterEntry>& fat, const unsigned char* entry, int index,
               FsVolume& volume) {
  const ClusterGeometry geometry = n88::GeometryOf(layout);
  const int fileIndex = static_cast<int>(volume.files.size());
  FsFile file;
  file.directoryIndex = index;
  ReadEntryName(entry + n88::kNameAt, n88::kNameBytes, n88::kExtBytes, file, volume);
  file.attributes = entry[n88::kAttributeAt];
  file.type = TypeOf(file.attributes);
  const int first = entry[n88::kClusterAt];
  if (first >= static_cast<int>(fat.size())) {
    EntryOutOfRange(first, fileIndex, file, volume);
  } else {
    // A broken chain is a fault of the file system, not a sign of another kind.
    const std::int64_t sectors = WalkChain(fat, geometry, first, fileIndex, file, volume.faults);
    file.size = sectors * n88::kSectorBytes;
    ChainPieces(disk, geometry, file.size, fileIndex, file, volume.faults);
  }
  volume.files.push_back(std::move(file));
}

void ReadDirectory(const DiskSectors& disk, const n88::Layout& layout,
                   const std::vector<ClusterEntry>& fat, FsVolume& volume) {
  WalkDirectory(disk,
                TrackSectors(layout.systemTrack, n88::kDirectoryFirstR, n88::kDirectorySectors),
                n88::kDirectoryForm, volume.faults, [&](const unsigned char* entry, int index) {
                  ReadEntry(disk, layout, fat, entry, index, volume);
                });
}

// Reads the disk as `layout`; true when every check of the kind agrees.
bool MountLayout(const DiskSectors& disk, const n88::Layout& layout, FsVolume& volume) {
  volume.sectorSize = n88::kSectorBytes;
  volume.sectorsPerTrack = layout.sectorsPerTrack;
  volume.tracks = layout.tracks;
  volume.copies = n88::kFatCopies;
  volume.unitBytes = layout.sectorsPerCluster * n88::kSectorBytes;
  volume.directoryEntries = n88::kEntries;
  if (!SystemTrackWhole(disk, layout)) {
    AddMisfit(volume, FsMisfit::kSystemTrackMissing);
  }
  std::vector<ClusterEntry> fat;
  if (!ReadFat(disk, layout, fat, volume)) {
    // No FAT to follow: every cluster reads as free, and so every chain as broken.
    fat.assign(static_cast<std::size_t>(n88::ClusterCount(layout)), ClusterEntry{});
  }
  // The system track's own clusters.
  std::vector<bool> system(fat.size(), false);
  for (int k = 0; k < n88::ClustersPerTrack(layout); ++k) {
    const std::size_t c =
        static_cast<std::size_t>(n88::FirstSystemCluster(layout)) + static_cast<std::size_t>(k);
    system[c] = true;
    if (fat[c].use != ClusterUse::kReserved) {
      AddMisfit(volume, FsMisfit::kReservedUnitsUnmarked);
    }
  }
  CountClusters(fat, volume);
  ReadDirectory(disk, layout, fat, volume);
  CheckClusterOwners(fat, system, volume);
  return !HasMisfit(volume);
}

}  // namespace

bool MountN88(const DiskSectors& disk, bool forced, FsVolume& volume) {
  // Forced, the first layout.
  return MountFirstLayout(disk, FsKind::kN88, n88::kLayouts, MountLayout,
                          forced ? &n88::kLayouts[0] : nullptr, volume);
}
