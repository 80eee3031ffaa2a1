// Images written byte by byte with every offset of the D88 layout stated here as a number.
// The image builder takes its offsets from d88/d88_layout.h, as the reader does, so a wrong
// offset there would move the reader and the builder's images together; these images stay
// where the layout puts the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_test_fixture.h"

namespace tasvek_test {

namespace {

using LiteralLayoutTest = ReaderTest;

// A disk header, 688 bytes: the name at 0x00 (16 bytes), the write-protect byte at 0x1A, the
// media type at 0x1B, the disk size at 0x1C and the track offset table (164 x 4 bytes) at
// 0x20. The bytes 0x10..0x19 that are not interpreted hold 0xA5, not zeros.
Bytes DiskHeader(const std::string& name, int writeProtect, int mediaType, std::uint32_t diskSize) {
  Bytes header(688, 0);
  std::copy(name.begin(), name.end(), header.begin());
  std::fill(header.begin() + 0x10, header.begin() + 0x1A, 0xA5);
  header[0x1A] = static_cast<unsigned char>(writeProtect);
  header[0x1B] = static_cast<unsigned char>(mediaType);
  PutLe32(header, 0x1C, diskSize);
  return header;
}

void PutTrackOffset(Bytes& disk, int track, std::uint32_t offset) {
  PutLe32(disk, 0x20 + 4 * static_cast<std::size_t>(track), offset);
}

// A record: C, H, R, N at 0..3, the sector count at 4..5, density, deleted mark and status at
// 6..8, the data size at 14..15, then `data`.
void AppendRecord(Bytes& disk, const unsigned char (&id)[4], int sectorCount,
                  const unsigned char (&densityMarkStatus)[3], const Bytes& data) {
  Bytes record(16, 0);
  std::copy(id, id + 4, record.begin());
  PutLe16(record, 4, static_cast<std::uint32_t>(sectorCount));
  std::copy(densityMarkStatus, densityMarkStatus + 3, record.begin() + 6);
  PutLe16(record, 14, static_cast<std::uint32_t>(data.size()));
  record.insert(record.end(), data.begin(), data.end());
  disk.insert(disk.end(), record.begin(), record.end());
}

constexpr unsigned char kPlain[3] = {0x00, 0x00, 0x00};

// Name "0123456789ABCDEF" with 0xA5 at 0x10, write-protect 0x00, media type 0x10, disk size
// 2036. Tracks, in file order:
//   track 2 at 688:    C 1 H 0 R 16 N 1, R 5 N 0, R 3 N 1, all with sector count 3, then a
//                      fourth record R 9 N 1 past that count;
//   track 163 at 1648: C 81 H 1 R 1 N 0, sector count 1, 100 bytes;
//   track 3 at 1764:   C 1 H 1 R 1 N 1, sector count 16 and byte 6 zero, the last record.
// Each record's data bytes all hold one value: 0x16, 0x05, 0x03, 0x09, 0xA3, 0x11.
Bytes LiteralDisk() {
  Bytes disk = DiskHeader("0123456789ABCDEF", 0x00, 0x10, 2036);
  PutTrackOffset(disk, 2, 688);
  AppendRecord(disk, {1, 0, 16, 1}, 3, kPlain, Bytes(256, 0x16));
  AppendRecord(disk, {1, 0, 5, 0}, 3, kPlain, Bytes(128, 0x05));
  // Single density, deleted data, a data error: none of it matters to the reader.
  AppendRecord(disk, {1, 0, 3, 1}, 3, {0x40, 0x10, 0xB0}, Bytes(256, 0x03));
  AppendRecord(disk, {1, 0, 9, 1}, 3, kPlain, Bytes(256, 0x09));
  PutTrackOffset(disk, 163, 1648);
  AppendRecord(disk, {81, 1, 1, 0}, 1, kPlain, Bytes(100, 0xA3));
  PutTrackOffset(disk, 3, 1764);
  AppendRecord(disk, {1, 1, 1, 1}, 16, kPlain, Bytes(256, 0x11));
  return disk;
}

// A header-only disk: name "SECOND", write-protected with 0x10 at 0x1A, media type 0x00.
Bytes SecondDisk() { return DiskHeader("SECOND", 0x10, 0x00, 688); }

TEST_F(LiteralLayoutTest, DiskHeadersAreFoundAndDecodedAtTheirOffsets) {
  ASSERT_EQ(LiteralDisk().size(), 2036u);
  const Bytes shortHeader(687, 0);
  struct CountCase {
    const char* what;
    Bytes image;
    int diskCount;
  };
  const CountCase counts[] = {
      {"a header of exactly 688 bytes", SecondDisk(), 1},
      {"687 bytes are no header", shortHeader, 0},
      {"two disks, a third header cut short", Concat({LiteralDisk(), SecondDisk(), shortHeader}),
       2},
  };
  for (const CountCase& c : counts) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(c.image));
    EXPECT_EQ(reader.GetDiskCount(), c.diskCount);
  }

