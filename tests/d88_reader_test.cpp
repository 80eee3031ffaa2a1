/*
 * Checks what the D88 reader returns, and what it leaves alone, on images built in memory, edited
 * or cut short, and opened from real files. A typical test turns a DiskData into bytes with
 * BuildDisk, patches those bytes, and then goes through OpenImage, SelectDisk and a read in that
 * order, since a read with no disk selected returns 0. The larger tests are tables whose rows hold
 * an edit, a call and its expected result, run by a loop at the end of the test. The rows share
 * the fixture's reader, so a later row opens its image over the one before. Prefilled buffers show
 * how far a read wrote.
 */
#include "d88/d88_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/image_builder.h"
#include "tests/pipe_file.h"
#include "tests/reader_test_fixture.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

// An image without tracks, which is just the 688-byte header with its size field replaced. The
// walk over the disks steps by that field, so a test can claim a size that has nothing to do with
// the bytes really present.
Bytes HeaderOnlyDisk(std::uint32_t diskSize) {
  Bytes disk = BuildDisk(DiskData{});
  PutLe32(disk, d88::kDiskSizeOffset, diskSize);
  return disk;
}

// Joins the expected text in the order of the list, so the pairs must be named in the order a run
// reads them, as {35, 16} before {36, 1}.
Bytes Sectors(char tag, const std::vector<std::pair<int, int>>& trackAndSector) {
  Bytes bytes;
  for (const auto& [track, r] : trackAndSector) {
    const Bytes sector = SectorText(tag, track, r);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
  }
  return bytes;
}

struct OpenCase {
  const char* what;
  Bytes image;
  int diskCount;
};

