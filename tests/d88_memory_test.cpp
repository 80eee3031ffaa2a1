// OpenMemory against Open: the same bytes in memory and in a file give the same answer to
// every query and read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_test_fixture.h"
#include "tests/reader_transcript.h"

namespace tasvek_test {

namespace {

using ReaderMemoryTest = ReaderTest;

// A small standard disk, tracks 0..3, changed by `change` before it is built.
Bytes SmallDisk(char tag, const std::function<void(DiskData&)>& change) {
  DiskData disk = StandardDisk(tag, 4);
  change(disk);
  return BuildDisk(disk);
}

Bytes HeaderOnlyDisk(std::uint32_t diskSize) {
  Bytes disk = BuildDisk(DiskData{});
  PutLe32(disk, d88::kDiskSizeOffset, diskSize);
  return disk;
}

Bytes CutShort(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

Bytes WithTrackOffset(Bytes bytes, int track, std::uint32_t offset) {
  PutLe32(bytes, d88::kTrackTableOffset + 4 * static_cast<std::size_t>(track), offset);
  return bytes;
}

struct MemoryCase {
  const char* what;
  Bytes image;
};

std::vector<MemoryCase> Images() {
  const auto sound = [](DiskData&) {};
  const Bytes small = SmallDisk('A', sound);
  const std::uint32_t smallSize = static_cast<std::uint32_t>(small.size());
  return {
      {"a sound disk", BuildDisk(CutTracksOnly('A'))},
      {"an empty image", {}},
      {"shorter than one header", Bytes(687, 0x41)},
      {"three disks, the last cut in its header",
       Concat({small, SmallDisk('B', sound), CutShort(SmallDisk('C', sound), smallSize - 300)})},
      {"disk size 0: the same header 64 times", HeaderOnlyDisk(0)},
      {"65 header-only disks", Concat(std::vector<Bytes>(65, HeaderOnlyDisk(688)))},
      {"disk size past the end of the image", Concat({HeaderOnlyDisk(5000), HeaderOnlyDisk(688)})},
      {"disk size 2^31", Concat({HeaderOnlyDisk(0x80000000u), HeaderOnlyDisk(688)})},
      {"data shorter than its size code",
       SmallDisk('A', [](DiskData& d) { d.tracks[1].records[2].data.resize(128); })},
      {"sector count 0 on the third record",
       SmallDisk('A', [](DiskData& d) { d.tracks[2].records[2].sectorCount = 0; })},
      {"the sector count ends the scan early",
       SmallDisk('A', [](DiskData& d) { d.tracks[2].records[1].sectorCount = 2; })},
      {"data sizes that lie: 4000 read past, 5000 sought past",
       SmallDisk('A',
                 [](DiskData& d) {
                   d.tracks[1].records[3].dataSize = 4000;
                   d.tracks[2].records[5].dataSize = 5000;
                   d.tracks[3].records[15].dataSize = 65535;
                 })},
      {"cut in the data of the last sector", CutShort(small, 100)},
      {"cut in the last record header", CutShort(small, 256 + 8)},
      {"a track at the disk's very end", WithTrackOffset(small, 5, smallSize)},
      {"a track past the disk's end", WithTrackOffset(small, 5, smallSize + 1)},
      {"a track far past the image's end", WithTrackOffset(small, 6, 0xFFFFFFF0u)},
  };
}

TEST_F(ReaderMemoryTest, OpenMemoryAnswersAsOpenOfTheSameBytes) {
  for (const MemoryCase& c : Images()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(OpenImage(c.image));
    const std::vector<std::string> fromFile = reader_transcript::Transcript(reader);
    D88Reader inMemory;
    // An empty vector may hold no storage at all: null data with size 0 is an empty image.
    ASSERT_TRUE(inMemory.OpenMemory(c.image.empty() ? nullptr : c.image.data(), c.image.size()));
    EXPECT_EQ(reader_transcript::FirstDifference(fromFile, reader_transcript::Transcript(inMemory)),
              "");
  }
}

TEST_F(ReaderMemoryTest, OpenMemoryReplacesTheImageAndIsNoFile) {
  const Bytes disk = BuildDisk(StandardDisk('A', 4));
  const std::string path = dir.File("image.d88");
  WriteFile(path, disk);
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_TRUE(reader.IsOpenImage(path.c_str()));
  const Bytes two = Concat({disk, disk});
  ASSERT_TRUE(reader.OpenMemory(two.data(), two.size()));
  EXPECT_FALSE(reader.IsOpenImage(path.c_str())) << "the file is closed, and memory is no file";
  EXPECT_EQ(reader.GetDiskCount(), 2);
  EXPECT_EQ(reader.GetImageSize(), static_cast<std::int64_t>(two.size()));
  ASSERT_TRUE(reader.Open(path.c_str()));
  EXPECT_EQ(reader.GetDiskCount(), 1) << "Open after OpenMemory reads the file again";
  ASSERT_TRUE(reader.OpenMemory(two.data(), two.size()));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.GetDiskCount(), 0);
  EXPECT_FALSE(reader.SelectDisk(0)) << "Open without a path closes an image in memory too";
}

TEST_F(ReaderMemoryTest, OpenMemoryOfNullBytes) {
  const Bytes two = Concat({HeaderOnlyDisk(688), HeaderOnlyDisk(688)});
  ASSERT_TRUE(reader.OpenMemory(two.data(), two.size()));
  errno = 0;
  EXPECT_FALSE(reader.OpenMemory(nullptr, 5));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(reader.GetDiskCount(), 2) << "as after a failed Open, the disk count stays";
  EXPECT_FALSE(reader.SelectDisk(0)) << "no image is open after a failed OpenMemory";
  EXPECT_EQ(reader.GetImageSize(), -1);

  EXPECT_TRUE(reader.OpenMemory(nullptr, 0));
  EXPECT_EQ(reader.GetDiskCount(), 0);
  EXPECT_EQ(reader.GetImageSize(), 0);
  EXPECT_FALSE(reader.SelectDisk(0));
  unsigned char byte = kUntouched;
  EXPECT_EQ(reader.ReadImageBytes(0, &byte, 1), 0);
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, &byte, 1), 0);
  EXPECT_EQ(reader.GetLastReadStop(), D88ReadStop::kNoDisk) << "an empty image is an open one";
  EXPECT_EQ(byte, kUntouched);
}

