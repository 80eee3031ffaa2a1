#include "d88/sector_writer.h"

#include <cstring>

#include "d88/d88_layout.h"
#include "d88/record_match.h"

namespace d88 {

DiskPlace FindDisk(ImageBytes image, int index) {
  if (index < 0 || index >= kMaxDisks) {
    return DiskPlace{false, -1, 0};
  }
  // The walk adds at most kMaxDisks 32-bit sizes, so the position stays far below 2^63.
  std::int64_t position = 0;
  for (int i = 0;; ++i) {
    if (!Holds(image, position, kHeaderSize)) {
      return DiskPlace{false, -1, 0};
    }
    const std::uint32_t size = ReadLe32(image.bytes + position + kDiskSizeOffset);
    if (i == index) {
      return DiskPlace{true, position, size};
    }
    position += size;
  }
}

SectorPlace FindSector(ImageBytes image, const DiskPlace& disk, int track, int c, int h, int r,
                       int n) {
  if (!disk.found) {
    return ScanEnded(D88ReadStop::kNoDisk, -1, -1);
  }
  if (track < 0 || track >= kTrackCount) {
    return ScanEnded(D88ReadStop::kNoTrack, -1, -1);
  }
  // A found disk's whole header lies within the image.
  const std::uint32_t offset =
      ReadLe32(image.bytes + disk.start + kTrackTableOffset + std::int64_t{4} * track);
  return ScanTrack(image, disk.start, disk.size, offset, MakeWantedId(c, h, r, n));
}

bool WriteSectorData(unsigned char* image, std::size_t size, const SectorPlace& place, int at,
                     const unsigned char* src, int len) {
  if (place.stop != D88ReadStop::kNone || at < 0 || len < 0 ||
      std::int64_t{at} + len > place.dataInImage) {
    return false;
  }
  const std::int64_t start = DataStart(place) + at;
  if (!Holds(ImageBytes{image, size}, start, len)) {
    return false;
  }
  std::memcpy(image + start, src, static_cast<std::size_t>(len));
  return true;
}

}  // namespace d88