TEST_F(ReaderTest, OpenCountsTheCompleteDiskHeaders) {
  // The walk looks for the next header at the current one plus its disk size, and counts it only
  // if 688 bytes are there. With two disks of 688 bytes the third header would start at 1376,
  // where 100 bytes remain, so the count is 2. A size of 0 leads back to the same header, which
  // only the limit of 64 ends. Sizes from 2^31 up must stay unsigned: as signed 32-bit numbers
  // they would be negative and lead backwards.
  const OpenCase cases[] = {
      {"empty file", {}, 0},
      {"shorter than one header", Bytes(687, 0), 0},
      {"two header-only disks, a third cut short",
       Concat({HeaderOnlyDisk(688), HeaderOnlyDisk(688), Bytes(100, 0)}), 2},
      {"disk size 0 counts the same header up to the limit", HeaderOnlyDisk(0), 64},
      {"65 disks stop at the limit of 64", Concat(std::vector<Bytes>(65, HeaderOnlyDisk(688))), 64},
      {"disk size past the end of the file", Concat({HeaderOnlyDisk(5000), HeaderOnlyDisk(688)}),
       1},
      {"disk size 2^31 does not move backwards",
       Concat({HeaderOnlyDisk(0x80000000u), HeaderOnlyDisk(688)}), 1},
      {"disk size 2^32 - 688 does not wrap to the start",
       Concat({HeaderOnlyDisk(0xFFFFFFFFu - 688 + 1), HeaderOnlyDisk(688)}), 1},
      {"disk size 0xFFFFFFFF", Concat({HeaderOnlyDisk(0xFFFFFFFFu), HeaderOnlyDisk(688)}), 1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Opening succeeds even for an image with no complete header, such as the empty file; the
    // count of 0 is what tells it apart.
    ASSERT_TRUE(OpenImage(c.image));
    EXPECT_EQ(reader.GetDiskCount(), c.diskCount);
    EXPECT_EQ(CountDisks(), c.diskCount);
  }
}

TEST_F(ReaderTest, OpenFailsForAFileThatCannotBeOpened) {
  // An image is opened first so that the later SelectDisk(0) means something: it would have
  // succeeded on this image, and fails only because the failed Open dropped it.
  ASSERT_TRUE(OpenImage(BuildDisk(StandardDisk('A', 4))));
  EXPECT_FALSE(reader.Open(dir.File("no-such-image.d88").c_str()));
  EXPECT_FALSE(reader.SelectDisk(0)) << "no image is open after a failed Open";
}

TEST_F(ReaderTest, OpenFailsForAFileThatOpensButCannotBeRead) {
  const std::filesystem::path folder = dir.Path() / "folder.d88";
  std::filesystem::create_directory(folder);
  // Two disks, so that the count of 2 checked at the end can only be the one kept from this Open.
  ASSERT_TRUE(OpenImage(Concat({HeaderOnlyDisk(688), HeaderOnlyDisk(688)})));
  // Cleared so that a value left by an earlier call cannot pass for the error of this Open.
  errno = 0;
  EXPECT_FALSE(reader.Open(folder.string().c_str()));
#if !defined(_WIN32)
  // The directory opens for reading here, and only its first read fails.
  EXPECT_EQ(errno, EISDIR);
#endif
  EXPECT_FALSE(reader.SelectDisk(0)) << "no image is open after a failed Open";
  EXPECT_EQ(reader.GetDiskCount(), 2) << "a failed Open leaves the disk count as it was";
}

#if !defined(_WIN32)
TEST_F(ReaderTest, OpenFailsForAPipe) {
  // A disk header is waiting in the pipe, but the first seek already fails.
  const PipeFile pipe(HeaderOnlyDisk(688));
  errno = 0;
  EXPECT_FALSE(reader.Open(pipe.Path().c_str()));
  EXPECT_EQ(errno, ESPIPE);
  EXPECT_FALSE(reader.SelectDisk(0)) << "no image is open after a failed Open";
  EXPECT_FALSE(reader.IsOpenImage(pipe.Path().c_str()));
}
#endif

// The comparison goes by the identity of the file: another spelling of the path or a link to the
// file matches, while a copy with equal bytes does not. Null, a missing file and a directory are
// answered with false.
TEST_F(ReaderTest, IsOpenImageComparesFilesNotPaths) {
  namespace fs = std::filesystem;
  const Bytes image = BuildDisk(StandardDisk('A', 4));
  const std::string path = dir.File("image.d88");
  const std::string copy = dir.File("copy.d88");
  WriteFile(path, image);
  WriteFile(copy, image);
  EXPECT_FALSE(reader.IsOpenImage(path.c_str())) << "no image is open yet";

  ASSERT_TRUE(reader.Open(path.c_str()));
  EXPECT_TRUE(reader.IsOpenImage(path.c_str()));
  EXPECT_TRUE(reader.IsOpenImage((dir.Path() / "." / "image.d88").string().c_str()));
  EXPECT_FALSE(reader.IsOpenImage(copy.c_str())) << "the same bytes in another file";
  EXPECT_FALSE(reader.IsOpenImage(dir.File("missing.d88").c_str()));
  EXPECT_FALSE(reader.IsOpenImage(dir.Path().string().c_str()));
  EXPECT_FALSE(reader.IsOpenImage(nullptr));
  // With an error code the link calls report failure instead of throwing, so on a file system that
  // refuses links only the link checks are skipped.
  std::error_code error;
  fs::create_hard_link(path, dir.Path() / "hard", error);
  if (!error) {
    EXPECT_TRUE(reader.IsOpenImage(dir.File("hard").c_str())) << "a hard link";
  }
  fs::create_symlink(path, dir.Path() / "soft", error);
  if (!error) {
    EXPECT_TRUE(reader.IsOpenImage(dir.File("soft").c_str())) << "a symbolic link";
  }

  // Replacing or closing the image must also replace what the comparison is made with; otherwise
  // the old path would still match.
  ASSERT_TRUE(reader.Open(copy.c_str()));
  EXPECT_FALSE(reader.IsOpenImage(path.c_str())) << "the image it replaced";
  EXPECT_TRUE(reader.IsOpenImage(copy.c_str()));
  ASSERT_TRUE(reader.Open(nullptr));
  EXPECT_FALSE(reader.IsOpenImage(copy.c_str())) << "closed";
}

TEST_F(ReaderTest, OpenWithoutAPathClosesTheImage) {
  ASSERT_TRUE(OpenImage(BuildDisk(StandardDisk('A', 4))));
  ASSERT_TRUE(reader.SelectDisk(0));
  EXPECT_TRUE(reader.Open(nullptr));
  unsigned char dest[256];
  // The same read would have succeeded before Open(nullptr), as disk 0 was selected, so 0 shows
  // that closing also drops the current disk.
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, sizeof dest), 0);
  EXPECT_FALSE(reader.SelectDisk(0));
  EXPECT_TRUE(reader.Open(nullptr)) << "closing twice is harmless";
}

