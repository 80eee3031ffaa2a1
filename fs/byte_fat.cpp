#include "fs/byte_fat.h"

#include <algorithm>
#include <cstddef>
#include <utility>

void ClusterSector(const ClusterGeometry& geometry, std::int64_t cluster, int index, int& track,
                   int& r) {
  const std::int64_t logical = cluster * geometry.sectorsPerCluster + index;
  track = static_cast<int>(logical / geometry.sectorsPerTrack);
  r = static_cast<int>(logical % geometry.sectorsPerTrack) + 1;
}

void AddSectorMissing(std::vector<FsFault>& faults, int track, int r, int file) {
  FsFault fault;
  fault.kind = FsFaultKind::kSectorMissing;
  fault.file = file;
  fault.unit = r;
  fault.copy = track;
  faults.push_back(fault);
}

void CountClusters(const std::vector<ClusterEntry>& fat, FsVolume& volume) {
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
}

std::int64_t WalkChain(const std::vector<ClusterEntry>& fat, const ClusterGeometry& geometry,
                       int first, int fileIndex, FsFile& file, std::vector<FsFault>& faults) {
  std::vector<bool> seen(fat.size(), false);
  std::int64_t sectors = 0;
  std::int64_t cluster = first;
  FsFault fault;
  fault.file = fileIndex;
  // Each step marks a cluster seen, so the walk takes at most fat.size() steps.
  for (;;) {
    if (cluster < 0 || cluster >= static_cast<std::int64_t>(fat.size())) {
      fault.kind = FsFaultKind::kChainOutOfRange;
      fault.unit = cluster;
      break;
    }
    const std::size_t at = static_cast<std::size_t>(cluster);
    if (seen[at]) {
      fault.kind = FsFaultKind::kChainLoop;
      fault.unit = cluster;
      break;
    }
    const ClusterEntry& entry = fat[at];
    if (entry.use == ClusterUse::kFree || entry.use == ClusterUse::kReserved) {
      fault.kind = FsFaultKind::kChainOnFreeUnit;
      fault.unit = cluster;
      break;
    }
    if (entry.use == ClusterUse::kInvalid) {
      // The entry names no cluster of the disk and no end.
      file.units.push_back(cluster);
      fault.kind = FsFaultKind::kChainOutOfRange;
      fault.unit = entry.value;
      break;
    }
    seen[at] = true;
    file.units.push_back(cluster);
    if (entry.use == ClusterUse::kLast) {
      return sectors + entry.value;
    }
    sectors += geometry.sectorsPerCluster;
    cluster = entry.value;
  }
  file.chainBroken = true;
  faults.push_back(fault);
  return sectors;
}

void ChainPieces(const DiskSectors& disk, const ClusterGeometry& geometry, std::int64_t bytes,
                 int fileIndex, FsFile& file, std::vector<FsFault>& faults) {
  const int sectorSize = 128 << geometry.n;
  std::int64_t left = bytes;
  for (const std::int64_t cluster : file.units) {
    for (int i = 0; i < geometry.sectorsPerCluster && left > 0; ++i) {
      FsPiece piece;
      ClusterSector(geometry, cluster, i, piece.track, piece.r);
      piece.n = geometry.n;
      piece.length = left < sectorSize ? static_cast<int>(left) : sectorSize;
      if (FindSector(disk, piece.track, piece.r, piece.n) == nullptr) {
        AddSectorMissing(faults, piece.track, piece.r, fileIndex);
        file.chainBroken = true;
        return;
      }
      file.pieces.push_back(piece);
      left -= piece.length;
    }
  }
}

void CheckClusterOwners(const std::vector<ClusterEntry>& fat, const std::vector<bool>& system,
                        FsVolume& volume) {
  std::vector<int> owner(fat.size(), -1);
  for (std::size_t f = 0; f < volume.files.size(); ++f) {
    for (const std::int64_t unit : volume.files[f].units) {
      if (unit < 0 || unit >= static_cast<std::int64_t>(fat.size())) {
        continue;
      }
      int& held = owner[static_cast<std::size_t>(unit)];
      if (held >= 0 && held != static_cast<int>(f)) {
        FsFault fault;
        fault.kind = FsFaultKind::kCrossLink;
        fault.file = held;
        fault.otherFile = static_cast<int>(f);
        fault.unit = unit;
        volume.faults.push_back(fault);
      } else {
        held = static_cast<int>(f);
      }
    }
  }
  for (std::size_t c = 0; c < fat.size(); ++c) {
    const bool inUse = fat[c].use == ClusterUse::kNext || fat[c].use == ClusterUse::kLast ||
                       fat[c].use == ClusterUse::kInvalid;
    const bool isSystem = c < system.size() && system[c];
    if (inUse && owner[c] < 0 && !isSystem) {
      FsFault fault;
      fault.kind = FsFaultKind::kLostUnit;
      fault.unit = static_cast<std::int64_t>(c);
      volume.faults.push_back(fault);
    }
  }
}

std::vector<std::pair<int, int>> TrackSectors(int track, int firstR, int count) {
  std::vector<std::pair<int, int>> places;
  places.reserve(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s) {
    places.emplace_back(track, firstR + s);
  }
  return places;
}

void ReadEntryName(const unsigned char* name, int nameBytes, int extBytes, FsFile& file,
                   FsVolume& volume) {
  file.name = JoinedName(TrimmedName(name, nameBytes), TrimmedName(name + nameBytes, extBytes));
  if (!PrintableName(name, nameBytes + extBytes) || name[0] == ' ') {
    AddMisfit(volume, FsMisfit::kDirectory);
  }
}

void EntryOutOfRange(std::int64_t found, int fileIndex, FsFile& file, FsVolume& volume) {
  FsFault fault;
  fault.kind = FsFaultKind::kEntryOutOfRange;
  fault.file = fileIndex;
  fault.found = found;
  volume.faults.push_back(fault);
  file.chainBroken = true;
  AddMisfit(volume, FsMisfit::kDirectory);
}

bool PrintableName(const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    const unsigned char b = bytes[i];
    if (!((b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF))) {
      return false;
    }
  }
  return true;
}

std::string TrimmedName(const unsigned char* bytes, int count) {
  while (count > 0 && bytes[count - 1] == ' ') {
    --count;
  }
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

void AddMisfit(FsVolume& volume, FsMisfit misfit) {
  for (const FsFault& fault : volume.faults) {
    if (fault.kind == FsFaultKind::kMisfit && fault.misfit == misfit) {
      return;
    }
  }
  FsFault fault;
  fault.kind = FsFaultKind::kMisfit;
  fault.misfit = misfit;
  volume.faults.push_back(fault);
}

std::string JoinedName(std::string name, const std::string& ext) {
  if (!ext.empty()) {
    name += '.';
    name += ext;
  }
  return name;
}

bool HasMisfit(const FsVolume& volume) {
  return std::any_of(volume.faults.begin(), volume.faults.end(),
                     [](const FsFault& fault) { return fault.kind == FsFaultKind::kMisfit; });
}
