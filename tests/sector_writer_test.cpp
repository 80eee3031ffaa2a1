// The sector writer finds each sector in an image in memory where the reader reads it from the
// file: for every row the same sector, the same bytes, or nothing in both; and it writes only
// where the image holds the sector's data.
#include "d88/sector_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_test_fixture.h"

namespace tasvek_test {

namespace {

struct FindCase {
  const char* what;
  std::function<Bytes()> image;
  int disk, track, c, h, r, n;
  D88ReadStop stop;  // kNone: found
  int dataInImage;   // when found
};

Bytes Standard() { return BuildDisk(CutTracksOnly('A')); }

// The standard image with track 35's offset set to `offset`.
Bytes WithTrack35At(std::uint32_t offset) {
  Bytes image = Standard();
  // Table entries start at 0x20 and take four bytes each, so track 35's is at 32 + 140 = 172
  // (0xAC). The image's length and its disk size field stay as they were.
  PutLe32(image, 0x20 + 4 * 35, offset);
  return image;
}

// The reader fixture under a suite of the sector writer's own.
class SectorWriterTest : public ReaderTest {};

TEST_F(SectorWriterTest, TheWriterFindsEachSectorWhereTheReaderReadsIt) {
  const std::size_t size = Standard().size();
  const auto sizeField = static_cast<std::uint32_t>(size);
  const FindCase cases[] = {
      {"a sector of a standard track", Standard, 0, 35, 17, 1, 15, 1, D88ReadStop::kNone, 256},
      {"cylinder 273 is no ID byte, not 17", Standard, 0, 35, 273, 1, 15, 1, D88ReadStop::kNoSuchId,
       0},
      {"a sector number the track lacks", Standard, 0, 35, 17, 1, 17, 1, D88ReadStop::kNoSuchId, 0},
      {"another size code", Standard, 0, 35, 17, 1, 15, 2, D88ReadStop::kNoSuchId, 0},
      {"track 164", Standard, 0, 164, 82, 0, 1, 1, D88ReadStop::kNoTrack, 0},
      {"track -1", Standard, 0, -1, 0, 0, 1, 1, D88ReadStop::kNoTrack, 0},
      {"a missing track", Standard, 0, 20, 10, 0, 1, 1, D88ReadStop::kNoTrack, 0},
      {"an offset past the disk size", [&] { return WithTrack35At(sizeField + 1); }, 0, 35, 17, 1,
       15, 1, D88ReadStop::kOffsetPastDisk, 0},
      {"an offset equal to the disk size, where the image ends",
       [&] { return WithTrack35At(sizeField); }, 0, 35, 17, 1, 15, 1, D88ReadStop::kTrackUnreadable,
       0},
      {"a first record of sector count 0",
       [] {
         DiskData disk = CutTracksOnly('A');
         disk.tracks[13].records[0].sectorCount = 0;  // track 35
         return BuildDisk(disk);
       },
       0, 35, 17, 1, 15, 1, D88ReadStop::kCountZeroEndsScan, 0},
      {"sector counts that run past the end of the image",
       [] {
         DiskData disk = CutTracksOnly('A');
         for (SectorRecord& record : disk.tracks.back().records) {
           record.sectorCount = 40;
           record.r += 100;
         }
         return BuildDisk(disk);
       },
       0, 36, 18, 0, 3, 1, D88ReadStop::kEndOfFile, 0},
      {"data cut short by the end of the image",
       [] {
         Bytes image = Standard();
         image.resize(image.size() - 100);
         return image;
       },
       0, 36, 18, 0, 16, 1, D88ReadStop::kNone, 156},
      {"disk 1 of two",
       [] {
         return Concat({Standard(), BuildDisk(StandardDisk('B', 40))});
       },
       1, 35, 17, 1, 15, 1, D88ReadStop::kNone, 256},
      {"disk 2 of two",
       [] {
         return Concat({Standard(), BuildDisk(StandardDisk('B', 40))});
       },
       2, 35, 17, 1, 15, 1, D88ReadStop::kNoDisk, 0},
      {"no complete disk header", [] { return Bytes(687, 0); }, 0, 35, 17, 1, 15, 1,
       D88ReadStop::kNoDisk, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes image = c.image();
    const d88::ImageBytes bytes{image.data(), image.size()};
    const d88::SectorPlace place =
        d88::FindSector(bytes, d88::FindDisk(bytes, c.disk), c.track, c.c, c.h, c.r, c.n);
    EXPECT_EQ(place.stop, c.stop);

    ASSERT_TRUE(OpenImage(image));
    reader.SelectDisk(c.disk);
    Bytes read(512, kUntouched);
    const int got = reader.ReadSector(c.track, c.c, c.h, c.r, c.n, read.data(), 512);
    if (c.stop != D88ReadStop::kNone) {
      EXPECT_EQ(got, 0);
      // The reader names a track outside 0..163 a bad argument; a run past the last track, as
      // the writer, a missing track.
      if (c.track >= 0 && c.track <= 163) {
        EXPECT_EQ(reader.GetLastReadStop(), c.stop) << "one cause for the reader and the writer";
      }
      continue;
    }
    EXPECT_EQ(place.dataInImage, c.dataInImage);
    ASSERT_EQ(got, c.dataInImage);
    const auto start = image.begin() + d88::DataStart(place);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + got, start));

    // Written over, the sector reads back as what was written; past its data, nothing is.
    Bytes copy = image;
    const Bytes bytesIn(static_cast<std::size_t>(c.dataInImage), 0x5A);
    EXPECT_FALSE(
        d88::WriteSectorData(copy.data(), copy.size(), place, 1, bytesIn.data(), c.dataInImage));
    EXPECT_EQ(copy, image);
    ASSERT_TRUE(
        d88::WriteSectorData(copy.data(), copy.size(), place, 0, bytesIn.data(), c.dataInImage));
    ASSERT_TRUE(OpenImage(copy));
    reader.SelectDisk(c.disk);
    EXPECT_EQ(reader.ReadSector(c.track, c.c, c.h, c.r, c.n, read.data(), 512), c.dataInImage);
    EXPECT_TRUE(std::equal(bytesIn.begin(), bytesIn.end(), read.begin()));
    for (std::size_t at = 0; at < image.size(); ++at) {
      const bool inData = at >= static_cast<std::size_t>(d88::DataStart(place)) &&
                          at < static_cast<std::size_t>(d88::DataStart(place) + c.dataInImage);
      ASSERT_TRUE(inData || copy[at] == image[at]) << "byte " << at << " outside the sector's data";
    }
  }
}

}  // namespace

}  // namespace tasvek_test