  struct DiskCase {
    std::int64_t start;
    std::uint32_t diskSize;
    int mediaType;
    std::string name;
  };
  const DiskCase disks[] = {
      {0, 2036, 16, "0123456789ABCDEF"},
      {2036, 688, 0, "SECOND"},
  };
  ASSERT_TRUE(OpenImage(Concat({LiteralDisk(), SecondDisk()})));
  ASSERT_EQ(reader.GetDiskCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reader.GetDiskStart(i), disks[i].start);
    ASSERT_TRUE(reader.SelectDisk(i));
    EXPECT_EQ(reader.GetDiskSize(), disks[i].diskSize);
    EXPECT_EQ(reader.GetMediaType(), disks[i].mediaType);
    EXPECT_EQ(std::string(reader.GetDiskName()), disks[i].name);
  }
}

TEST_F(LiteralLayoutTest, RecordsAreFoundAndDecodedAtTheirOffsets) {
  ASSERT_TRUE(OpenImage(LiteralDisk()));
  ASSERT_TRUE(reader.SelectDisk(0));

  struct SectorCase {
    const char* what;
    int track, c, h, r, n;
    Bytes data;
  };
  const SectorCase sectors[] = {
      {"the first record of track 2", 2, 1, 0, 16, 1, Bytes(256, 0x16)},
      {"16 + 256 bytes on", 2, 1, 0, 5, 0, Bytes(128, 0x05)},
      {"density, mark and status set", 2, 1, 0, 3, 1, Bytes(256, 0x03)},
      {"after the record whose index reaches its count", 2, 1, 0, 9, 1, {}},
      {"the last slot of the track table", 163, 81, 1, 1, 0, Bytes(100, 0xA3)},
      {"sector count 16 at bytes 4..5 with byte 6 zero", 3, 1, 1, 1, 1, Bytes(256, 0x11)},
  };
  for (const SectorCase& c : sectors) {
    SCOPED_TRACE(c.what);
    Bytes dest(300, kUntouched);
    ASSERT_EQ(reader.ReadSector(c.track, c.c, c.h, c.r, c.n, dest.data(), 300),
              static_cast<int>(c.data.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(c.data.size())),
              c.data);
  }

  struct ListCase {
    int track;
    Bytes ids;
  };
  const ListCase listings[] = {
      {2, {1, 0, 16, 1, 1, 0, 5, 0, 1, 0, 3, 1}},
      {163, {81, 1, 1, 0}},
      {3, {1, 1, 1, 1}},
      // The slot after the last track lies outside the table, whatever the media type says.
      {164, {}},
  };
  for (const ListCase& c : listings) {
    SCOPED_TRACE(c.track);
    Bytes dest(64, kUntouched);
    ASSERT_EQ(reader.ListSectorIds(c.track, dest.data(), 64), static_cast<int>(c.ids.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(c.ids.size())), c.ids);
  }
}

TEST_F(LiteralLayoutTest, ANewReaderRunsFromSector16ToSector1OfTheNextTrack) {
  ASSERT_TRUE(OpenImage(LiteralDisk()));
  ASSERT_TRUE(reader.SelectDisk(0));
  Bytes dest(600, kUntouched);
  ASSERT_EQ(reader.ReadSectors(2, 1, 0, 16, 1, dest.data(), 512), 512);
  EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 512), Concat({Bytes(256, 0x16), Bytes(256, 0x11)}));
}

}  // namespace

}  // namespace tasvek_test
