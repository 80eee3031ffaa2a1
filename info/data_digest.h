// A SHA-1 of an image's sector data alone: the records of its tracks with their IDs, status,
// mark, density and data, but none of the disk names, write-protect bytes, header layout or
// padding around them, so that two dumps of the same disk compare equal whatever wrote them.
// What goes in, exactly:
//   for each disk in index order, but a disk that starts where an earlier one starts;
//     for each track 0..163 in index order whose table entry lies inside the disk's track table
//     (the table ends at 0x2B0, or where the lowest track offset at or past 0x2A0 points, if
//     lower) and whose offset lies from there up to below the disk size, but a track that starts
//     inside the bytes of a track already hashed;
//       each record in file order while its 16-byte header ends no further than the disk's end,
//       the file's end and the start of any other track of the disk or any track already hashed
//       that lies beyond this track's start, up to the record whose index reaches its own
//       sector count:
//         13 bytes: disk index, track index, C, H, R, N, density, deleted-data mark, status,
//         data size (16 bits, little-endian), bytes of data present (16 bits, little-endian);
//         then the data bytes present (the data size, or fewer where the file ends).
#ifndef INFO_DATA_DIGEST_H_
#define INFO_DATA_DIGEST_H_

#include <cstdint>
#include <string>

#include "d88/d88_reader.h"

struct DataDigest {
  std::string sha1;  // lowercase hex; empty when not computed
  std::string why;   // why not, when it was not computed
};

// The SHA-1 of the sector data of the reader's open image of `imageSize` bytes (-1 when
// unknown). At most `recordBudget` records and 2 x imageSize + 1 MiB bytes are hashed; past
// either bound, for a file of unknown size and for one without a disk header, nothing is
// given and `why` says why. Selects disks: select one again before reading sectors.
DataDigest DigestSectorData(D88Reader& reader, std::int64_t imageSize, int recordBudget);

#endif  // INFO_DATA_DIGEST_H_
