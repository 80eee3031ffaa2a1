// The files that the put tests give d88put in place of PROG, OP and CAST: each of its right
// size, and unlike every sector of a standard disk, so that a sector left unwritten shows; and
// the hostile images in which a run's sectors lie over other parts of the image.
#ifndef TESTS_PUT_FILES_H_
#define TESTS_PUT_FILES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "tests/image_builder.h"

namespace tasvek_test {

// A file of `length` bytes that differs from every sector of a standard disk.
inline Bytes Changed(char tag, std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>(tag + i % 7);
  }
  return bytes;
}

inline const Bytes kNewProg = Changed('p', 47104);
inline const Bytes kNewOp = Changed('o', 1280);
inline const Bytes kNewCast = Changed('c', 1536);

// The image offset of the record header of sector `r` of `track` in the image of
// CutTracksOnly: tracks 2..13 and 34..36 in that order after the 688-byte header, 16 records of
// 272 bytes each.
inline std::size_t RecordAt(int track, int r) {
  const int index = track <= 13 ? track - 2 : track - 34 + 12;
  return 688 + (static_cast<std::size_t>(index) * 16 + static_cast<std::size_t>(r - 1)) * 272;
}

// 16 bytes of a record header: ID, sector count 16 (or `count`), no marks, data size.
inline Bytes HeaderBytes(int c, int h, int r, int dataSize, int count = 16) {
  return {static_cast<unsigned char>(c),
          static_cast<unsigned char>(h),
          static_cast<unsigned char>(r),
          1,
          static_cast<unsigned char>(count & 0xFF),
          static_cast<unsigned char>(count >> 8),
          0,
          0,
          0,
          0,
          0,
          0,
          0,
          0,
          static_cast<unsigned char>(dataSize & 0xFF),
          static_cast<unsigned char>(dataSize >> 8)};
}

inline void Plant(Bytes& image, std::size_t at, const Bytes& bytes) {
  if (image.size() < at + bytes.size()) {
    image.resize(at + bytes.size(), 0);
  }
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// `image`, a standard disk whose tracks 2..13 and 34 come before track 35, made hostile: the
// first record header of track 35 lies in the last 16 bytes of PROG's first sector, with a
// data size that leads the scan on to the real track 35's second record. A PROG that changes
// those bytes would lose OP's sectors.
inline Bytes WithRunsThatWouldNotReadBack(Bytes image) {
  const std::size_t fakeHeader = 688 + 16 + 240;
  const std::size_t track35 = 688 + std::size_t{13} * 16 * 272;
  Bytes header = {17, 1, 1, 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t dataSize = track35 + 272 - (fakeHeader + 16);
  header.push_back(static_cast<unsigned char>(dataSize & 0xFF));
  header.push_back(static_cast<unsigned char>(dataSize >> 8));
  std::copy(header.begin(), header.end(), image.begin() + static_cast<std::ptrdiff_t>(fakeHeader));
  PutLe32(image, 0x20 + 4 * 35, static_cast<std::uint32_t>(fakeHeader));
  return image;
}

// The image of CutTracksOnly with track 0, one record of 64 bytes, lying 100 bytes into the
// data of PROG's last sector (track 13 sector 8): a PROG put there would rewrite its ID.
inline Bytes WithTrack0InsideProg(Bytes image) {
  const std::size_t at = RecordAt(13, 8) + 16 + 100;
  Plant(image, at, HeaderBytes(0, 0, 1, 64, 1));
  PutLe32(image, 0x20, static_cast<std::uint32_t>(at));
  return image;
}

// The image of CutTracksOnly with disk 0's size ending 100 bytes into the data of PROG's last
// sector, where a header-only disk 1 named "DISK 1" begins: a PROG put there would rename it.
inline Bytes WithDisk1InsideProg(Bytes image) {
  const std::size_t at = RecordAt(13, 8) + 16 + 100;
  PutLe32(image, 0x1C, static_cast<std::uint32_t>(at));
  DiskData disk1;
  disk1.name = "DISK 1";
  Plant(image, at, BuildDisk(disk1));
  return image;
}

// A disk of the tracks of CutTracksOnly, track 13 first in the file.
inline DiskData Track13First() {
  DiskData disk = CutTracksOnly('A');
  std::stable_partition(disk.tracks.begin(), disk.tracks.end(),
                        [](const TrackData& t) { return t.track == 13; });
  return disk;
}

// The image of Track13First whose track 13 starts at offset 0x0B of the disk header, with
// sector 1 there: its data size is the reserved byte 0x19 and the write-protect byte (0x01)
// and its data the header's bytes 0x1B to 0x11A (media type, disk size, track offsets). A
// record of another ID after it leads the scan on to the real sector 2 of track 13, at 960.
inline Bytes WithProgSectorInTheHeader(Bytes image) {
  Bytes header = HeaderBytes(6, 1, 1, 0);
  Plant(image, 0x0B, Bytes(header.begin(), header.end() - 1));
  image[0x1A] = 0x01;
  Plant(image, 0x11B, HeaderBytes(0xFF, 0xFF, 0xFF, 960 - (0x11B + 16)));
  PutLe32(image, 0x20 + 4 * 13, 0x0B);
  return image;
}

// The image of CutTracksOnly with track 0 starting in the last 16 bytes of the disk header,
// one record whose 300 data bytes cover PROG's first sector, header and data.
inline Bytes WithRecordDataOverProg(Bytes image) {
  Plant(image, 0x2A0, HeaderBytes(0, 0, 1, 300, 1));
  PutLe32(image, 0x20, 0x2A0);
  return image;
}

// Disk 0 of tracks 2..12, its track 13 at the disk's end, where disk 1 begins: the name of
// disk 1 is a record header of another ID whose data are the rest of that header, then follow
// the records of track 13, which disk 1 holds and lists in no track.
inline Bytes WithProgInDisk1() {
  DiskData disk = CutTracksOnly('A');
  const TrackData track13 = disk.tracks[11];
  disk.tracks.resize(11);
  Bytes image = BuildDisk(disk);
  PutLe32(image, 0x20 + 4 * 13, static_cast<std::uint32_t>(image.size()));
  Bytes disk1 = BuildDisk(DiskData());
  Plant(disk1, 0, HeaderBytes(0xFF, 0xFF, 99, 688 - 16));
  for (const SectorRecord& record : track13.records) {
    const Bytes bytes = RecordBytes(record);
    disk1.insert(disk1.end(), bytes.begin(), bytes.end());
  }
  PutLe32(disk1, 0x1C, static_cast<std::uint32_t>(disk1.size()));
  return Concat({image, disk1});
}

// The image of CutTracksOnly with a track 0 of 300 records at its end, more than a listing
// holds (256): what PROG's sectors may lie over is not all known.
inline Bytes WithTooManyRecords() {
  DiskData disk = CutTracksOnly('A');
  TrackData track0;
  for (int i = 0; i < 300; ++i) {
    SectorRecord record;
    record.r = i % 250 + 1;
    record.sectorCount = 300;
    track0.records.push_back(record);
  }
  disk.tracks.push_back(track0);
  return BuildDisk(disk);
}

}  // namespace tasvek_test

#endif  // TESTS_PUT_FILES_H_
