// Images of more than 4 GiB, written as sparse files: tracks that lie just below 2^32 bytes
// and run past it, and disks that start past it. tasvek and the reader must find every sector
// where it lies, on 32-bit hosts too, where long and a plain off_t hold 32 bits. Decoy sectors
// lie where a position cut to 32 bits would land, so that such a cut reads wrong text instead
// of failing quietly.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/sparse_file.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

// A disk header with its fields at their offsets in the layout: the name at 0x00, the media
// type at 0x1B, the disk size at 0x1C and the track offset table at 0x20.
Bytes DiskHeader(const std::string& name, int mediaType, std::uint32_t diskSize,
                 const std::vector<std::pair<int, std::uint32_t>>& trackOffsets) {
  Bytes header(0x2B0, 0);
  std::copy(name.begin(), name.end(), header.begin());
  header[0x1B] = static_cast<unsigned char>(mediaType);
  PutLe32(header, 0x1C, diskSize);
  for (const auto& [track, offset] : trackOffsets) {
    PutLe32(header, 0x20 + 4 * static_cast<std::size_t>(track), offset);
  }
  return header;
}

// Tracks of a standard disk (16 sectors of 256 bytes, 0x1100 bytes a track), back to back.
Bytes StandardTracks(char diskTag, int firstTrack, int count) {
  const DiskData disk = StandardDisk(diskTag, firstTrack + count);
  Bytes bytes;
  for (int t = firstTrack; t < firstTrack + count; ++t) {
    for (const SectorRecord& record : disk.tracks[static_cast<std::size_t>(t)].records) {
      const Bytes recordBytes = RecordBytes(record);
      bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
    }
  }
  return bytes;
}

// The 8 KiB sector that leads track 36 of the first image: its data runs from 4096 bytes below
// 2^32 to 4096 bytes past it, so a scan of the track seeks across 2^32. No two of its 256-byte
// pieces are alike.
const Bytes kLongSectorData = [] {
  Bytes bytes(8192);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>((i & 0xFF) ^ (i >> 8));
  }
  return bytes;
}();

// Track 36 (C 18, H 0): the long sector (R 0, N 6), then sectors 1..16 of 256 bytes; 17 records.
Bytes Track36(char diskTag) {
  SectorRecord longSector;
  longSector.c = 18;
  longSector.r = 0;
  longSector.n = 6;
  longSector.sectorCount = 17;
  longSector.data = kLongSectorData;
  Bytes bytes = RecordBytes(longSector);
  DiskData disk = StandardDisk(diskTag, 37);
  for (SectorRecord& record : disk.tracks[36].records) {
    record.sectorCount = 17;
    const Bytes recordBytes = RecordBytes(record);
    bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
  }
  return bytes;
}

// One disk whose tracks 2..13, 34, 35 and 36 (the ones tasvek reads) lie back to back from
// 0xFFFF01F0 on, just below 2^32; track 36 starts at 0xFFFFEFF0 and ends at 0x100002100. Its
// sectors 1..16 lie from 0x100001000 on; cut to 32 bits that is 0x1000, where decoy copies of
// them lie.
std::vector<FilePiece> TracksAcross4GiB() {
  std::vector<std::pair<int, std::uint32_t>> offsets;
  std::uint32_t offset = 0xFFFF01F0u;
  for (int t : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 34, 35}) {
    offsets.emplace_back(t, offset);
    offset += 0x1100;
  }
  offsets.emplace_back(36, 0xFFFFEFF0u);
  const Bytes tracks =
      Concat({StandardTracks('A', 2, 12), StandardTracks('A', 34, 2), Track36('A')});
  Bytes decoys = Track36('D');
  decoys.erase(decoys.begin(), decoys.begin() + 16 + 8192);
  return {{0, DiskHeader("TRACKS AT 4 GIB", 0x00, 0xFFFFFFFFu, offsets)},
          {0x1000, decoys},
          {0xFFFF01F0, tracks}};
}

// Three disks: disk 0 of 0xFFFF0000 bytes without tracks; disk 1 at 0xFFFF0000, below 2^32,
// with tracks 0 and 1 at its offsets 0x20000 and 0x21100, past 2^32; and disk 2, whose start
// 0x100020000 lies past 2^32 (disk 1 cannot start there: it starts at disk 0's size field,
// which holds 32 bits), with tracks 4 and 5. Cut to 32 bits, disk 1's tracks lie at 0x10000
// and disk 2 at 0x20000: decoys with the same IDs and text tagged 'D' lie there, and a decoy
// disk header named "DECOY".
std::vector<FilePiece> DisksPast4GiB() {
  const std::vector<std::pair<int, std::uint32_t>> disk2Tracks = {{4, 0x2B0}, {5, 0x13B0}};
  return {
      {0, DiskHeader("BELOW 4 GIB", 0x00, 0xFFFF0000u, {})},
      {0x10000, StandardTracks('D', 0, 2)},
      {0x20000,
       Concat({DiskHeader("DECOY", 0x30, 0x24B0, disk2Tracks), StandardTracks('D', 4, 2)})},
      {0xFFFF0000, DiskHeader("ACROSS 4 GIB", 0x10, 0x30000, {{0, 0x20000}, {1, 0x21100}})},
      {0x100010000, StandardTracks('B', 0, 2)},
      {0x100020000,
       Concat({DiskHeader("PAST 4 GIB", 0x20, 0x24B0, disk2Tracks), StandardTracks('C', 4, 2)})},
  };
}