TEST_F(ReaderTest, OpenWithAPathReplacesTheOpenImage) {
  // Both images have the same layout and differ in the tag of their text, so a read that still
  // reached the first image would return its full 256 bytes and be caught only by the comparison
  // with 'B'.
  ASSERT_TRUE(OpenImage(BuildDisk(StandardDisk('A', 4))));
  ASSERT_TRUE(OpenImage(BuildDisk(StandardDisk('B', 4))));
  ASSERT_TRUE(reader.SelectDisk(0));
  unsigned char dest[256];
  ASSERT_EQ(reader.ReadSector(3, 1, 1, 7, 1, dest, sizeof dest), 256);
  EXPECT_EQ(Bytes(dest, dest + 256), SectorText('B', 3, 7));
}

#if defined(__linux__)
TEST_F(ReaderTest, OpenClosesTheImageItReplaces) {
  const std::string path = dir.File("one.d88");
  WriteFile(path, BuildDisk(StandardDisk('A', 2)));
  // Counts the process's open descriptors. The directory iterator holds one itself while it
  // counts, but it does so in both counts, so it cancels out.
  auto openFiles = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
  };
  ASSERT_TRUE(reader.Open(path.c_str()));
  // Taken with an image already open, so both counts include one descriptor for the image. A
  // descriptor lost at each Open would make the second count higher by 50.
  const auto before = openFiles();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(reader.Open(path.c_str()));
  }
  EXPECT_EQ(openFiles(), before);
}
#endif

TEST_F(ReaderTest, SelectDiskMakesThatDiskCurrent) {
  ASSERT_TRUE(OpenImage(Concat({BuildDisk(StandardDisk('A', 4)), BuildDisk(StandardDisk('B', 4)),
                                BuildDisk(StandardDisk('C', 4))})));
  unsigned char dest[256];
  // The order goes forward and back, so a selection cannot depend on the one before it. Index 2
  // must give text tagged 'A' + 2, which is 'C', and sector 16 of track 3 is the last sector of
  // its disk.
  for (int index : {2, 0, 1}) {
    ASSERT_TRUE(reader.SelectDisk(index));
    ASSERT_EQ(reader.ReadSector(3, 1, 1, 16, 1, dest, sizeof dest), 256);
    EXPECT_EQ(Bytes(dest, dest + 256), SectorText(static_cast<char>('A' + index), 3, 16));
  }
}

TEST_F(ReaderTest, AFailedSelectDiskLeavesNoDiskCurrent) {
  Bytes image = BuildDisk(StandardDisk('A', 4));
  // Track 0 starts at offset 1, inside the header: a track even for a disk size of 1.
  PutLe32(image, 0x20, 1);
  ASSERT_TRUE(OpenImage(image));
  unsigned char dest[256];
  // The image holds one disk, so index 1 is the first one past the end. Disk 0 is selected again
  // in each round, because the failure before it left none current.
  for (int index : {-1, 1, 64, 1 << 30}) {
    ASSERT_TRUE(reader.SelectDisk(0));
    // Shows that track 0 can be listed while a disk is current. Without this check the 0 expected
    // below could just mean that the track is missing.
    ASSERT_GT(reader.ListSectorIds(0, dest, sizeof dest), 0);
    EXPECT_FALSE(reader.SelectDisk(index));
    EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, sizeof dest), 0) << index;
    EXPECT_EQ(reader.ListSectorIds(0, dest, sizeof dest), 0) << index;
  }
}

