#include "fs/shared_sectors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

std::set<std::pair<int, int>> SharedSectors(const DiskSectors& disk) {
  struct Range {
    std::int64_t start;
    std::int64_t end;
    int track;
    int r;
  };
  std::vector<Range> ranges;
  for (std::size_t t = 0; t < disk.tracks.size(); ++t) {
    for (const SectorPlace& place : disk.tracks[t]) {
      ranges.push_back(
          Range{place.dataStart, place.dataStart + place.dataSize, static_cast<int>(t), place.r});
    }
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.start < b.start; });
  // Each range against the one reaching furthest before it: a range that overlaps any earlier
  // one overlaps that one.
  std::set<std::pair<int, int>> shared;
  std::size_t furthest = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0 && ranges[i].start < ranges[furthest].end) {
      shared.emplace(ranges[i].track, ranges[i].r);
      shared.emplace(ranges[furthest].track, ranges[furthest].r);
    }
    if (i == 0 || ranges[i].end > ranges[furthest].end) {
      furthest = i;
    }
  }
  return shared;
}

bool AnyShared(const std::set<std::pair<int, int>>& shared, int track, int firstR, int lastR) {
  for (int r = firstR; r <= lastR; ++r) {
    if (shared.count({track, r}) != 0) {
      return true;
    }
  }
  return false;
}

bool PiecesOnShared(const FsVolume& volume, const std::set<std::pair<int, int>>& shared) {
  if (shared.empty()) {
    return false;
  }
  for (const FsFile& file : volume.files) {
    for (const FsPiece& piece : file.pieces) {
      if (shared.count({piece.track, piece.r}) != 0) {
        return true;
      }
    }
  }
  return false;
}
