// Why a read gave less than asked: GetLastReadStop and GetLastReadStopRecord after each kind
// of failure, and after reads that gave all.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_test_fixture.h"

namespace tasvek_test {

namespace {

using ReadStopTest = ReaderTest;

// One read on disk 0 of an image built from a small standard disk (tracks 0..5, sectors 1..16
// of 256 bytes), changed first as a DiskData, then as bytes.
struct StopCase {
  // `change` edits the disk before it is built and `cut` the finished bytes, so a cut leaves the
  // size field and track table as they were. `record` is the position of the record in its track,
  // from 0, so sector R 4 is record 3; it is -1 where no single record is to blame.
  const char* what;
  std::function<void(DiskData&)> change;
  std::function<void(Bytes&)> cut;
  bool run;  // ReadSectors rather than ReadSector
  int track;
  int r;
  int n;
  int length;  // maxLen or length
  int result;
  D88ReadStop stop;
  int record;
};

TEST_F(ReadStopTest, EachFailureSaysWhy) {
  const auto none = [](DiskData&) {};
  const auto keep = [](Bytes&) {};
  // The image ends `drop` bytes before the end of the last sector of track 5.
  const auto dropLast = [](std::size_t drop) {
    // `drop` is captured by value because the returned function runs long after this call has
    // ended.
    return [drop](Bytes& b) { b.resize(b.size() - drop); };
  };
  // A run of 1280 from R 15 of track 2 takes R 15 and 16, then R 1 to 3 of track 3; without track
  // 3 it ends at 512. ReadSector counts part of a sector, 128 of 256 bytes, while the run that
  // meets a short R 2 reports only the 512 bytes of the sectors before it. A count of 0 ends the
  // scan even on the sector asked for.
  const StopCase cases[] = {
      {"a whole sector", none, keep, false, 3, 4, 1, 256, 256, D88ReadStop::kNone, -1},
      {"less than the sector holds", none, keep, false, 3, 4, 1, 100, 100, D88ReadStop::kNone, -1},
      {"maxLen 0 on a sector that is there", none, keep, false, 3, 4, 1, 0, 0, D88ReadStop::kNone,
       -1},
      {"a whole run across tracks", none, keep, true, 2, 15, 1, 1280, 1280, D88ReadStop::kNone, -1},
      {"a run of length 0", none, keep, true, 2, 15, 1, 0, 0, D88ReadStop::kNone, -1},
      {"missing track", [](DiskData& d) { RemoveTrack(d, 3); }, keep, false, 3, 4, 1, 256, 0,
       D88ReadStop::kNoTrack, -1},
      {"a run into a missing track", [](DiskData& d) { RemoveTrack(d, 3); }, keep, true, 2, 15, 1,
       1280, 512, D88ReadStop::kNoTrack, -1},
      {"offset past the disk", none,
       [](Bytes& b) {
         // One byte past the end is refused by the offset alone, before any header is read.
         PutLe32(b, d88::kTrackTableOffset + 4 * 3, static_cast<std::uint32_t>(b.size() + 1));
       },
       false, 3, 4, 1, 256, 0, D88ReadStop::kOffsetPastDisk, -1},
      {"offset at the disk's end: no first header", none,
       [](Bytes& b) {
         // An offset equal to the disk's size passes that test, and the read of the first header
         // then finds nothing. In this image the disk ends where the file does.
         PutLe32(b, d88::kTrackTableOffset + 4 * 3, static_cast<std::uint32_t>(b.size()));
       },
       false, 3, 4, 1, 256, 0, D88ReadStop::kTrackUnreadable, -1},
      {"the first record header cut short", none, dropLast(16 * 272 - 10), false, 5, 1, 1, 256, 0,
       D88ReadStop::kTrackUnreadable, -1},
      {"sector count 0 before the sector",
       [](DiskData& d) { d.tracks[3].records[2].sectorCount = 0; }, keep, false, 3, 4, 1, 256, 0,
       D88ReadStop::kCountZeroEndsScan, 2},
      {"sector count 0 on the sector itself",
       [](DiskData& d) { d.tracks[3].records[3].sectorCount = 0; }, keep, false, 3, 4, 1, 256, 0,
       D88ReadStop::kCountZeroEndsScan, 3},
      {"no such sector number", none, keep, false, 3, 17, 1, 256, 0, D88ReadStop::kNoSuchId, -1},
      {"another size code", none, keep, false, 3, 4, 2, 256, 0, D88ReadStop::kNoSuchId, -1},
      {"an ID outside 0..255", none, keep, false, 3, 4 + 256, 1, 256, 0, D88ReadStop::kNoSuchId,
       -1},
      {"the sector count ends the scan before the sector",
       [](DiskData& d) { d.tracks[3].records[1].sectorCount = 2; }, keep, false, 3, 4, 1, 256, 0,
       D88ReadStop::kNoSuchId, -1},
      {"data shorter than asked", [](DiskData& d) { d.tracks[3].records[3].data.resize(128); },
       keep, false, 3, 4, 1, 256, 128, D88ReadStop::kDataShort, 3},
      {"a run stops at a short sector",
       [](DiskData& d) { d.tracks[3].records[1].data.resize(128); }, keep, true, 2, 16, 1, 1024,
       512, D88ReadStop::kDataShort, 1},
      {"the sector's data cut by the end of the image", none, dropLast(100), false, 5, 16, 1, 256,
       156, D88ReadStop::kEndOfFile, 15},
      {"a later record header cut by the end of the image", none, dropLast(256 + 8), false, 5, 16,
       1, 256, 0, D88ReadStop::kEndOfFile, -1},
      {"a data size that lies past the end of the image",
       [](DiskData& d) { d.tracks[5].records[14].dataSize = 5000; }, keep, false, 5, 16, 1, 256, 0,
       D88ReadStop::kEndOfFile, -1},
      {"track 164", none, keep, false, 164, 1, 1, 256, 0, D88ReadStop::kBadArgument, -1},
      {"track -1 for a run", none, keep, true, -1, 1, 1, 256, 0, D88ReadStop::kBadArgument, -1},
      {"negative maxLen", none, keep, false, 3, 4, 1, -1, 0, D88ReadStop::kBadArgument, -1},
      {"negative length", none, keep, true, 3, 4, 1, -1, 0, D88ReadStop::kBadArgument, -1},
      {"size code 24 for a run", none, keep, true, 3, 4, 24, 256, 0, D88ReadStop::kBadArgument, -1},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh for each case, so no edit carries over to the next.
    DiskData disk = StandardDisk('A', 6);
    c.change(disk);
    Bytes image = BuildDisk(disk);
    c.cut(image);
    ASSERT_TRUE(OpenImage(image));
    ASSERT_TRUE(reader.SelectDisk(0));
    // Larger than the longest read, 1280 bytes.
    std::vector<unsigned char> dest(2048, kUntouched);
    // Track -1 would shift a negative number, so its cylinder is set to 0; the track is refused
    // whatever the ID says. For the other tracks cylinder and head follow from the number: track 3
    // is C 1, H 1.
    const int cylinder = c.track >= 0 ? c.track >> 1 : 0;
    const int head = c.track & 1;
    // The stop is read back right after this call, since the next read would replace it.
    const int got =
        c.run ? reader.ReadSectors(c.track, cylinder, head, c.r, c.n, dest.data(), c.length)
              : reader.ReadSector(c.track, cylinder, head, c.r, c.n, dest.data(), c.length);
    EXPECT_EQ(got, c.result);
    EXPECT_EQ(reader.GetLastReadStop(), c.stop);
    EXPECT_EQ(reader.GetLastReadStopRecord(), c.record);
  }
}

// Follows one reader through its states and past the last track. Each stop checked here is the one
// left by the latest read, so the order of the steps matters.
TEST_F(ReadStopTest, TheStateOfTheReaderAndTheRunsEnd) {
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNone) << "a new reader";
  EXPECT_EQ(reader.GetLastReadStopRecord(), -1);
  unsigned char dest[512];
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, 256), 0);
  // No image comes before no disk: the same kind of read gives kNoDisk once an image is open.
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoImage);

  // Tracks 162 and 163 only, so that a run reaches past the last track.
  DiskData disk = StandardDisk('A', 164);
  // Tracks 0 to 161 are dropped to keep the image small; the two that remain keep their numbers.
  disk.tracks.erase(disk.tracks.begin(), disk.tracks.begin() + 162);
  ASSERT_TRUE(OpenImage(BuildDisk(disk)));
  EXPECT_EQ(reader.ReadSectors(163, 81, 1, 16, 1, dest, 512), 0);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoDisk) << "no disk selected yet";
  ASSERT_TRUE(reader.SelectDisk(0));
  // R 16 of track 163 gives 256 bytes, and the rest would lie on track 164. A run that gets there
  // by itself ends with kNoTrack, whereas a read that starts at 164 is a bad argument.
  EXPECT_EQ(reader.ReadSectors(163, 81, 1, 16, 1, dest, 512), 256);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoTrack) << "the run went past track 163";
  // The listing succeeds, 16 IDs of four bytes, and still leaves the earlier stop in place.
  EXPECT_EQ(reader.ListSectorIds(163, dest, 64), 64);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoTrack) << "only the reads set it";
  // Two sectors of 256 bytes fill the request, which clears the stop left by the run before.
  EXPECT_EQ(reader.ReadSectors(162, 81, 0, 1, 1, dest, 512), 512);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNone) << "a read that gave all";
  // The image stays open but no disk is current, so a sector that could be read a moment ago is
  // refused.
  EXPECT_FALSE(reader.SelectDisk(1));
  EXPECT_EQ(reader.ReadSector(162, 81, 0, 1, 1, dest, 256), 0);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoDisk) << "after a failed SelectDisk";
}

}  // namespace

}  // namespace tasvek_test
