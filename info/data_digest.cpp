/*
 * DigestSectorData first refuses what it cannot digest, then goes through the disks in index order
 * and selects those that start at a new offset. HashDisk picks the selected disk's tracks from its
 * table, and HashTrack feeds their records into one DigestStream. A single Walk carries that
 * stream, the two budgets and the byte ranges hashed so far from disk to disk, so the order of the
 * calls decides the digest. Once a budget runs out, overBudget ends the loops and no digest is
 * given.
 */
#include "info/data_digest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "d88/d88_layout.h"
#include "info/digests.h"

namespace {

// A track table of 160 entries ends here, where the first track of such a disk starts.
constexpr std::uint32_t kShortTableEnd = 0x2A0;
constexpr int kFrameSize = 13;

struct Walk {
  Walk(D88Reader& r, std::int64_t size, int records, std::int64_t bytes)
      : reader(r), imageSize(size), recordsLeft(records), bytesLeft(bytes) {}

  D88Reader& reader;
  std::int64_t imageSize;
  int recordsLeft;
  std::int64_t bytesLeft;
  DigestStream stream;
  // The bytes of each track hashed: start -> end in the file.
  std::map<std::int64_t, std::int64_t> hashed;
  bool overBudget = false;
};

// Looks at the nearest hashed track that starts at or before `start`. Its end is exclusive: with
// 0x2B0 -> 0x13B0 hashed, 0x2B0 is inside and 0x13B0 is not.
bool InsideHashed(const Walk& walk, std::int64_t start) {
  auto after = walk.hashed.upper_bound(start);
  if (after == walk.hashed.begin()) {
    return false;
  }
  --after;
  return start >= after->first && start < after->second;
}

std::int64_t NextHashedStart(const Walk& walk, std::int64_t start) {
  const auto after = walk.hashed.upper_bound(start);
  return after == walk.hashed.end() ? INT64_MAX : after->first;
}

// Hashes the records of the track at file offset `start`, up to `limit`; its bytes' end.
std::int64_t HashTrack(Walk& walk, int disk, int track, std::int64_t start, std::int64_t limit) {
  std::int64_t at = start;
  // The data size field has 16 bits, so at most 65535 bytes have to fit.
  std::vector<unsigned char> data(0x10000);
  // The limit binds the header alone; a record's data is read in full even where it crosses the
  // limit.
  for (int index = 0; at + d88::kSectorHeaderSize <= limit; ++index) {
    unsigned char header[d88::kSectorHeaderSize];
    if (walk.reader.ReadImageBytes(at, header, sizeof header) != d88::kSectorHeaderSize) {
      break;
    }
    // Tested after the header is read, so an image with exactly the budgeted number of records
    // still gets its digest.
    if (walk.recordsLeft == 0) {
      walk.overBudget = true;
      break;
    }
    --walk.recordsLeft;
    const int dataSize = d88::ReadLe16(header + d88::kRecordDataSizeOffset);
    const int present = dataSize == 0 ? 0
                                      : walk.reader.ReadImageBytes(at + d88::kSectorHeaderSize,
                                                                   data.data(), dataSize);
    walk.bytesLeft -= kFrameSize + present;
    if (walk.bytesLeft < 0) {
      walk.overBudget = true;
      break;
    }
    // Both sizes go in ahead of the data: they mark where a record ends and set a record cut off
    // by the file's end apart from a complete one.
    const unsigned char frame[kFrameSize] = {
        static_cast<unsigned char>(disk),          static_cast<unsigned char>(track),
        header[d88::kRecordCylinderOffset],        header[d88::kRecordHeadOffset],
        header[d88::kRecordSectorOffset],          header[d88::kRecordSizeCodeOffset],
        header[d88::kRecordDensityOffset],         header[d88::kRecordDeletedOffset],
        header[d88::kRecordStatusOffset],          static_cast<unsigned char>(dataSize & 0xFF),
        static_cast<unsigned char>(dataSize >> 8), static_cast<unsigned char>(present & 0xFF),
        static_cast<unsigned char>(present >> 8)};
    AddBytes(walk.stream, frame, sizeof frame);
    AddBytes(walk.stream, data.data(), static_cast<std::size_t>(present));
    at += d88::kSectorHeaderSize + present;
    const int sectorCount = d88::ReadLe16(header + d88::kRecordSectorCountOffset);
    // A sector count of 0 gives -1 here, which no index equals, so such records run on to the
    // limit.
    if (present < dataSize || index == sectorCount - 1) {
      break;
    }
  }
  return at;
}

void HashDisk(Walk& walk, int disk) {
  const std::int64_t diskStart = walk.reader.GetDiskStart(disk);
  const std::uint32_t diskSize = walk.reader.GetDiskSize();
  std::uint32_t tableEnd = d88::kHeaderSize;
  for (int track = 0; track < d88::kTrackCount; ++track) {
    const std::uint32_t offset = walk.reader.GetTrackOffset(track);
    // Entries from 160 on are not consulted, since in a short table their bytes belong to the
    // first track. A lowest offset of 0x2A0 sets tableEnd to 0x2A0, and the loop below then drops
    // tracks 160 to 163.
    if (offset >= kShortTableEnd &&
        d88::kTrackTableOffset + 4 * std::uint32_t(track) < kShortTableEnd) {
      tableEnd = std::min(tableEnd, offset);
    }
  }
  // The file offsets of the disk's tracks that can be hashed, by track index.
  std::map<int, std::int64_t> starts;
  std::vector<std::int64_t> sorted;
  for (int track = 0; track < d88::kTrackCount; ++track) {
    const std::uint32_t offset = walk.reader.GetTrackOffset(track);
    // An offset of 0 fails the test against tableEnd, so an entry without a track is left out
    // here.
    if (d88::kTrackTableOffset + 4 * std::uint32_t(track) < tableEnd && offset >= tableEnd &&
        offset < diskSize) {
      starts[track] = diskStart + offset;
      sorted.push_back(diskStart + offset);
    }
  }
  std::sort(sorted.begin(), sorted.end());
  const std::int64_t diskEnd = std::min(diskStart + std::int64_t{diskSize}, walk.imageSize);
  for (const auto& entry : starts) {
    const std::int64_t start = entry.second;
    if (InsideHashed(walk, start)) {
      continue;
    }
    // Skips entries equal to `start`, so tracks that share an offset do not cut each other down to
    // nothing.
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
    const std::int64_t limit =
        std::min({diskEnd, next == sorted.end() ? INT64_MAX : *next, NextHashedStart(walk, start)});
    walk.hashed[start] = HashTrack(walk, disk, entry.first, start, limit);
    if (walk.overBudget) {
      return;
    }
  }
}

}  // namespace

