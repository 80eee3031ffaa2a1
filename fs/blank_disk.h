// A blank formatted disk as one D88 image: every track of the geometry present, its sectors
// numbered from 1 and filled with one byte, as a format command leaves them. The kinds' NewDisk
// writers build their file systems into it.
#ifndef FS_BLANK_DISK_H_
#define FS_BLANK_DISK_H_

#include <cstddef>
#include <string>
#include <vector>

struct BlankGeometry {
  int cylinders = 0;
  int heads = 2;
  int sectorsPerTrack = 0;
  int n = 1;  // 128 << n bytes a sector
  int mediaType = 0;
};

// The whole image: the header (`name`, at most 16 bytes, the media type, the disk size, the
// track table; track index = cylinder * heads + head), then the tracks in order, each sector
// with IDs C, H, R, N, the track's sector count, double density and `fill` bytes. False when
// the name is longer than 16 bytes.
bool BuildBlankDisk(const BlankGeometry& geometry, const std::string& name, unsigned char fill,
                    std::vector<unsigned char>& image);

// The offset of the data of sector `r` (from 1) of track index `track` in an image that
// BuildBlankDisk built with `geometry`.
std::size_t BlankSectorOffset(const BlankGeometry& geometry, int track, int r);

#endif  // FS_BLANK_DISK_H_
