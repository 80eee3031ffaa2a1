// The digest of an image's sector data as the d88info man page documents its framing, worked
// out here from the disks an image is built of: the second witness for the survey's digest.
#ifndef TESTS_DATA_FRAMING_H_
#define TESTS_DATA_FRAMING_H_

#include <string>
#include <vector>

#include "tests/image_builder.h"

namespace tasvek_test {

// The SHA-1 of the records of `disks`, disk by disk in index order and track by track in index
// order (the order BuildDisk stores them in must be that too), each record framed by its 13
// bytes: disk index, track index, C, H, R, N, density, deleted-data mark, status, data size
// (16 bits, little-endian), bytes of data present (16 bits, little-endian), then the data.
// For sound disks only: every record's data all present and no track inside another's bytes.
std::string FramedDataSha1(const std::vector<DiskData>& disks);

}  // namespace tasvek_test

#endif  // TESTS_DATA_FRAMING_H_