DataDigest DigestSectorData(D88Reader& reader, std::int64_t imageSize, int recordBudget) {
  DataDigest result;
  if (!HaveSha1()) {
    result.why = "d88info was built without a SHA-1 library";
    return result;
  }
  if (imageSize < 0) {
    result.why = "the size of the image cannot be found";
    return result;
  }
  if (reader.GetDiskCount() == 0) {
    result.why = "the file holds no disk header";
    return result;
  }
  // An image of 1000000 bytes gets a byte budget of 3048576.
  Walk walk(reader, imageSize, recordBudget, 2 * imageSize + (1 << 20));
  for (int disk = 0; disk < reader.GetDiskCount() && !walk.overBudget; ++disk) {
    bool repeated = false;
    for (int earlier = 0; earlier < disk; ++earlier) {
      repeated = repeated || reader.GetDiskStart(earlier) == reader.GetDiskStart(disk);
    }
    if (!repeated && reader.SelectDisk(disk)) {
      HashDisk(walk, disk);
    }
  }
  if (walk.overBudget) {
    result.why = "the image holds more than " + std::to_string(recordBudget) + " records or " +
                 std::to_string(2 * imageSize + (1 << 20)) + " bytes of them";
    return result;
  }
  result.sha1 = Sha1Hex(walk.stream);
  return result;
}
