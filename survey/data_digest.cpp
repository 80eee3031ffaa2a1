#include "survey/data_digest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "d88/d88_layout.h"
#include "dumps/digests.h"
#include "survey/disk_survey.h"

namespace {

constexpr int kFrameSize = 13;

struct Walk {
  Walk(D88Reader& r, std::int64_t size, int records, std::int64_t bytes)
      : reader(r), imageSize(size), recordsLeft(records), bytesLeft(bytes) {}

  D88Reader& reader;
  std::int64_t imageSize;
  int recordsLeft;
  std::int64_t bytesLeft;
  Sha1Stream stream;
  // The bytes of each track hashed: start -> end in the file.
  std::map<std::int64_t, std::int64_t> hashed;
  // The starts of the unformatted tracks, which a track at the same start shares.
  std::set<std::int64_t> unformatted;
  bool overBudget = false;
  // One record's data, read before it is hashed; left uninitialised.
  std::unique_ptr<unsigned char[]> data{new unsigned char[0x10000]};
};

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
  unsigned char* const data = walk.data.get();
  for (int index = 0; at + d88::kSectorHeaderSize <= limit; ++index) {
    unsigned char header[d88::kSectorHeaderSize];
    if (walk.reader.ReadImageBytes(at, header, sizeof header) != d88::kSectorHeaderSize) {
      break;
    }
    if (walk.recordsLeft == 0) {
      walk.overBudget = true;
      break;
    }
    --walk.recordsLeft;
    const int dataSize = d88::ReadLe16(header + d88::kRecordDataSizeOffset);
    const int present =
        dataSize == 0 ? 0 : walk.reader.ReadImageBytes(at + d88::kSectorHeaderSize, data, dataSize);
    walk.bytesLeft -= kFrameSize + present;
    if (walk.bytesLeft < 0) {
      walk.overBudget = true;
      break;
    }
    const unsigned char frame[kFrameSize] = {
        static_cast<unsigned char>(disk),          static_cast<unsigned char>(track),
        header[d88::kRecordCylinderOffset],        header[d88::kRecordHeadOffset],
        header[d88::kRecordSectorOffset],          header[d88::kRecordSizeCodeOffset],
        header[d88::kRecordDensityOffset],         header[d88::kRecordDeletedOffset],
        header[d88::kRecordStatusOffset],          static_cast<unsigned char>(dataSize & 0xFF),
        static_cast<unsigned char>(dataSize >> 8), static_cast<unsigned char>(present & 0xFF),
        static_cast<unsigned char>(present >> 8)};
    AddBytes(walk.stream, frame, sizeof frame);
    AddBytes(walk.stream, data, static_cast<std::size_t>(present));
    at += d88::kSectorHeaderSize + present;
    const int sectorCount = d88::ReadLe16(header + d88::kRecordSectorCountOffset);
    if (present < dataSize || index == sectorCount - 1) {
      break;
    }
  }
  return at;
}

// Hashes the tracks that the report lists for disk `d`, but those whose offset lies inside the
// disk header, where a listed track's records would be the header's own bytes, and unformatted
// ones: a zero-filled slot holds no sector, so a dump with the slot and one without it agree.
void HashDisk(Walk& walk, const DiskFacts& d) {
  // The file offsets of the disk's listed tracks, which bound each other's records.
  std::vector<std::int64_t> sorted;
  for (const TrackFacts& t : d.tracks) {
    sorted.push_back(t.start);
  }
  std::sort(sorted.begin(), sorted.end());
  const std::int64_t diskEnd = std::min(d.start + std::int64_t{d.size}, walk.imageSize);
  for (const TrackFacts& t : d.tracks) {
    if (t.unformatted) {
      walk.unformatted.insert(t.start);
    }
    // A track at an unformatted track's start (that track or one sharing it) holds no sector.
    if (t.offset < d.headerEnd || walk.unformatted.count(t.start) != 0 ||
        InsideHashed(walk, t.start)) {
      continue;
    }
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), t.start);
    const std::int64_t limit = std::min(
        {diskEnd, next == sorted.end() ? INT64_MAX : *next, NextHashedStart(walk, t.start)});
    walk.hashed[t.start] = HashTrack(walk, d.index, t.track, t.start, limit);
    if (walk.overBudget) {
      return;
    }
  }
}

}  // namespace

DataDigest DigestSectorData(D88Reader& reader, std::int64_t imageSize, int recordBudget,
                            const std::vector<DiskFacts>& disks) {
  DataDigest result;
  if (!HaveSha1()) {
    result.gap = DigestGap::kNoSha1Library;
    return result;
  }
  if (imageSize < 0) {
    result.gap = DigestGap::kSizeUnknown;
    return result;
  }
  if (reader.GetDiskCount() == 0) {
    result.gap = DigestGap::kNoDiskHeader;
    return result;
  }
  Walk walk(reader, imageSize, recordBudget, 2 * imageSize + (1 << 20));
  // The disks and tracks are those that the report lists: its survey decided where a track
  // table ends, which entries name no track and where end-of-file padding starts.
  for (const DiskFacts& d : disks) {
    if (walk.overBudget) {
      break;
    }
    if (d.headerRead && d.sameAsDisk < 0) {
      HashDisk(walk, d);
    }
  }
  if (walk.overBudget) {
    result.gap = DigestGap::kOverBudget;
    result.recordBudget = recordBudget;
    result.byteBudget = 2 * imageSize + (1 << 20);
    return result;
  }
  result.sha1 = Sha1Hex(walk.stream);
  return result;
}
