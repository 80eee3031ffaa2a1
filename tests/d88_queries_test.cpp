/*
 * Checks what the reader's queries answer about disks, tracks, record headers and raw bytes, on
 * images built from DiskData or written byte by byte. Several tests take one reader through its
 * states in order: no image, an image without a selected disk, a selected disk, a failed selection
 * and a closed image. Opening an image selects no disk, so queries about a disk give -1, 0 or an
 * empty string until SelectDisk succeeds. The listing tests fill the destination with a marker
 * first, so that a write past the returned length shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_test_fixture.h"

namespace tasvek_test {

namespace {

// The name and media type are set before the build; two standard tracks follow the header, so each
// disk is longer than its header alone.
DiskData NamedDisk(const std::string& name, int mediaType) {
  DiskData disk = StandardDisk('A', 2);
  disk.name = name;
  disk.mediaType = mediaType;
  return disk;
}

// The reader fixture under a suite of the queries' own.
class ReaderQueriesTest : public ReaderTest {};

// Covers the disk count, media type and name through every change of state; the steps build on
// each other, so their order matters.
TEST_F(ReaderQueriesTest, QueriesFollowTheReaderState) {
  EXPECT_EQ(reader.GetDiskCount(), 0);
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetDiskName(), "");

  // The three disks differ in both name and media type, so an answer left over from another disk
  // would show.
  ASSERT_TRUE(
      OpenImage(Concat({BuildDisk(NamedDisk("FIRST", 0x00)), BuildDisk(NamedDisk("SECOND", 0x10)),
                        BuildDisk(NamedDisk("THIRD", 0x20))})));
  EXPECT_EQ(reader.GetDiskCount(), 3);
  EXPECT_EQ(reader.GetMediaType(), -1) << "no disk selected yet";
  EXPECT_STREQ(reader.GetDiskName(), "");

  ASSERT_TRUE(reader.SelectDisk(1));
  EXPECT_EQ(reader.GetMediaType(), 0x10);
  EXPECT_STREQ(reader.GetDiskName(), "SECOND");
  ASSERT_TRUE(reader.SelectDisk(2));
  EXPECT_EQ(reader.GetMediaType(), 0x20);
  EXPECT_STREQ(reader.GetDiskName(), "THIRD");

  // Index 3 is one past the last disk. The failed call also drops disk 2, which was current, but
  // the image stays open and its count holds.
  EXPECT_FALSE(reader.SelectDisk(3));
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetDiskName(), "");
  EXPECT_EQ(reader.GetDiskCount(), 3);

  EXPECT_FALSE(reader.Open(dir.File("missing.d88").c_str()));
  EXPECT_EQ(reader.GetDiskCount(), 3) << "a failed Open leaves the count as it was";

  // The disk is selected before the image is closed, so the -1 and the empty name below prove that
  // closing clears them.
  ASSERT_TRUE(OpenImage(BuildDisk(NamedDisk("CLOSED", 0x20))));
  ASSERT_TRUE(reader.SelectDisk(0));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetDiskCount(), 0);
  EXPECT_EQ(reader.GetMediaType(), -1);
  EXPECT_STREQ(reader.GetDiskName(), "") << "closing the image leaves no disk current";
}

TEST_F(ReaderQueriesTest, DiskStartsAndSizesFollowTheDiskSizeFields) {
  EXPECT_EQ(reader.GetDiskStart(0), -1);
  EXPECT_EQ(reader.GetDiskSize(), 0u);

  const Bytes first = BuildDisk(NamedDisk("FIRST", 0x00));
  const Bytes second = BuildDisk(NamedDisk("SECOND", 0x10));
  Bytes third = BuildDisk(DiskData{});
  // A size field of 2^31 or more is a plain distance: the next disk would lie past the end.
  PutLe32(third, d88::kDiskSizeOffset, 0xFFFFFFF0u);
  ASSERT_TRUE(OpenImage(Concat({first, second, third})));
  // A disk starts at the sum of the size fields before it: 0, then the first size, then the first
  // two together. The third disk's own field cannot move its start.
  const std::int64_t starts[] = {0, static_cast<std::int64_t>(first.size()),
                                 static_cast<std::int64_t>(first.size() + second.size())};
  const std::uint32_t sizes[] = {static_cast<std::uint32_t>(first.size()),
                                 static_cast<std::uint32_t>(second.size()), 0xFFFFFFF0u};
  ASSERT_EQ(reader.GetDiskCount(), 3);
  EXPECT_EQ(reader.GetDiskSize(), 0u) << "no disk selected yet";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Asked before SelectDisk, so in the first round it answers with no disk current: a start
    // depends on the image and the index, not on the selection.
    EXPECT_EQ(reader.GetDiskStart(i), starts[i]);
    ASSERT_TRUE(reader.SelectDisk(i));
    EXPECT_EQ(reader.GetDiskSize(), sizes[i]);
  }
  EXPECT_EQ(reader.GetDiskStart(-1), -1);
  EXPECT_EQ(reader.GetDiskStart(3), -1);
  // The size goes back to 0 although disk 2, with its very large size, was current just before.
  EXPECT_FALSE(reader.SelectDisk(3));
  EXPECT_EQ(reader.GetDiskSize(), 0u);

  // A size field of 0 makes every disk start where the first one did.
  Bytes repeated = BuildDisk(DiskData{});
  // The next header is sought at 0 + 0, so the search never moves on and only the limit of 64
  // disks ends it. Index 63 is then the last valid one.
  PutLe32(repeated, d88::kDiskSizeOffset, 0);
  ASSERT_TRUE(OpenImage(repeated));
  ASSERT_EQ(reader.GetDiskCount(), 64);
  EXPECT_EQ(reader.GetDiskStart(63), 0);
  EXPECT_EQ(reader.GetDiskStart(64), -1);

  ASSERT_TRUE(reader.SelectDisk(0));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetDiskStart(0), -1);
  EXPECT_EQ(reader.GetDiskSize(), 0u);
}

TEST_F(ReaderQueriesTest, TheDiskNameEndsAtItsFirstZeroByte) {
  struct NameCase {
    std::string field;  // the 16 bytes of the header's name field, and the byte at 0x10 if given
    std::string name;
    int mediaType;
  };
  // A full 16-byte name has no zero to end it, so the '!' put at 0x10 shows whether the reader
  // stops at the field's end. The explicit length 16 keeps the bytes after the embedded zero.
  // Media type 0xFF must come back as 255: read as a signed byte it would be -1, the answer for no
  // disk.
  const NameCase cases[] = {
      {"0123456789ABCDEF", "0123456789ABCDEF", 0xFF},
      {"0123456789ABCDEF!", "0123456789ABCDEF", 0x01},
      {std::string("AB\0JUNKJUNKJUNK!", 16), "AB", 0x00},
      {std::string(16, '\0'), "", 0x80},
      {"\x1B[2J\xFF", "\x1B[2J\xFF", 0x20},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = BuildDisk(NamedDisk(c.field, c.mediaType));
    // The 17th character lies outside the name field, so it is written straight into the finished
    // image.
    if (c.field.size() > 16) {
      image[0x10] = static_cast<unsigned char>(c.field[16]);
    }
    ASSERT_TRUE(OpenImage(image));
    ASSERT_TRUE(reader.SelectDisk(0));
    EXPECT_EQ(std::string(reader.GetDiskName()), c.name);
    EXPECT_EQ(reader.GetMediaType(), c.mediaType);
  }
}

// Track 3 (C 1, H 1) holds `count` records with R = 1, 9, 2, 10, ... (an interleave), all
// claiming `count` as the track's sector count unless `edit` says otherwise.
Bytes InterleavedTrackImage(int count, void (*edit)(std::vector<SectorRecord>&) = nullptr) {
  DiskData disk;
  TrackData track{3, {}};
  for (int i = 0; i < count; ++i) {
    SectorRecord record;
    record.c = 1;
    record.h = 1;
    // Even positions count up from 1 and odd ones from 9: i = 0, 1, 2, 3 give 1, 9, 2, 10, and i =
    // 14, 15 give 8, 16. With 16 records each number from 1 to 16 occurs once.
    record.r = i % 2 == 0 ? 1 + i / 2 : 9 + i / 2;
    record.sectorCount = count;
    // Record i carries 16 * i bytes, none for the first. The lengths all differ, so a listing
    // finds the next header only by using each record's own data size.
    record.data = Bytes(static_cast<std::size_t>(16 * i), 0xAA);
    track.records.push_back(record);
  }
  // Runs once all records exist, so an edit can reach any of them and override the count set
  // above.
  if (edit != nullptr) {
    edit(track.records);
  }
  disk.tracks.push_back(track);
  return BuildDisk(disk);
}

// Repeats the R sequence of InterleavedTrackImage, so the two formulas must change together. Each
// ID takes four bytes, C, H, R and N, which makes ten records 40 bytes.
Bytes Ids(int count) {
  Bytes ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back(1);
    ids.push_back(1);
    ids.push_back(static_cast<unsigned char>(i % 2 == 0 ? 1 + i / 2 : 9 + i / 2));
    ids.push_back(1);
  }
  return ids;
}

TEST_F(ReaderQueriesTest, ListSectorIdsListsTheRecordsInFileOrder) {
  struct ListCase {
    const char* what;
    Bytes image;
    int track;
    int len;
    int expected;
    Bytes ids;
  };
  const Bytes sixteen = InterleavedTrackImage(16);
  // The cut falls at 688 + 96 + 240 + 10 = 1034 bytes, which leaves six whole records and part of
  // a seventh header.
  Bytes cutShort = sixteen;
  // Ends 10 bytes into the header of record 6, after the data of record 5.
  cutShort.resize(d88::kHeaderSize + 6 * 16 + 16 * (0 + 1 + 2 + 3 + 4 + 5) + 10);
  // Only whole IDs are written: a length of 43 has room for 43 / 4 = 10 of them, 40 bytes. A
  // record at index i ends the listing once i + 1 reaches its own count, so a count of 5 at index
  // 4 gives five IDs, 20 bytes.
  const ListCase cases[] = {
      {"all 16 records", sixteen, 3, 64, 64, Ids(16)},
      {"more room than records", sixteen, 3, 100, 64, Ids(16)},
      {"the first 10 records", sixteen, 3, 40, 40, Ids(10)},
      {"a length that is not a multiple of 4", sixteen, 3, 43, 40, Ids(10)},
      {"length 3", sixteen, 3, 3, 0, {}},
      {"length 0", sixteen, 3, 0, 0, {}},
      {"negative length", sixteen, 3, -4, 0, {}},
      {"missing track", sixteen, 2, 64, 0, {}},
      {"track 164", sixteen, 164, 64, 0, {}},
      {"a record header cut short ends the listing", cutShort, 3, 64, 24, Ids(6)},
      {"the record whose index reaches its count ends the listing",
       InterleavedTrackImage(16, [](std::vector<SectorRecord>& r) { r[4].sectorCount = 5; }), 3, 64,
       20, Ids(5)},
      {"a sector count of 0 goes on until dest is full",
       InterleavedTrackImage(4,
                             [](std::vector<SectorRecord>& r) {
                               // No index + 1 ever equals 0, so such a count cannot end the
                               // listing. Four IDs fill the 16 bytes first.
                               for (SectorRecord& record : r) {
                                 record.sectorCount = 0;
                               }
                             }),
       3, 16, 16, Ids(4)},
      {"... or the end of the file",
       InterleavedTrackImage(4,
                             [](std::vector<SectorRecord>& r) {
                               // The same records with room for 16 IDs: the track is the last
                               // thing in the file, so the fifth header cannot be read.
                               for (SectorRecord& record : r) {
                                 record.sectorCount = 0;
                               }
                             }),
       3, 64, 16, Ids(4)},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(c.image));
    ASSERT_TRUE(reader.SelectDisk(0));
    Bytes dest(128, kUntouched);
    // An ASSERT, because the ranges below are cut at the expected length and mean nothing if
    // another count came back.
    ASSERT_EQ(reader.ListSectorIds(c.track, dest.data(), c.len), c.expected);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.expected), c.ids);
    // Covers the unused room within `len` as well as the bytes beyond it.
    EXPECT_EQ(Bytes(dest.begin() + c.expected, dest.end()),
              Bytes(dest.size() - static_cast<std::size_t>(c.expected), kUntouched));
  }
}

// The same call gives 0 without an image, 0 without a selected disk, 64 for 16 records of four
// bytes, and 0 again after a failed selection.
TEST_F(ReaderQueriesTest, ListSectorIdsNeedsACurrentDisk) {
  unsigned char dest[64];
  EXPECT_EQ(reader.ListSectorIds(3, dest, sizeof dest), 0);
  ASSERT_TRUE(OpenImage(InterleavedTrackImage(16)));
  EXPECT_EQ(reader.ListSectorIds(3, dest, sizeof dest), 0);
  ASSERT_TRUE(reader.SelectDisk(0));
  EXPECT_EQ(reader.ListSectorIds(3, dest, sizeof dest), 64);
  EXPECT_FALSE(reader.SelectDisk(1));
  EXPECT_EQ(reader.ListSectorIds(3, dest, sizeof dest), 0);
}

// A disk whose header bytes are set one by one: write protect 0x1A, media type 0x1B, disk
// size 0x1C, track 3 at 0x2C; track 3 holds three records written out in full.
Bytes LiteralDisk(unsigned char writeProtect) {
  // 0x2B0 is 688, the length of the header, so the records start right behind it.
  Bytes image(0x2B0, 0);
  image[0x1A] = writeProtect;
  image[0x1B] = 0x20;
  image[0x2C] = 0xB0;  // track 3 at 0x02B0
  image[0x2D] = 0x02;
  // The data sizes are 2, 0 and 1, so the headers start at 688, 706 and 722 and the image ends at
  // 739. The third record claims a count of 0.
  const unsigned char records[] = {
      // C  H  R  N  count      dens  del   stat  (not interpreted)       data size
      1, 1, 1, 1, 3, 0, 0x40, 0x00, 0xB0, 0, 0, 0, 0, 0, 2, 0, 'a', 'b',  //
      1, 1, 2, 1, 3, 0, 0x00, 0x10, 0x00, 9, 9, 9, 9, 9, 0, 0,            //
      1, 1, 3, 2, 0, 0, 0x00, 0x00, 0xF0, 0, 0, 0, 0, 0, 1, 0, 'c'};
  image.resize(0x2B0 + sizeof records);
  std::copy(std::begin(records), std::end(records), image.begin() + 0x2B0);
  // 739 is 0x02E3, so two bytes hold it and the upper two stay 0. The field must match the real
  // length, or the disks after this one in a joined image would not be found.
  image[0x1C] = static_cast<unsigned char>(image.size());
  image[0x1D] = static_cast<unsigned char>(image.size() >> 8);
  return image;
}

TEST_F(ReaderQueriesTest, WriteProtectAndTrackOffsetsFollowTheCurrentDisk) {
  EXPECT_EQ(reader.GetWriteProtect(), -1);
  EXPECT_EQ(reader.GetTrackOffset(3), 0u);
  // 0x5A is neither of the other two values: the byte must come back as stored, not reduced to a
  // yes or no.
  ASSERT_TRUE(OpenImage(Concat({LiteralDisk(0x10), LiteralDisk(0x00), LiteralDisk(0x5A)})));
  EXPECT_EQ(reader.GetWriteProtect(), -1) << "no disk selected yet";
  EXPECT_EQ(reader.GetTrackOffset(3), 0u);
  const int expected[] = {0x10, 0x00, 0x5A};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(reader.SelectDisk(i));
    EXPECT_EQ(reader.GetWriteProtect(), expected[i]);
    EXPECT_EQ(reader.GetMediaType(), 0x20);
    // The offset counts from the start of the disk, so it is 688 on all three, although they begin
    // at 0, 739 and 1478 in the image.
    EXPECT_EQ(reader.GetTrackOffset(3), 688u);
    // A track that is absent and a number outside 0..163 both give 0.
    EXPECT_EQ(reader.GetTrackOffset(2), 0u);
    EXPECT_EQ(reader.GetTrackOffset(-1), 0u);
    EXPECT_EQ(reader.GetTrackOffset(164), 0u);
  }
  EXPECT_FALSE(reader.SelectDisk(3));
  EXPECT_EQ(reader.GetWriteProtect(), -1);
  EXPECT_EQ(reader.GetTrackOffset(3), 0u) << "a failed SelectDisk leaves no track table";
  ASSERT_TRUE(reader.SelectDisk(0));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetWriteProtect(), -1);
  EXPECT_EQ(reader.GetTrackOffset(3), 0u);
}

TEST_F(ReaderQueriesTest, GetImageSizeIsTheSizeOfTheOpenFile) {
  EXPECT_EQ(reader.GetImageSize(), -1);
  ASSERT_TRUE(OpenImage(LiteralDisk(0)));
  EXPECT_EQ(reader.GetImageSize(), 739);
  // Too short for a header and so without a disk, yet still an open image with a size.
  ASSERT_TRUE(OpenImage(Bytes(100, 0)));
  EXPECT_EQ(reader.GetImageSize(), 100);
  // The seek to the end does not disturb the reads that follow.
  ASSERT_TRUE(OpenImage(LiteralDisk(0)));
  ASSERT_TRUE(reader.SelectDisk(0));
  EXPECT_EQ(reader.GetImageSize(), 739);
  unsigned char data[4] = {};
  // Four bytes are asked for, but the record's data size is 2, so two are returned.
  EXPECT_EQ(reader.ReadSector(3, 1, 1, 1, 1, data, 4), 2);
  EXPECT_EQ(data[1], 'b');
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetImageSize(), -1);
}

TEST_F(ReaderQueriesTest, ReadImageBytesGivesTheFileAsItLies) {
  unsigned char bytes[8] = {};
  EXPECT_EQ(reader.ReadImageBytes(0, bytes, 8), 0) << "no image open";
  // Each byte holds its own offset, so a value read back tells where it came from. The image has
  // no disk header to speak of and none is selected: raw reads need only an open image.
  Bytes image(100, 0);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<unsigned char>(i);
  }
  ASSERT_TRUE(OpenImage(image));
  EXPECT_EQ(reader.ReadImageBytes(10, bytes, 4), 4);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[3], 13);
  // Offsets 97 to 99 are the last three bytes. bytes[3] still holds the 13 from the read before,
  // which is how the check below sees that it was not written.
  EXPECT_EQ(reader.ReadImageBytes(97, bytes, 8), 3) << "the file ends first";
  EXPECT_EQ(bytes[2], 99);
  EXPECT_EQ(bytes[3], 13) << "bytes past the result are untouched";
  // An offset equal to the size is already past the last byte.
  EXPECT_EQ(reader.ReadImageBytes(100, bytes, 8), 0);
  EXPECT_EQ(reader.ReadImageBytes(-1, bytes, 8), 0);
  EXPECT_EQ(reader.ReadImageBytes(0, bytes, 0), 0);
}

TEST_F(ReaderQueriesTest, ListRecordHeadersGivesWholeHeadersInFileOrder) {
  const Bytes image = LiteralDisk(0);
  // The ranges skip the data between the headers: two bytes after the first, none after the
  // second, so the third begins where the second ends.
  const Bytes first(image.begin() + 688, image.begin() + 704);
  const Bytes second(image.begin() + 706, image.begin() + 722);
  const Bytes third(image.begin() + 722, image.begin() + 738);
  Bytes cutShort = image;
  cutShort.resize(730);  // 8 bytes into the third header
  Bytes firstCutShort = image;
  firstCutShort.resize(700);  // 12 bytes into the first header
  struct ListCase {
    const char* what;
    Bytes image;
    int track;
    int len;
    Bytes headers;
  };
  // Only whole 16-byte headers are given: 40 bytes of room hold two, 15 hold none.
  const ListCase cases[] = {
      // The third record's count of 0 does not end the listing; the end of the file does.
      {"all three", image, 3, 64, Concat({first, second, third})},
      {"room for two and a half", image, 3, 40, Concat({first, second})},
      {"room for less than one", image, 3, 15, {}},
      {"negative room", image, 3, -16, {}},
      {"a header cut short ends the listing", cutShort, 3, 64, Concat({first, second})},
      {"the first header cut short", firstCutShort, 3, 64, {}},
      {"missing track", image, 2, 64, {}},
      {"track 164", image, 164, 64, {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(c.image));
    ASSERT_TRUE(reader.SelectDisk(0));
    Bytes dest(80, kUntouched);
    const int written = reader.ListRecordHeaders(c.track, dest.data(), c.len);
    ASSERT_EQ(written, static_cast<int>(c.headers.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + written), c.headers);
    EXPECT_EQ(Bytes(dest.begin() + written, dest.end()),
              Bytes(dest.size() - c.headers.size(), kUntouched));
  }
  // The same records as ListSectorIds, with the same ends.
  ASSERT_TRUE(OpenImage(image));
  ASSERT_TRUE(reader.SelectDisk(0));
  unsigned char ids[16];
  ASSERT_EQ(reader.ListSectorIds(3, ids, sizeof ids), 12);
  // The extra parentheses keep the macro from splitting the braced list at its commas. The third
  // ID ends in 2, the size code of that record.
  EXPECT_EQ(Bytes(ids, ids + 12), (Bytes{1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 3, 2}));
  unsigned char headers[48];
  // Disk 0 was current until here; the failed call leaves none, so the track listed above can no
  // longer be found.
  EXPECT_FALSE(reader.SelectDisk(1));
  EXPECT_EQ(reader.ListRecordHeaders(3, headers, sizeof headers), 0) << "no disk current";
}

}  // namespace

}  // namespace tasvek_test
