// A SHA-1 of an image's sector data alone: the records of its tracks with their IDs, status,
// mark, density and data, but none of the disk names, write-protect bytes, header layout or
// padding around them, so that two dumps of the same disk compare equal whatever wrote them.
// What goes in, exactly:
//   for each disk that the report lists, in index order, but a disk that starts where an earlier
//     one starts (end-of-file padding holds no disk);
//     for each track that the report lists for it, in index order (entries past a table of 160,
//     equal to the disk size or left over past the media's tracks name none), but a track whose
//     offset lies inside the disk header, an unformatted track (TrackFacts::unformatted: only
//     zero bytes, listed with no records) and one that starts where one does, and one that
//     starts inside the bytes of a track already hashed;
//       each record in file order while its 16-byte header ends no further than the disk's end,
//       the file's end and the start of any other listed track of the disk or any track already
//       hashed that lies beyond this track's start, up to the record whose index reaches its own
//       sector count:
//         13 bytes: disk index, track index, C, H, R, N, density, deleted-data mark, status,
//         data size (16 bits, little-endian), bytes of data present (16 bits, little-endian);
//         then the data bytes present (the data size, or fewer where the file ends).
#ifndef SURVEY_DATA_DIGEST_H_
#define SURVEY_DATA_DIGEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "survey/disk_survey.h"

// Why the digest was not computed.
enum class DigestGap {
  kNone,
  kNoSha1Library,  // the build has no SHA-1
  kSizeUnknown,    // the image's size cannot be found
  kNoDiskHeader,   // the file holds no disk header
  kOverBudget,     // more records or bytes of them than the bounds below
  kNotD88,         // the file is no D88 image
};

struct DataDigest {
  std::string sha1;  // lowercase hex; empty when not computed
  DigestGap gap = DigestGap::kNone;
  // The bounds that kOverBudget passed: records, and bytes of them.
  int recordBudget = 0;
  std::int64_t byteBudget = 0;
};

// The SHA-1 of the sector data of the reader's open image of `imageSize` bytes (-1 when
// unknown), whose survey listed the disks `disks` (those that end-of-file padding leaves).
// At most `recordBudget` records and 2 x imageSize + 1 MiB bytes are hashed; past either
// bound, for a file of unknown size and for one without a disk header, nothing is given and
// `gap` says why. Reads the records' bytes through ReadImageBytes and selects no disk.
DataDigest DigestSectorData(D88Reader& reader, std::int64_t imageSize, int recordBudget,
                            const std::vector<DiskFacts>& disks);

#endif  // SURVEY_DATA_DIGEST_H_
