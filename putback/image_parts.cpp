#include "putback/image_parts.h"

#include <algorithm>

#include "d88/d88_layout.h"

namespace {

using Visit = std::function<void(const PartSpan&)>;

// The bytes begin..end - 1 as far as the image holds them; nothing when none are held.
void AddSpan(const Visit& visit, std::int64_t imageSize, std::int64_t begin, std::int64_t end,
             std::int64_t recordStart, const ImagePart& part) {
  end = std::min(end, imageSize);
  if (begin < end) {
    visit(PartSpan{begin, end, recordStart, part});
  }
}

bool IsOwnDisk(const DiskFacts& d) { return d.headerRead && d.sameAsDisk < 0; }

void AddRecords(const Visit& visit, std::int64_t imageSize, const DiskFacts& d,
                const TrackFacts& t) {
  constexpr std::int64_t kHeader = d88::kSectorHeaderSize;
  ImagePart part;
  part.disk = d.index;
  part.track = t.track;
  if (t.unformatted) {
    // No record is listed, but the zero header at its start is what the reader finds there.
    part.kind = PartKind::kRecordHeader;
    part.record = 0;
    AddSpan(visit, imageSize, t.start, t.start + kHeader, t.start, part);
    return;
  }
  std::int64_t at = t.start;
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    part.record = static_cast<int>(i);
    part.id = FieldsOf(t.records[i]);
    part.kind = PartKind::kRecordHeader;
    AddSpan(visit, imageSize, at, at + kHeader, at, part);
    part.kind = PartKind::kRecordData;
    AddSpan(visit, imageSize, at + kHeader, at + kHeader + part.id.dataSize, at, part);
    at += kHeader + part.id.dataSize;
  }
}

}  // namespace

void ForEachImagePart(const ImageSurvey& survey, const Visit& visit) {
  const std::int64_t size = survey.imageSize;
  for (const DiskFacts& d : survey.disks) {
    if (IsOwnDisk(d)) {
      ImagePart part;
      part.kind = PartKind::kDiskHeader;
      part.disk = d.index;
      AddSpan(visit, size, d.start, d.start + d.headerEnd, -1, part);
    }
  }
  for (const DiskFacts& d : survey.disks) {
    if (!IsOwnDisk(d)) {
      continue;
    }
    for (const TrackFacts& t : d.tracks) {
      if (t.sameAsDisk < 0) {
        AddRecords(visit, size, d, t);
      }
    }
  }
  for (const DiskFacts& d : survey.disks) {
    if (IsOwnDisk(d) && d.index != 0) {
      ImagePart part;
      part.kind = PartKind::kDisk;
      part.disk = d.index;
      AddSpan(visit, size, d.start, d.start + std::int64_t{d.size}, -1, part);
    }
  }
}

bool FindUnlistedRecords(const ImageSurvey& survey, int& disk, int& track) {
  for (const DiskFacts& d : survey.disks) {
    for (const TrackFacts& t : d.tracks) {
      if (t.stop != ListingStop::kNone) {
        disk = d.index;
        track = t.track;
        return true;
      }
    }
  }
  return false;
}
