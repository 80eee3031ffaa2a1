// Byte layout of a D88 disk image. Every multi-byte field is little-endian.
//
// Image file: disks stored back to back. Disk 0 starts at offset 0; disk k + 1 starts at
// (start of disk k) + (disk size of disk k).
//
// Disk header, 688 bytes:
//   offset  size  field
//   0x00      16  disk name (the bytes before the first zero byte)
//   0x10      10  not interpreted
//   0x1A       1  write protect: 0x00 not protected, 0x10 protected
//   0x1B       1  media type
//   0x1C       4  disk size: from the start of this disk to the start of the next
//   0x20     656  track offset table: 164 x 32-bit, counted from the start of the disk
//
// Sector record: a 16-byte header, then the sector's data:
//   offset  size  field
//   0          1  C, cylinder       1   1  H, head
//   2          1  R, sector number  3   1  N, size code (nominal size 128 << N)
//   4          2  sector count: records in this track
//   6          1  density: 0x00 double (MFM), 0x40 single (FM)
//   7          1  deleted-data mark: 0x00 normal, 0x10 deleted data
//   8          1  status the controller reported when the disk was imaged, 0x00 normal
//   9          5  not interpreted
//   14         2  data size: data bytes that follow the header
//
// Track index t = 2 * cylinder + head.
#ifndef D88_D88_LAYOUT_H_
#define D88_D88_LAYOUT_H_

#include <cstdint>

// The layout's names live in a namespace of their own, so that a program that includes the
// reader's header keeps its own kHeaderSize or ReadLe16.
namespace d88 {

constexpr int kMaxDisks = 64;
constexpr int kTrackCount = 164;
constexpr int kHeaderSize = 0x2B0;
constexpr int kSectorHeaderSize = 16;

constexpr int kDiskNameOffset = 0x00;
constexpr int kDiskNameSize = 16;
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaTypeOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;

constexpr int kRecordCylinderOffset = 0;
constexpr int kRecordHeadOffset = 1;
constexpr int kRecordSectorOffset = 2;
constexpr int kRecordSizeCodeOffset = 3;
constexpr int kRecordSectorCountOffset = 4;
constexpr int kRecordDensityOffset = 6;
constexpr int kRecordDeletedOffset = 7;
constexpr int kRecordStatusOffset = 8;
constexpr int kRecordDataSizeOffset = 14;

// The write-protect byte of a protected disk, the deleted-data mark of a record, and the
// status that the controller reported for a sector written with deleted data.
constexpr int kWriteProtected = 0x10;
constexpr int kDeletedDataMark = 0x10;
constexpr int kDeletedDataStatus = 0x10;

// The media type byte of each kind of disk.
constexpr int kMedia2D = 0x00;
constexpr int kMedia2DD = 0x10;
constexpr int kMedia2HD = 0x20;
constexpr int kMedia1D = 0x30;
constexpr int kMedia1DD = 0x40;

// The two sides of a cylinder are consecutive tracks.
constexpr int CylinderOfTrack(int track) { return track >> 1; }
constexpr int HeadOfTrack(int track) { return track & 1; }

static_assert(kTrackTableOffset + 4 * kTrackCount == kHeaderSize,
              "the track offset table ends the disk header");
static_assert(kDiskSizeOffset + 4 == kTrackTableOffset, "the disk size precedes the track table");
static_assert(kRecordDataSizeOffset + 2 == kSectorHeaderSize,
              "the data size ends the record header");

// Each byte is widened to 32 bits before it is shifted, so no shift overflows an int.
inline std::uint16_t ReadLe16(const unsigned char* p) {
  return static_cast<std::uint16_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8));
}

inline std::uint32_t ReadLe32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

}  // namespace d88

#endif  // D88_D88_LAYOUT_H_
