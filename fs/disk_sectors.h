// A disk's sectors as its file system looks for them: by track index and sector number R,
// each with the place of its data in the image's bytes. Listed once from the survey of the
// disk, so that a file system's many small reads cost no further scan of a track.
#ifndef FS_DISK_SECTORS_H_
#define FS_DISK_SECTORS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/d88_reader.h"

struct SectorPlace {
  int c = 0;
  int h = 0;
  int r = 0;
  int n = 0;
  std::int64_t dataStart = 0;  // in the image's bytes
  int dataSize = 0;            // the bytes the image holds for it, cut at the end of the image
};

struct DiskSectors {
  const unsigned char* image = nullptr;  // the whole image, held by the caller
  std::int64_t imageSize = 0;
  int disk = 0;
  int mediaType = -1;
  // By track index, d88::kTrackCount tracks; a track the disk lacks, or one that is
  // unformatted, has no sectors. Each in the order the track's records lie.
  std::vector<std::vector<SectorPlace>> tracks;
};

// Lists disk `disk` of the image whose `size` bytes are at `bytes`, through `reader`, which
// must have those very bytes open (OpenMemory). False when the image has no such disk or its
// header cannot be read; then `out` is left empty.
bool ListDiskSectors(D88Reader& reader, const unsigned char* bytes, std::size_t size, int disk,
                     DiskSectors& out);

// The sector numbered `r` with size code `n` on track index `track`: the first record of the
// track with that R and N, as a read by ID takes the first that matches. Null when there is no
// such record or its data holds fewer than 128 << n bytes.
const SectorPlace* FindSector(const DiskSectors& disk, int track, int r, int n);

// The data of that sector, 128 << n bytes at the pointer; null as FindSector.
const unsigned char* SectorData(const DiskSectors& disk, int track, int r, int n);

#endif  // FS_DISK_SECTORS_H_