TEST_F(ReaderTest, SelectDiskFailsWhenItsHeaderWasCutShortAfterOpen) {
  const std::string path = dir.File("shrinking.d88");
  const Bytes image = Concat({BuildDisk(StandardDisk('A', 4)), BuildDisk(StandardDisk('B', 4))});
  WriteFile(path, image);
  ASSERT_TRUE(reader.Open(path.c_str()));
  // The two disks are equally long, so half the size is where the second starts, and 100 of its
  // 688 header bytes are left. The open reader has already counted two disks, so SelectDisk has to
  // notice the short header by itself.
  std::filesystem::resize_file(path, image.size() / 2 + 100);
  EXPECT_FALSE(reader.SelectDisk(1));
  unsigned char dest[256];
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, sizeof dest), 0);
  // The failure concerns one disk only: the image stays open and the intact disk can still be
  // selected.
  EXPECT_TRUE(reader.SelectDisk(0));
}

// Track 5 (C 2, H 1) of the test disk holds sectors 1..4; the other tracks are missing.
DiskData SmallDisk() {
  // The six tracks are 0 to 5, so erasing five leaves track 5 at index 0 of the vector. Edits
  // below therefore use tracks[0] for it, while calls to the reader use 5.
  DiskData disk = StandardDisk('A', 6);
  disk.tracks.erase(disk.tracks.begin(), disk.tracks.begin() + 5);
  disk.tracks[0].records.resize(4);
  // Every record carries the sector count of its track, and the scan goes by it, so cutting the
  // list from 16 records to 4 means rewriting the count in each one left.
  for (SectorRecord& record : disk.tracks[0].records) {
    record.sectorCount = 4;
  }
  return disk;
}

// Reads the track's 32-bit entry in the header's table; for track 5 it lies 20 bytes into the
// table. The offset counts from the start of the disk, which here is also the start of the file,
// as the image holds one disk.
std::size_t TrackStart(const Bytes& image, int track) {
  return d88::ReadLe32(image.data() + d88::kTrackTableOffset + 4 * std::ptrdiff_t{track});
}

// editDisk runs before BuildDisk, so sizes and offsets in the image follow from the change.
// editImage runs on the finished bytes, for sizes, offsets and file ends that contradict the rest
// of the image.
struct ReadSectorCase {
  const char* what;
  std::function<void(DiskData&)> editDisk;
  std::function<void(Bytes&)> editImage;
  int track, c, h, r, n, maxLen;
  int expected;
  Bytes expectedData;  // the first `expected` bytes of dest
};

