// A blank formatted disk as one D88 image: every track of the geometry present, every sector
// numbered from 1 and filled with the byte the kind's format command writes. The kinds' new
// disks start from it and write their file system's own sectors over it.
#ifndef FS_BLANK_DISK_H_
#define FS_BLANK_DISK_H_

#include <cstdint>
#include <string>
#include <vector>

struct BlankGeometry {
  int tracks = 0;  // track indexes: cylinder * 2 + head
  int sectorsPerTrack = 0;
  int n = 0;          // size code: 128 << n bytes a sector
  int mediaType = 0;  // the D88 header's media type byte
};

// The image; false (and `image` empty) when `name` is longer than the header's 16 bytes or
// the geometry is no floppy's.
bool BlankDisk(const BlankGeometry& geometry, const std::string& name, unsigned char fill,
               std::vector<unsigned char>& image);

// The offset in a BlankDisk image of the data of sector `r` (from 1) of track `track`.
std::int64_t BlankSectorOffset(const BlankGeometry& geometry, int track, int r);

#endif  // FS_BLANK_DISK_H_
