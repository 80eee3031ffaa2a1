/*
 * Answers disk image queries straight from the bytes of `image`, with no file access. Open chains
 * through the disk headers to find where each disk starts, and SelectDisk then sets the disk
 * start, size and track table that TrackStart relies on. FindRecord and ListRecords walk a track's
 * records from there, and the sector reads build on FindRecord. SelectDisk refuses until Open has
 * run.
 */
#include "fuzz/reader_model.h"

#include <algorithm>
#include <cstring>

#include "d88/d88_layout.h"

namespace {

constexpr int kMaxSizeCode = 23;  // 128 << 23 still fits a signed 32-bit count

}  // namespace

// Does no bounds check, so callers first make sure both bytes lie in the image. Bytes 0x34 0x12
// give 0x1234.
std::uint32_t ReaderModel::Le16(std::int64_t at) const {
  const auto p = static_cast<std::size_t>(at);
  return image[p] + 256u * image[p + 1];
}

std::uint32_t ReaderModel::Le32(std::int64_t at) const { return Le16(at) + 65536u * Le16(at + 2); }

void ReaderModel::Open() {
  isOpen = true;
  diskStarts.clear();
  std::int64_t position = 0;
  // A disk counts only if its whole header fits, which lets SelectDisk read header fields
  // unchecked. A size field of 0 leaves the position where it is, so the same start is listed
  // again until kMaxDisks ends the loop.
  while (static_cast<int>(diskStarts.size()) < d88::kMaxDisks &&
         position + d88::kHeaderSize <= Size()) {
    diskStarts.push_back(position);
    position += Le32(position + d88::kDiskSizeOffset);
  }
  diskCount = static_cast<int>(diskStarts.size());
}

void ReaderModel::Close() {
  isOpen = false;
  diskCount = 0;
  mediaType = -1;
  writeProtect = -1;
  diskName.clear();
}

bool ReaderModel::SelectDisk(int index) {
  if (!isOpen) {
    return false;
  }
  // A refused index leaves trackTable as it was; the zero diskSize is what then makes TrackStart
  // turn down every offset.
  diskStart = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  diskName.clear();
  if (index < 0 || index >= diskCount) {
    return false;
  }
  const std::int64_t start = diskStarts[static_cast<std::size_t>(index)];
  diskStart = start;
  trackTable = start + d88::kTrackTableOffset;
  mediaType = image[static_cast<std::size_t>(start + d88::kMediaTypeOffset)];
  writeProtect = image[static_cast<std::size_t>(start + d88::kWriteProtectOffset)];
  diskSize = Le32(start + d88::kDiskSizeOffset);
  for (int i = 0; i < d88::kDiskNameSize && image[static_cast<std::size_t>(start + i)] != 0; ++i) {
    diskName += static_cast<char>(image[static_cast<std::size_t>(start + i)]);
  }
  return true;
}

void ReaderModel::SetSectorRange(int first, int last) {
  firstSector = first;
  lastSector = last;
}

std::int64_t ReaderModel::TrackStart(int track) const {
  if (!isOpen || track < 0 || track >= d88::kTrackCount || trackTable < 0) {
    return -1;
  }
  const std::uint32_t offset = Le32(trackTable + 4 * std::int64_t{track});
  // An offset equal to the disk size still passes, and the result may lie beyond the image, so
  // callers compare it with Size() before reading.
  if (offset == 0 || offset > diskSize) {
    return -1;
  }
  return diskStart + offset;
}

std::int64_t ReaderModel::FindRecord(int track, int c, int h, int r, int n) const {
  std::int64_t at = TrackStart(track);
  if (at < 0) {
    return -1;
  }
  for (std::int64_t i = 0; at + d88::kSectorHeaderSize <= Size(); ++i) {
    const unsigned char* record = image.data() + at;
    const std::int64_t count = Le16(at + d88::kRecordSectorCountOffset);
    const std::int64_t dataSize = Le16(at + d88::kRecordDataSizeOffset);
    if (count == 0) {
      return -1;
    }
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == n) {
      return at;
    }
    // The count is taken from the record just examined, not from the track's first one, so records
    // that disagree can end the search early or late.
    if (i == count - 1) {
      return -1;
    }
    at += d88::kSectorHeaderSize + dataSize;
  }
  return -1;
}

int ReaderModel::ReadSector(int track, int c, int h, int r, int n, unsigned char* dest,
                            int maxLen) const {
  const std::int64_t at = FindRecord(track, c, h, r, n);
  if (at < 0) {
    return 0;
  }
  const std::int64_t dataSize = Le16(at + d88::kRecordDataSizeOffset);
  const std::int64_t present = Size() - (at + d88::kSectorHeaderSize);
  const std::int64_t k = std::min({dataSize, std::int64_t{std::max(maxLen, 0)}, present});
  std::memcpy(dest, image.data() + at + d88::kSectorHeaderSize, static_cast<std::size_t>(k));
  return static_cast<int>(k);
}

int ReaderModel::ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest,
                             int length) const {
  if (n < 0 || n > kMaxSizeCode) {
    return 0;
  }
  int total = 0;
  while (total < length) {
    const int chunk = std::min(128 << n, length - total);
    // A sector that gives less than its piece ends the run uncounted, though its bytes may already
    // be in dest. With n = 1 and length 600 the pieces are 256, 256 and 88.
    if (ReadSector(track, c, h, r, n, dest + total, chunk) < chunk) {
      return total;
    }
    total += chunk;
    // Tests for equality, so a run starting above lastSector keeps counting up and never moves to
    // the next track.
    if (r != lastSector) {
      ++r;
      continue;
    }
    // Next track: head 1 after head 0; after any other head, head 0 of the next cylinder.
    ++track;
    if (h == 0) {
      h = 1;
    } else {
      h = 0;
      ++c;
    }
    r = firstSector;
  }
  return total;
}

std::uint32_t ReaderModel::TrackOffset(int track) const {
  // Gives the raw table entry, including offsets that TrackStart would refuse.
  if (mediaType < 0 || track < 0 || track >= d88::kTrackCount) {
    return 0;
  }
  return Le32(trackTable + 4 * std::int64_t{track});
}

int ReaderModel::ListSectorIds(int track, unsigned char* dest, int len) const {
  return ListRecords(track, dest, len, 4);
}

int ReaderModel::ListRecordHeaders(int track, unsigned char* dest, int len) const {
  return ListRecords(track, dest, len, d88::kSectorHeaderSize);
}

int ReaderModel::ListRecords(int track, unsigned char* dest, int len, int entrySize) const {
  std::int64_t at = TrackStart(track);
  if (at < 0) {
    return 0;
  }
  int written = 0;
  for (std::int64_t i = 0;
       std::int64_t{written} + entrySize <= len && at + d88::kSectorHeaderSize <= Size(); ++i) {
    std::memcpy(dest + written, image.data() + at, static_cast<std::size_t>(entrySize));
    written += entrySize;
    // A count of 0 never matches here, so the listing goes on until dest or the image runs out,
    // whereas FindRecord stops at such a record.
    if (i == std::int64_t{Le16(at + d88::kRecordSectorCountOffset)} - 1) {
      break;
    }
    at += d88::kSectorHeaderSize + Le16(at + d88::kRecordDataSizeOffset);
  }
  return written;
}