TEST_F(ReaderTest, ReadSectorFindsTheSectorByIdWithinItsTrack) {
  const auto none = [](DiskData&) {};
  const auto keep = [](Bytes&) {};
  const Bytes s1 = SectorText('A', 5, 1);
  const Bytes s2 = SectorText('A', 5, 2);
  const Bytes s3 = SectorText('A', 5, 3);
  const Bytes s4 = SectorText('A', 5, 4);
  // Gives the second record an ID of zeros but keeps its data, so a match must return the text of
  // sector 2. It shows that zero is an ordinary ID value and no sign of an empty record.
  const auto zeroId = [](DiskData& d) {
    SectorRecord& record = d.tracks[0].records[1];
    record.c = record.h = record.r = record.n = 0;
  };
  // An ID must match in all four values, compared as whole ints: 2 + 256, 1 - 256 and 3 + 512 have
  // the low bytes 2, 1 and 3, and would match if they were narrowed first. The result is the
  // stored data size or maxLen, whichever is less, so ID 0/0/0/0 still yields 256 bytes. The count
  // is taken from each record as the scan reaches it: a count of 2 in the second record ends the
  // scan there, and 0 ends it at once.
  const ReadSectorCase cases[] = {
      {"first record", none, keep, 5, 2, 1, 1, 1, 256, 256, s1},
      {"a later record", none, keep, 5, 2, 1, 3, 1, 256, 256, s3},
      {"maxLen below the data size", none, keep, 5, 2, 1, 3, 1, 100, 100,
       Bytes(s3.begin(), s3.begin() + 100)},
      {"maxLen 0", none, keep, 5, 2, 1, 3, 1, 0, 0, {}},
      {"negative maxLen", none, keep, 5, 2, 1, 3, 1, -1, 0, {}},
      {"data size below maxLen", [](DiskData& d) { d.tracks[0].records[2].data.resize(128); }, keep,
       5, 2, 1, 3, 1, 256, 128, Bytes(s3.begin(), s3.begin() + 128)},
      {"no such sector number", none, keep, 5, 2, 1, 5, 1, 256, 0, {}},
      {"other size code", none, keep, 5, 2, 1, 3, 2, 256, 0, {}},
      {"other cylinder", none, keep, 5, 3, 1, 3, 1, 256, 0, {}},
      {"other head", none, keep, 5, 2, 0, 3, 1, 256, 0, {}},
      {"cylinder 2 + 256 is not cylinder 2", none, keep, 5, 2 + 256, 1, 3, 1, 256, 0, {}},
      {"ID 0/0/0/0", zeroId, keep, 5, 0, 0, 0, 0, 256, 256, s2},
      {"sector 256 is not sector 0 of ID 0/0/0/0", zeroId, keep, 5, 0, 0, 256, 0, 256, 0, {}},
      {"sector number 255", [](DiskData& d) { d.tracks[0].records[2].r = 255; }, keep, 5, 2, 1, 255,
       1, 256, 256, s3},
      {"cylinder 256 is not cylinder 0",
       [](DiskData& d) { d.tracks[0].records[0].c = 0; },
       keep,
       5,
       256,
       1,
       1,
       1,
       256,
       0,
       {}},
      {"head 1 - 256 is not head 1", none, keep, 5, 2, 1 - 256, 3, 1, 256, 0, {}},
      {"sector 3 + 512 is not sector 3", none, keep, 5, 2, 1, 3 + 512, 1, 256, 0, {}},
      {"missing track", none, keep, 4, 2, 0, 1, 1, 256, 0, {}},
      {"track -1", none, keep, -1, 2, 1, 1, 1, 256, 0, {}},
      {"track 164", none, keep, 164, 2, 1, 1, 1, 256, 0, {}},
      {"sector count 0 on the matching record",
       [](DiskData& d) { d.tracks[0].records[0].sectorCount = 0; },
       keep,
       5,
       2,
       1,
       1,
       1,
       256,
       0,
       {}},
      {"sector count 0 before the matching record",
       [](DiskData& d) { d.tracks[0].records[1].sectorCount = 0; },
       keep,
       5,
       2,
       1,
       3,
       1,
       256,
       0,
       {}},
      {"the scan ends at the record whose count it reaches",
       [](DiskData& d) { d.tracks[0].records[1].sectorCount = 2; },
       keep,
       5,
       2,
       1,
       3,
       1,
       256,
       0,
       {}},
      {"track offset beyond the disk size",
       none,
       [](Bytes& b) {
         // Track 5 starts at 688, right after the header, as no other track is stored. A disk size
         // of 687 puts that start outside the disk, and the track counts as missing.
         PutLe32(b, d88::kDiskSizeOffset, static_cast<std::uint32_t>(TrackStart(b, 5) - 1));
       },
       5,
       2,
       1,
       1,
       1,
       256,
       0,
       {}},
      {"track offset equal to the disk size", none,
       [](Bytes& b) {
         // The limit is inclusive: a start of 688 with a disk size of 688 is still read, although
         // by its size the disk ends there.
         PutLe32(b, d88::kDiskSizeOffset, static_cast<std::uint32_t>(TrackStart(b, 5)));
       },
       5, 2, 1, 1, 1, 256, 256, s1},
      {"track offset 2^31 with a disk size as large",
       none,
       [](Bytes& b) {
         // The greatest disk size lets the track offset of 2^31 pass the comparison with it, so
         // the row reaches the case where the position itself lies far outside the file.
         PutLe32(b, d88::kDiskSizeOffset, 0xFFFFFFFFu);
         PutLe32(b, d88::kTrackTableOffset + 4 * 5, 0x80000000u);
       },
       5,
       2,
       1,
       1,
       1,
       256,
       0,
       {}},
      {"data cut short by the end of the file", none,
       [](Bytes& b) { b.resize(b.size() - 256 + 100); }, 5, 2, 1, 4, 1, 256, 100,
       Bytes(s4.begin(), s4.begin() + 100)},
      {"record header cut short",
       none,
       [](Bytes& b) { b.resize(b.size() - 256 - 8); },
       5,
       2,
       1,
       4,
       1,
       256,
       0,
       {}},
      {"data size skips past the end of the file",
       [](DiskData& d) { d.tracks[0].records[0].dataSize = 0xFFFF; },
       keep,
       5,
       2,
       1,
       2,
       1,
       256,
       0,
       {}},
  };
  for (const ReadSectorCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = SmallDisk();
    c.editDisk(disk);
    Bytes image = BuildDisk(disk);
    c.editImage(image);
    ASSERT_TRUE(OpenImage(image));
    ASSERT_TRUE(reader.SelectDisk(0));
    // Larger than any maxLen in the table, so there is room behind the result in which a write too
    // far would show.
    Bytes dest(512, kUntouched);
    ASSERT_EQ(reader.ReadSector(c.track, c.c, c.h, c.r, c.n, dest.data(), c.maxLen), c.expected);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.expected), c.expectedData);
    // The rest must be untouched for short results too: when the file ends after 100 bytes of
    // sector 4, the 412 bytes behind them keep their fill.
    EXPECT_EQ(Bytes(dest.begin() + c.expected, dest.end()),
              Bytes(dest.size() - static_cast<std::size_t>(c.expected), kUntouched));
  }
}

