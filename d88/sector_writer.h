// Writing sector data into a D88 image held in memory. Each sector is found as
// D88Reader::ReadSector finds it in the image file: the disk by the same walk of disk size
// fields as Open, the track and the record by the very scan that the reader runs on an image
// in memory (track_scan.h), and its data cut short where the image ends, as a read of the file
// is.
// Only the data bytes of a found sector are ever written; no header byte is. Nothing here
// prints, allocates or throws; every position is 64-bit, and every scan ends at the image's end.
#ifndef D88_SECTOR_WRITER_H_
#define D88_SECTOR_WRITER_H_

#include <cstddef>
#include <cstdint>

#include "d88/track_scan.h"

namespace d88 {

// Where a disk of the image lies: found when Open would count it and SelectDisk read its header.
struct DiskPlace {
  bool found;
  std::int64_t start;  // image offset of its header
  std::uint32_t size;  // its disk size field, the bound for its track offsets
};

// Disk `index` (0-based) as D88Reader::Open and SelectDisk find it: not found for an index
// outside 0..kMaxDisks - 1 or past the last complete disk header.
DiskPlace FindDisk(ImageBytes image, int index);

// Looks for the sector with ID (c, h, r, n) in `track` of `disk`, with the scan of ReadSector
// on an image in memory (track_scan.h). Why it is not there: kNoDisk when the disk was not
// found, kNoTrack for a track outside 0..kTrackCount - 1 (as ReadSectors says of a run that
// goes past the last track), else as the scan ends. An ID outside 0..255 is never found
// (kNoSuchId or whatever ends the scan first).
SectorPlace FindSector(ImageBytes image, const DiskPlace& disk, int track, int c, int h, int r,
                       int n);

// Copies `len` bytes from `src` over the found sector's data from byte `at` of the data on, in
// `image` (`size` bytes, the image that `place` was found in). False, and nothing written, when
// the place is not found or the bytes `at`..`at + len` do not lie within the data the image
// holds (`at` or `len` negative too).
bool WriteSectorData(unsigned char* image, std::size_t size, const SectorPlace& place, int at,
                     const unsigned char* src, int len);

}  // namespace d88

#endif  // D88_SECTOR_WRITER_H_