// Opened again without SelectDisk, a reader goes on reading with the fields of the disk it
// selected before (Open without a path in between keeps them too): the scan in memory uses
// those fields, not the new image's header, just as the scan of a file does.
TEST_F(ReaderMemoryTest, ReadsWithTheFieldsOfTheDiskSelectedBeforeAsAFileDoes) {
  const auto sound = [](DiskData&) {};
  const auto disk = [&sound](char tag) { return SmallDisk(tag, sound); };
  const Bytes three = Concat({disk('A'), disk('B'), disk('C')});
  struct Reopened {
    const char* what;
    Bytes image;
    int bytesRead;  // of the 64 sectors of tracks 0..3, 256 bytes each
    bool closedBetween;
    char firstSectorTag;
  };
  const Reopened cases[] = {
      {"another image: the old disk's tracks lie in its third disk",
       Concat({disk('X'), disk('Y'), disk('Z')}), 16384, false, 'Z'},
      {"the same after Open without a path", Concat({disk('X'), disk('Y'), disk('Z')}), 16384, true,
       'Z'},
      {"another image whose third disk lacks track 1: the old offsets are read, not its own",
       Concat({disk('X'), disk('Y'), SmallDisk('Z', [](DiskData& d) { RemoveTrack(d, 1); })}),
       16 * 256, false, 'Z'},
      {"a shorter image: the old disk lies past its end", disk('X'), 0, false, 0},
      {"the old disk cut in the data of its second track's first sector",
       CutShort(three, 3 * 4352 - 16 - 100), 16 * 256 + 100, false, 'C'},
  };
  for (const Reopened& c : cases) {
    SCOPED_TRACE(c.what);
    D88Reader inMemory;
    ASSERT_TRUE(OpenImage(three));
    ASSERT_TRUE(inMemory.OpenMemory(three.data(), three.size()));
    ASSERT_TRUE(reader.SelectDisk(2));
    ASSERT_TRUE(inMemory.SelectDisk(2));
    if (c.closedBetween) {
      ASSERT_TRUE(reader.Open(nullptr));
      ASSERT_TRUE(inMemory.Open(nullptr));
    }
    ASSERT_TRUE(OpenImage(c.image));
    ASSERT_TRUE(inMemory.OpenMemory(c.image.data(), c.image.size()));
    int bytesRead = 0;
    for (int track = 0; track < 4; ++track) {
      for (int r = 1; r <= 16; ++r) {
        SCOPED_TRACE("track " + std::to_string(track) + " R " + std::to_string(r));
        Bytes fromFile(256, kUntouched);
        Bytes fromMemory(256, kUntouched);
        const int got = reader.ReadSector(track, track >> 1, track & 1, r, 1, fromFile.data(), 256);
        EXPECT_EQ(inMemory.ReadSector(track, track >> 1, track & 1, r, 1, fromMemory.data(), 256),
                  got);
        EXPECT_EQ(inMemory.GetLastReadStop(), reader.GetLastReadStop());
        EXPECT_EQ(inMemory.GetLastReadStopRecord(), reader.GetLastReadStopRecord());
        EXPECT_EQ(fromMemory, fromFile);
        if (track == 0 && r == 1 && c.firstSectorTag != 0) {
          EXPECT_EQ(fromMemory, SectorText(c.firstSectorTag, 0, 1));
        }
        bytesRead += got;
      }
    }
    EXPECT_EQ(bytesRead, c.bytesRead);
  }
}

}  // namespace

}  // namespace tasvek_test