// Records with data of a few kilobytes are passed by reading through the stream's buffer,
// longer ones by a seek, and a track may be many times longer than that buffer, so that a
// scan refills it and the next seek to the track goes back before it. None of this may change
// which sector is found, nor what the listing sees.
TEST_F(ReaderTest, ScansPassRecordsOfAnyDataSize) {
  struct PassCase {
    const char* what;
    std::vector<int> passed;  // data sizes of the records before sectors 1..4
  };
  const PassCase cases[] = {
      {"no data", {0, 0, 0}},
      {"one byte", {1}},
      {"around the longest data passed by reading", {4095, 4096, 4097, 4096}},
      {"the largest data size", {65535, 65535}},
      {"a track several times the stream buffer", std::vector<int>(60, 4000)},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = SmallDisk();
    std::vector<SectorRecord> records;
    for (std::size_t i = 0; i < c.passed.size(); ++i) {
      SectorRecord record;
      record.c = 2;
      record.h = 1;
      // IDs from 0x80 up cannot be mistaken for sectors 1 to 4; even the 60 records of the last
      // row end at 0xBB, which fits the one byte of the ID.
      record.r = 0x80 + static_cast<int>(i);
      record.data.assign(static_cast<std::size_t>(c.passed[i]), 0xE5);
      records.push_back(record);
    }
    for (const SectorRecord& sector : disk.tracks[0].records) {
      records.push_back(sector);
    }
    // The count must include the records put in front. With the old count of 4, the row of 60
    // would end its scan before it reached sector 1.
    for (SectorRecord& record : records) {
      record.sectorCount = static_cast<int>(records.size());
    }
    disk.tracks[0].records = records;
    ASSERT_TRUE(OpenImage(BuildDisk(disk)));
    ASSERT_TRUE(reader.SelectDisk(0));
    // Sector 1 after 4, and 2 after 3, make the scan return to an earlier place in the track.
    for (const int r : {4, 1, 3, 2}) {
      unsigned char dest[256];
      ASSERT_EQ(reader.ReadSector(5, 2, 1, r, 1, dest, sizeof dest), 256) << "sector " << r;
      EXPECT_EQ(Bytes(dest, dest + sizeof dest), SectorText('A', 5, r)) << "sector " << r;
    }
    // The listing writes four bytes an ID; four more bytes of room show that it stops after the
    // last record even when another ID would fit.
    Bytes ids(4 * records.size() + 4, kUntouched);
    ASSERT_EQ(reader.ListSectorIds(5, ids.data(), static_cast<int>(ids.size())),
              static_cast<int>(4 * records.size()));
    EXPECT_EQ(Bytes(ids.end() - 8, ids.end()),
              Bytes({2, 1, 4, 1, kUntouched, kUntouched, kUntouched, kUntouched}));
  }
}

