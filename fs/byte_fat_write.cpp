#include "fs/byte_fat_write.h"

#include <algorithm>
#include <cstddef>

FsWriteRefusal SplitName(const std::string& name, int nameBytes, int extBytes,
                         std::vector<unsigned char>& fields, int& at) {
  const std::size_t dot = name.rfind('.');
  const std::size_t baseLength = dot == std::string::npos ? name.size() : dot;
  const std::size_t extStart = dot == std::string::npos ? name.size() : dot + 1;
  const std::size_t extLength = name.size() - extStart;
  if (baseLength > static_cast<std::size_t>(nameBytes) ||
      extLength > static_cast<std::size_t>(extBytes)) {
    return FsWriteRefusal::kNameTooLong;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dot) {
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(name[i]);
    // A space ending either part would be read as padding.
    const bool endsPart = i + 1 == baseLength || i + 1 == name.size();
    if (!PrintableName(&b, 1) || (b == ' ' && (i == 0 || endsPart))) {
      at = static_cast<int>(i);
      return FsWriteRefusal::kNameCharacters;
    }
  }
  if (baseLength == 0 || (dot != std::string::npos && extLength == 0)) {
    at = static_cast<int>(baseLength);
    return FsWriteRefusal::kNameCharacters;
  }
  fields.assign(static_cast<std::size_t>(nameBytes) + static_cast<std::size_t>(extBytes), ' ');
  std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(baseLength), fields.begin());
  std::copy(name.begin() + static_cast<std::ptrdiff_t>(extStart), name.end(),
            fields.begin() + nameBytes);
  return FsWriteRefusal::kNone;
}

unsigned char* WritableSector(unsigned char* image, const DiskSectors& disk, int track, int r,
                              int n) {
  const SectorPlace* place = FindSector(disk, track, r, n);
  return place == nullptr ? nullptr : image + place->dataStart;
}

void Touch(FsWriteResult& result, int track, int r, int n) {
  for (const FsPiece& piece : result.touched) {
    if (piece.track == track && piece.r == r && piece.n == n) {
      return;
    }
  }
  result.touched.push_back(FsPiece{track, r, n, 128 << n});
}

bool FileOnShared(const FsVolume& volume, const ClusterGeometry& geometry,
                  const std::set<std::pair<int, int>>& shared) {
  if (shared.empty()) {
    return false;
  }
  for (const FsFile& file : volume.files) {
    for (const std::int64_t unit : file.units) {
      for (int i = 0; i < geometry.sectorsPerCluster; ++i) {
        int track = 0;
        int r = 0;
        ClusterSector(geometry, unit, i, track, r);
        if (shared.count({track, r}) != 0) {
          return true;
        }
      }
    }
  }
  return false;
}

bool ClusterWritable(const DiskSectors& disk, const ClusterGeometry& geometry, std::int64_t cluster,
                     const std::set<std::pair<int, int>>& shared) {
  for (int i = 0; i < geometry.sectorsPerCluster; ++i) {
    int track = 0;
    int r = 0;
    ClusterSector(geometry, cluster, i, track, r);
    if (FindSector(disk, track, r, geometry.n) == nullptr || shared.count({track, r}) != 0) {
      return false;
    }
  }
  return true;
}

std::int64_t SectorsFor(std::size_t bytes, int sectorBytes) {
  const std::int64_t sectors = (static_cast<std::int64_t>(bytes) + sectorBytes - 1) / sectorBytes;
  return sectors == 0 ? 1 : sectors;
}

void WriteClusters(unsigned char* image, const DiskSectors& disk, const ClusterGeometry& geometry,
                   const std::vector<int>& clusters, const std::vector<unsigned char>& data,
                   FsWriteResult& result) {
  const std::size_t sectorBytes = std::size_t{128} << geometry.n;
  std::size_t at = 0;
  for (std::size_t c = 0; c < clusters.size(); ++c) {
    for (int i = 0; i < geometry.sectorsPerCluster; ++i) {
      // The first sector is written even for an empty file: its cluster's one sector used.
      if (at >= data.size() && !(at == 0 && c == 0 && i == 0)) {
        return;
      }
      int track = 0;
      int r = 0;
      ClusterSector(geometry, clusters[c], i, track, r);
      unsigned char* sector = WritableSector(image, disk, track, r, geometry.n);
      if (sector == nullptr) {
        return;
      }
      const std::size_t take = std::min(sectorBytes, data.size() - at);
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(at),
                data.begin() + static_cast<std::ptrdiff_t>(at + take), sector);
      std::fill(sector + take, sector + sectorBytes, 0x00);
      Touch(result, track, r, geometry.n);
      at += sectorBytes;
    }
  }
}

bool TakeClusters(const DiskSectors& disk, const ClusterGeometry& geometry,
                  const std::set<std::pair<int, int>>& shared, const std::vector<int>& free,
                  std::int64_t sectors, std::vector<int>& clusters, FsWriteResult& result) {
  const std::int64_t needed =
      (sectors + geometry.sectorsPerCluster - 1) / geometry.sectorsPerCluster;
  std::int64_t available = 0;
  for (const int c : free) {
    if (ClusterWritable(disk, geometry, c, shared)) {
      ++available;
      if (static_cast<std::int64_t>(clusters.size()) < needed) {
        clusters.push_back(c);
      }
    }
  }
  if (available < needed) {
    result.needed = needed;
    result.available = available;
    result.refusal = FsWriteRefusal::kNoRoom;
    return false;
  }
  return true;
}

int FreeEntry(const DiskSectors& disk, const std::vector<std::pair<int, int>>& places,
              const DirectoryForm& form) {
  const int perSector = form.sectorBytes / form.entryBytes;
  for (std::size_t s = 0; s < places.size(); ++s) {
    const unsigned char* sector = SectorData(disk, places[s].first, places[s].second, form.n);
    for (int e = 0; sector != nullptr && e < perSector; ++e) {
      const unsigned char first = sector[static_cast<std::size_t>(e) * form.entryBytes];
      if (first == form.deleted || first == form.end) {
        return static_cast<int>(s) * perSector + e;
      }
    }
  }
  return -1;
}