// The IDs that ListSectorIds gives for the 16 sectors of a standard track.
Bytes StandardIds(int track) {
  Bytes ids;
  for (int r = 1; r <= 16; ++r) {
    ids.push_back(static_cast<unsigned char>(track >> 1));
    ids.push_back(static_cast<unsigned char>(track & 1));
    ids.push_back(static_cast<unsigned char>(r));
    ids.push_back(1);
  }
  return ids;
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LargePositionTest, TasvekCutsTracksThatRunPast4GiB) {
  TempDir dir;
  const SparseFileResult image = WriteSparseFile(dir.File("image.d88"), TracksAcross4GiB());
  if (image.cannotHold) {
    GTEST_SKIP() << image.reason;
  }
  ASSERT_TRUE(image.written) << image.reason;

  const ProcessResult result = RunProcess(TASVEK_PATH, {"image.d88"}, dir.Path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "cutting ... PROG\ncutting ... OP\ncutting ... CAST\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFile(dir.Path() / "PROG"), RunText('A', 2, 1, 184));
  EXPECT_EQ(ReadFile(dir.Path() / "OP"), RunText('A', 35, 15, 5));
  EXPECT_EQ(ReadFile(dir.Path() / "CAST"), RunText('A', 34, 8, 6));
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"CAST", "OP", "PROG", "image.d88"}));
  EXPECT_EQ(fs::file_size(dir.Path() / "image.d88"), 0x100002100u) << "the image is unchanged";
}

TEST(LargePositionTest, ReaderReadsATrackThatRunsPast4GiB) {
  TempDir dir;
  const std::string path = dir.File("image.d88");
  const SparseFileResult image = WriteSparseFile(path, TracksAcross4GiB());
  if (image.cannotHold) {
    GTEST_SKIP() << image.reason;
  }
  ASSERT_TRUE(image.written) << image.reason;

  D88Reader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_TRUE(reader.SelectDisk(0));
  EXPECT_STREQ(reader.GetDiskName(), "TRACKS AT 4 GIB");
  EXPECT_EQ(reader.GetDiskSize(), 0xFFFFFFFFu);

  Bytes ids(std::size_t{18} * 4, 0xEE);
  Bytes expectedIds = {18, 0, 0, 6};
  const Bytes standardIds = StandardIds(36);
  expectedIds.insert(expectedIds.end(), standardIds.begin(), standardIds.end());
  expectedIds.resize(ids.size(), 0xEE);
  EXPECT_EQ(reader.ListSectorIds(36, ids.data(), static_cast<int>(ids.size())), 17 * 4);
  EXPECT_EQ(ids, expectedIds);

  Bytes longSector(8192);
  EXPECT_EQ(reader.ReadSector(36, 18, 0, 0, 6, longSector.data(), 8192), 8192);
  EXPECT_EQ(longSector, kLongSectorData);
  Bytes lastSector(256);
  EXPECT_EQ(reader.ReadSector(36, 18, 0, 16, 1, lastSector.data(), 256), 256);
  EXPECT_EQ(lastSector, SectorText('A', 36, 16)) << "the last record of the file";
  Bytes run(1280);
  EXPECT_EQ(reader.ReadSectors(35, 17, 1, 15, 1, run.data(), 1280), 1280);
  EXPECT_EQ(run, RunText('A', 35, 15, 5));
}

TEST(LargePositionTest, ReaderReadsDisksAndTracksPast4GiB) {
  TempDir dir;
  const std::string path = dir.File("image.d88");
  const SparseFileResult image = WriteSparseFile(path, DisksPast4GiB());
  if (image.cannotHold) {
    GTEST_SKIP() << image.reason;
  }
  ASSERT_TRUE(image.written) << image.reason;

  D88Reader reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_EQ(reader.GetDiskCount(), 3);
  EXPECT_EQ(reader.GetDiskStart(0), 0);

  struct DiskCase {
    int disk;
    std::int64_t start;
    const char* name;
    int mediaType;
    std::uint32_t size;
    int track;  // the first of the disk's two tracks
    char diskTag;
  };
  const DiskCase cases[] = {
      {1, 0xFFFF0000, "ACROSS 4 GIB", 0x10, 0x30000, 0, 'B'},
      {2, 0x100020000, "PAST 4 GIB", 0x20, 0x24B0, 4, 'C'},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.GetDiskStart(c.disk), c.start);
    ASSERT_TRUE(reader.SelectDisk(c.disk));
    EXPECT_STREQ(reader.GetDiskName(), c.name);
    EXPECT_EQ(reader.GetMediaType(), c.mediaType);
    EXPECT_EQ(reader.GetDiskSize(), c.size);
    Bytes ids(std::size_t{16} * 4);
    EXPECT_EQ(reader.ListSectorIds(c.track + 1, ids.data(), 16 * 4), 16 * 4);
    EXPECT_EQ(ids, StandardIds(c.track + 1));
    // Sectors 15 and 16 of the first track, then 1 and 2 of the second.
    Bytes run(1024);
    EXPECT_EQ(reader.ReadSectors(c.track, c.track >> 1, 0, 15, 1, run.data(), 1024), 1024);
    EXPECT_EQ(run, RunText(c.diskTag, c.track, 15, 4));
  }
}

}  // namespace

}  // namespace tasvek_test

#endif  // defined(__linux__)