TEST_F(ReaderTest, ReadsFailWithoutAnImageOrDisk) {
  unsigned char dest[256];
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, sizeof dest), 0);
  EXPECT_EQ(reader.ReadSectors(2, 1, 0, 1, 1, dest, sizeof dest), 0);
  EXPECT_FALSE(reader.SelectDisk(0));
  ASSERT_TRUE(OpenImage(BuildDisk(StandardDisk('A', 4))));
  // Open does not select disk 0 by itself, although the image holds a sector that this call would
  // find.
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 1, dest, sizeof dest), 0) << "no disk selected yet";
}

struct ReadSectorsCase {
  const char* what;
  std::function<void(DiskData&)> editDisk;
  std::function<void(Bytes&)> editImage;
  int first, last;  // sector range
  int track, c, h, r, n, length;
  int expected;
  Bytes expectedData;
};

TEST_F(ReaderTest, ReadSectorsCarriesOnAcrossTracks) {
  const auto none = [](DiskData&) {};
  const auto keep = [](Bytes&) {};
  // Moves one track's data to the end of the image so that cutting the file hits that track alone.
  // The tracks keep their numbers, so BuildDisk still enters the moved data under the right one.
  // Without it, the cut would fall in track 163.
  const auto trackLast = [](int track) {
    return [track](DiskData& d) {
      for (std::size_t i = 0; i < d.tracks.size(); ++i) {
        if (d.tracks[i].track == track) {
          std::rotate(d.tracks.begin() + static_cast<std::ptrdiff_t>(i),
                      d.tracks.begin() + static_cast<std::ptrdiff_t>(i) + 1, d.tracks.end());
          return;
        }
      }
    };
  };
  // 300 bytes are one full sector of 256 and the first 44 bytes of the next.
  Bytes prefix300 = Sectors('A', {{2, 1}, {2, 2}});
  prefix300.resize(300);
  // A run goes from the last sector of the range to the first sector of the next track: from track
  // 2 to 13, 11 tracks of 16 and 8 more make 184 sectors, or 47104 bytes. A sector that gives less
  // than is wanted from it is not counted. The file cut by 15 * 272 + 10 bytes leaves 262 of track
  // 36, a 16-byte record header and 246 bytes of data, so 512 remains the result. Size code 23
  // means 128 << 23, or 2^30 bytes; 24 would give 2^31, too much for an int.
  const ReadSectorsCase cases[] = {
      {"sectors 15, 16 of track 35, then 1..3 of track 36", none, keep, 1, 16, 35, 17, 1, 15, 1,
       1280, 1280, Sectors('A', {{35, 15}, {35, 16}, {36, 1}, {36, 2}, {36, 3}})},
      {"184 sectors from track 2 to sector 8 of track 13", none, keep, 1, 16, 2, 1, 0, 1, 1, 47104,
       47104, RunText('A', 2, 1, 184)},
      {"a last piece shorter than a sector", none, keep, 1, 16, 2, 1, 0, 1, 1, 300, 300, prefix300},
      {"the sector range sets where tracks begin and end", none, keep, 2, 4, 2, 1, 0, 3, 1, 1024,
       1024, Sectors('A', {{2, 3}, {2, 4}, {3, 2}, {3, 3}})},
      {"a missing track ends the run", [](DiskData& d) { RemoveTrack(d, 36); }, keep, 1, 16, 35, 17,
       1, 15, 1, 1280, 512, Sectors('A', {{35, 15}, {35, 16}})},
      {"a run past track 163 ends there", none, keep, 1, 16, 163, 81, 1, 15, 1, 1280, 512,
       Sectors('A', {{163, 15}, {163, 16}})},
      {"a short sector ends the run uncounted",
       [](DiskData& d) { d.tracks[36].records[0].data.resize(255); }, keep, 1, 16, 35, 17, 1, 15, 1,
       1280, 512, Sectors('A', {{35, 15}, {35, 16}})},
      {"a sector cut short by the end of the file ends the run uncounted", trackLast(36),
       [](Bytes& b) { b.resize(b.size() - (15 * std::size_t{256 + 16} + 10)); }, 1, 16, 35, 17, 1,
       15, 1, 1280, 512, Sectors('A', {{35, 15}, {35, 16}})},
      {"the first sector missing", none, keep, 1, 16, 35, 17, 1, 17, 1, 1280, 0, {}},
      {"sector count 0 on the first record",
       [](DiskData& d) { d.tracks[35].records[14].sectorCount = 0; },
       keep,
       1,
       16,
       35,
       17,
       1,
       15,
       1,
       1280,
       0,
       {}},
      {"length 0", none, keep, 1, 16, 35, 17, 1, 15, 1, 0, 0, {}},
      {"negative length", none, keep, 1, 16, 35, 17, 1, 15, 1, -5, 0, {}},
      {"size code -1", none, keep, 1, 16, 35, 17, 1, 15, -1, 1280, 0, {}},
      {"size code 23, the largest", [](DiskData& d) { d.tracks[35].records[14].n = 23; }, keep, 1,
       16, 35, 17, 1, 15, 23, 256, 256, SectorText('A', 35, 15)},
      {"size code 24 would overflow the sector size",
       none,
       keep,
       1,
       16,
       35,
       17,
       1,
       15,
       24,
       1280,
       0,
       {}},
      {"size code 255", none, keep, 1, 16, 35, 17, 1, 15, 255, 1280, 0, {}},
  };
  for (const ReadSectorsCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = StandardDisk('A', d88::kTrackCount);
    c.editDisk(disk);
    Bytes image = BuildDisk(disk);
    c.editImage(image);
    ASSERT_TRUE(OpenImage(image));
    ASSERT_TRUE(reader.SelectDisk(0));
    // Set anew for each row, since the reader is shared and the row with sectors 2 to 4 would
    // otherwise decide where the tracks of later rows end.
    reader.SetSectorRange(c.first, c.last);
    Bytes dest(50000, kUntouched);
    ASSERT_EQ(reader.ReadSectors(c.track, c.c, c.h, c.r, c.n, dest.data(), c.length), c.expected);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + c.expected), c.expectedData);
    // Checks the byte just behind the requested length. Runs that end early are left out, because
    // a short sector may have left bytes in dest that the result does not count. A negative length
    // checks byte 0.
    if (c.expected == c.length || c.expected == 0) {
      EXPECT_EQ(dest[static_cast<std::size_t>(std::max(c.length, 0))], kUntouched);
    }
  }
}

TEST_F(ReaderTest, SizeCodeZeroReadsRunsOf128ByteSectors) {
  DiskData disk;
  TrackData track{7, {}};
  for (int r = 1; r <= 3; ++r) {
    SectorRecord record;
    record.c = 3;
    record.h = 1;
    record.r = r;
    record.n = 0;
    record.sectorCount = 3;
    // Each sector is filled with its own number, so a sector skipped, repeated or placed at the
    // wrong distance changes the result. Three sectors of 128 bytes make the 384 asked for.
    record.data = Bytes(128, static_cast<unsigned char>(r));
    track.records.push_back(record);
  }
  disk.tracks.push_back(track);
  ASSERT_TRUE(OpenImage(BuildDisk(disk)));
  ASSERT_TRUE(reader.SelectDisk(0));
  Bytes dest(384, kUntouched);
  ASSERT_EQ(reader.ReadSectors(7, 3, 1, 1, 0, dest.data(), 384), 384);
  EXPECT_EQ(dest, Concat({Bytes(128, 1), Bytes(128, 2), Bytes(128, 3)}));
}

}  // namespace

}  // namespace tasvek_test
