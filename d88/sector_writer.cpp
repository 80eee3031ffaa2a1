#include "d88/sector_writer.h"

#include <cstring>

#include "d88/d88_layout.h"
#include "d88/record_match.h"

namespace d88 {

namespace {

// True when the `len` bytes from `position` on lie within the image.
bool Holds(ImageBytes image, std::int64_t position, std::int64_t len) {
  const auto size = static_cast<std::uint64_t>(image.size);
  return position >= 0 && len >= 0 && static_cast<std::uint64_t>(position) <= size &&
         static_cast<std::uint64_t>(len) <= size - static_cast<std::uint64_t>(position);
}

SectorPlace EndedAt(SectorSearch search, std::int64_t record, std::int64_t headerStart) {
  return SectorPlace{search, record, headerStart, 0, 0};
}

}  // namespace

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
    return EndedAt(SectorSearch::kNoDisk, -1, -1);
  }
  if (track < 0 || track >= kTrackCount) {
    return EndedAt(SectorSearch::kNoTrack, -1, -1);
  }
  // A track offset of 0 marks a missing track; an offset equal to the disk size is accepted.
  const std::uint32_t offset =
      ReadLe32(image.bytes + disk.start + kTrackTableOffset + std::int64_t{4} * track);
  if (offset == 0) {
    return EndedAt(SectorSearch::kNoTrack, -1, -1);
  }
  if (offset > disk.size) {
    return EndedAt(SectorSearch::kOffsetPastDisk, -1, -1);
  }
  std::int64_t position = disk.start + offset;
  if (!Holds(image, position, kSectorHeaderSize)) {
    return EndedAt(SectorSearch::kTrackUnreadable, -1, -1);
  }
  const WantedId id = MakeWantedId(c, h, r, n);
  // Every record moves the scan at least 16 bytes on, so it ends at the image's end even when
  // the sector counts disagree with each other.
  for (std::int64_t i = 0;; ++i) {
    const unsigned char* header = image.bytes + position;
    const std::uint16_t dataSize = ReadLe16(header + kRecordDataSizeOffset);
    switch (MatchRecord(header, i, id)) {
      case RecordMatch::kFound: {
        const std::int64_t dataStart = position + kSectorHeaderSize;
        const std::int64_t held = static_cast<std::int64_t>(image.size) - dataStart;
        return SectorPlace{SectorSearch::kFound, i, position, dataSize,
                           held < dataSize ? held : std::int64_t{dataSize}};
      }
      case RecordMatch::kCountZero:
        return EndedAt(SectorSearch::kCountZero, i, position);
      case RecordMatch::kLastRecord:
        return EndedAt(SectorSearch::kNoSuchId, i, position);
      case RecordMatch::kGoOn:
      default:
        break;
    }
    position += kSectorHeaderSize + std::int64_t{dataSize};
    if (!Holds(image, position, kSectorHeaderSize)) {
      return EndedAt(SectorSearch::kEndOfFile, i + 1, -1);
    }
  }
}

bool WriteSectorData(unsigned char* image, std::size_t size, const SectorPlace& place, int at,
                     const unsigned char* src, int len) {
  if (place.search != SectorSearch::kFound || at < 0 || len < 0 ||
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
