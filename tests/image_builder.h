// Builds D88 images byte by byte for tests, the sample image and fuzz seeds. Every field can
// be set to any value, lies included; the builder fills in only what it is not told.
#ifndef TESTS_IMAGE_BUILDER_H_
#define TESTS_IMAGE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tasvek_test {

using Bytes = std::vector<unsigned char>;

// Writes a little-endian field at `at`, growing `bytes` when it is too short.
void PutLe16(Bytes& bytes, std::size_t at, std::uint32_t value);
void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value);

struct SectorRecord {
  int c = 0;
  int h = 0;
  int r = 0;
  int n = 1;
  int sectorCount = 16;  // the count of the track that this record claims
  int dataSize = -1;     // the data size field; -1 means data.size()
  Bytes data;            // the bytes that actually follow the header
  int density = 0;       // 0x00 double density, 0x40 single
  int deleted = 0;       // 0x10 deleted-data mark
  int status = 0;        // what the controller reported, 0 for a sound sector
};

struct TrackData {
  int track = 0;
  std::vector<SectorRecord> records;
};

struct DiskData {
  std::string name;  // up to 16 bytes, padded with zeros
  int mediaType = 0;
  std::vector<TrackData> tracks;  // stored in this order after the header
  int writeProtect = 0;           // 0x10 protected
};

// The 16-byte header and the data of one record.
Bytes RecordBytes(const SectorRecord& record);

// One disk: the header with its track offsets and disk size filled in, then the tracks.
Bytes BuildDisk(const DiskData& disk);

// The 256-byte contents of sector `r` of `track` on a standard disk: 8 text rows of 32 bytes
// such as "A track 035 sector 15 row 7", so that a cut file shows where each piece came from.
Bytes SectorText(char diskTag, int track, int r);

// The SectorText of `count` consecutive sectors of a standard disk, from sector `r` of `track`.
Bytes RunText(char diskTag, int track, int r, int count);

// A standard two-sided disk: tracks 0..trackCount-1, each with sectors 1..16 of 256 bytes
// (size code 1) holding SectorText, IDs C = track >> 1, H = track & 1.
DiskData StandardDisk(char diskTag, int trackCount);

// A standard disk with only the tracks that tasvek's runs pass through (2..13 and 34..36), so
// that an image stays small.
DiskData CutTracksOnly(char diskTag);

// Drops track `track` from the disk, so that its offset becomes 0.
void RemoveTrack(DiskData& disk, int track);

// A raw sector image (as mformat or mkfs.cpm write one: every sector in order, track by
// track, head by head) as one D88 disk: track index c * heads + h, sectors R = firstR on,
// IDs C = c, H = h, size code n, each record claiming `sectorsPerTrack`.
struct RawGeometry {
  int cylinders = 0;
  int heads = 2;
  int sectorsPerTrack = 0;
  int n = 1;  // 128 << n bytes a sector
  int firstR = 1;
  int mediaType = 0;
};
DiskData DiskOfRawImage(const Bytes& raw, const RawGeometry& geometry);

// Appends to a one-disk image a slot of `slotSize` zero bytes for each of tracks `first` to
// `last`, as a writer of fixed track slots leaves the tracks it never formatted, points those
// tracks' offsets at them and grows the disk size.
Bytes WithZeroSlots(Bytes disk, int first, int last, std::size_t slotSize);

// Concatenates disks into one image, or any pieces of one into a whole.
Bytes Concat(const std::vector<Bytes>& disks);

// `size` bytes of xorshift64 from a fixed seed: arbitrary, and the same on every run
// (bench/make_hostile_images' random.d88, and the tests' file of random bytes).
Bytes XorshiftBytes(std::size_t size);

}  // namespace tasvek_test

#endif  // TESTS_IMAGE_BUILDER_H_
