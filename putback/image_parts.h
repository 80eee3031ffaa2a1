// The parts of an image whose bytes a put must leave as they are, from its survey: each disk's
// header, the record header and the data of every record listed, and each disk but disk 0.
// In a damaged or crafted image the data of a run's sector may lie over one of them (a track
// whose records lie inside another's sector, a disk size that puts the next disk's header
// inside a sector, a track offset inside the disk header); writing the sector would change it.
#ifndef PUTBACK_IMAGE_PARTS_H_
#define PUTBACK_IMAGE_PARTS_H_

#include <cstdint>
#include <functional>

#include "survey/disk_survey.h"
#include "survey/survey_image.h"

enum class PartKind {
  kNone,
  kDiskHeader,    // disk `disk`'s header, up to the end of its track table
  kRecordHeader,  // the header of record `record` of track `track` of disk `disk`
  kRecordData,    // the data of that record, as far as the image holds them
  kDisk,          // the bytes of disk `disk` (not 0) outside its header and records listed
};

// One part, as a refusal names it.
struct ImagePart {
  PartKind kind = PartKind::kNone;
  int disk = -1;
  int track = -1;     // kRecordHeader, kRecordData
  int record = -1;    // ... its index in the track's listing, from 0
  RecordFields id{};  // ... its header's fields
};

// Where a part lies in the image: the bytes begin..end - 1.
struct PartSpan {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  // kRecordHeader, kRecordData: the image offset of the record's header, so that a sector is
  // not taken to lie over its own record; -1 for the others.
  std::int64_t recordStart = -1;
  ImagePart part;
};

// Gives `visit` every part of the surveyed image, in the order in which a sector's first is
// named: the disk headers, then each disk's records track by track, then the disks but disk 0.
// A disk or track that starts where an earlier one starts adds nothing: its bytes are the
// earlier one's. Holds none of them: a hostile image may list millions of records.
void ForEachImagePart(const ImageSurvey& survey, const std::function<void(const PartSpan&)>& visit);

// Where the survey's listing of a track stopped before its records did (more than it lists,
// or the image's record budget spent): records past it are parts that ForEachImagePart does not
// know. False when every track was listed to its end. (A survey of bytes that are no D88 image
// knows no part at all; its caller tells that by the survey's format.)
bool FindUnlistedRecords(const ImageSurvey& survey, int& disk, int& track);

#endif  // PUTBACK_IMAGE_PARTS_H_
