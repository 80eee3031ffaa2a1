// X1 Hu-BASIC disks built from bytes (tests/fs_byte_fat_disks.h). 2D: FAT in track 0 R 15,
// directory in track 1 R 1-16; 2HD (26 sectors a track): FAT in track 1 R 3-4 (7 bits of each
// entry in each half of a sector), directory in track 1 R 7-22. Clusters of 16 sectors counted
// from track 0 R 1. Entries of 32 bytes: mode, name 13 + 3, password, size, load, exec, date,
// first cluster stored high, low, middle. Offsets and codes are literals, as the disks hold
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fs_byte_fat_disks.h"
#include "tests/fs_fixtures.h"

namespace tasvek_test {
namespace {

TEST(HuBasicTest, FilesListAsBuilt) {
  struct Row {
    const char* what;
    bool hd;
    HuFile file;
    const char* name;
    FsFileType type;
    long long size;
  };
  const std::vector<Row> rows = {
      {"binary, 2D",
       false,
       {0x01, "GAME", "Bin", 1000, {2}, 4, 0x3000, 0x3010},
       "GAME.Bin",
       FsFileType::kBinary,
       1000},
      {"BASIC", false, {0x02, "PROGRAM", "", 4097, {3, 4}, 1}, "PROGRAM", FsFileType::kBasic, 4097},
      {"ASCII with its size",
       false,
       {0x04, "NOTE", "Asc", 300, {5}, 2},
       "NOTE.Asc",
       FsFileType::kAscii,
       300},
      {"ASCII saved with size 0: its chain's sectors",
       false,
       {0x04, "LOG", "", 0, {6, 9}, 3},
       "LOG",
       FsFileType::kAscii,
       4864},  // (16 + 3) sectors
      {"a chain not contiguous",
       false,
       {0x01, "SPLIT", "", 9000, {30, 4, 70}, 4},
       "SPLIT",
       FsFileType::kBinary,
       9000},
      {"a name of 13 and 3, katakana",
       false,
       {0x01, "\xB1\xB2\xB3\xB4\xB5 ABCDEFG", "\xB6\xB7\xB8", 10, {7}, 1},
       "\xB1\xB2\xB3\xB4\xB5 ABCDEFG.\xB6\xB7\xB8",
       FsFileType::kBinary,
       10},
      {"read-only and hidden kept as stored",
       false,
       {0x51, "LOCKED", "", 256, {8}, 1},
       "LOCKED",
       FsFileType::kBinary,
       256},
      {"2HD, first cluster past 127",
       true,
       {0x01, "FAR", "", 5000, {131, 200, 3}, 3},
       "FAR",
       FsFileType::kBinary,
       5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HuDisk disk(row.hd);
    disk.Add(row.file);
    const MountedImage mounted(disk.Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
    EXPECT_EQ(FaultList(mounted.volume), "");
    ASSERT_EQ(mounted.volume.files.size(), 1u);
    const FsFile& file = mounted.volume.files[0];
    EXPECT_EQ(file.name, row.name);
    EXPECT_EQ(file.type, row.type);
    EXPECT_EQ(file.attributes, row.file.mode);
    EXPECT_EQ(file.size, row.size);
    EXPECT_EQ(file.loadAddress, row.file.load);
    EXPECT_EQ(file.execAddress, row.file.exec);
    EXPECT_EQ(file.units, std::vector<std::int64_t>(row.file.chain.begin(), row.file.chain.end()));
    EXPECT_EQ(mounted.FileText(row.name), Expected(row.file, row.size));
  }
}

TEST(HuBasicTest, VolumeFiguresAndDate) {
  struct Row {
    bool hd;
    int tracks, sectorsPerTrack, totalUnits;
  };
  for (const Row& row : {Row{false, 80, 16, 78}, Row{true, 154, 26, 247}}) {
    HuDisk disk(row.hd);
    disk.Add({0x01, "A", "", 10, {10}, 1});
    const MountedImage mounted(disk.Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
    EXPECT_EQ(mounted.volume.tracks, row.tracks);
    EXPECT_EQ(mounted.volume.sectorsPerTrack, row.sectorsPerTrack);
    EXPECT_EQ(mounted.volume.unitBytes, 4096);
    EXPECT_EQ(mounted.volume.copies, 1);
    EXPECT_EQ(mounted.volume.directoryEntries, 128);
    EXPECT_EQ(mounted.volume.totalUnits, row.totalUnits);
    EXPECT_EQ(mounted.volume.freeUnits, row.totalUnits - 1);
    const FsDate& date = mounted.volume.files[0].date;
    EXPECT_EQ(date.year, 1986);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 21);
    EXPECT_EQ(date.hour, 13);
    EXPECT_EQ(date.minute, 45);
  }
}

TEST(HuBasicTest, FreshlyFormattedDisksHaveNoFiles) {
  for (const bool hd : {false, true}) {
    const MountedImage mounted(HuDisk(hd).Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
    EXPECT_EQ(mounted.volume.tracks, hd ? 154 : 80);
    EXPECT_TRUE(mounted.volume.files.empty());
    EXPECT_EQ(mounted.volume.freeUnits, hd ? 247 : 78);
    EXPECT_EQ(FaultList(mounted.volume), "");
  }
}

TEST(HuBasicTest, DeletedEntriesEndMarkerAndAFullDirectory) {
  HuDisk disk;
  disk.Add({0x01, "GONE", "", 10, {10}, 1});
  disk.Add({0x01, "KEPT", "", 10, {11}, 1});
  disk.Add({0x01, "AFTER", "", 10, {12}, 1});
  disk.Directory(0)[0] = 0x00;
  disk.Directory(0)[64] = 0xFF;
  disk.SetFat(10, 0x00);
  disk.SetFat(12, 0x00);
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
  ASSERT_EQ(mounted.volume.files.size(), 1u);
  EXPECT_EQ(mounted.volume.files[0].name, "KEPT");
  EXPECT_EQ(mounted.volume.files[0].directoryIndex, 1);

  HuDisk full;
  for (int i = 0; i < 128; ++i) {
    full.Add({0x04, "F" + std::to_string(i), "", 0, {2 + i % 78}, 1});
  }
  const MountedImage all(full.Image());
  ASSERT_EQ(all.volume.kind, FsKind::kHu);
  ASSERT_EQ(all.volume.files.size(), 128u);
  EXPECT_EQ(all.volume.files[127].directoryIndex, 127);
}

TEST(HuBasicTest, ASubdirectory) {
  HuDisk disk;
  disk.Add({0x80, "SUB", "", 0, {20}, 16});
  disk.Add({0x01, "TOP", "", 5, {21}, 1});
  // The subdirectory's cluster: entries as the root's, its end after one file.
  unsigned char* sub = disk.ClusterSector(20, 0);
  std::fill(sub, sub + 256, 0xFF);
  for (int s = 1; s < 16; ++s) {
    std::fill(disk.ClusterSector(20, s), disk.ClusterSector(20, s) + 256, 0xFF);
  }
  const HuFile inner{0x02, "INNER", "", 600, {22}, 3};
  HuDisk::WriteEntry(sub, inner);
  disk.WriteChain(inner);
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
  EXPECT_EQ(FaultList(mounted.volume), "");
  ASSERT_EQ(mounted.volume.files.size(), 3u);
  EXPECT_EQ(mounted.volume.files[0].name, "SUB");
  EXPECT_EQ(mounted.volume.files[0].type, FsFileType::kDirectory);
  EXPECT_TRUE(mounted.volume.files[0].pieces.empty());
  EXPECT_EQ(mounted.volume.files[1].name, "INNER");
  EXPECT_EQ(mounted.volume.files[1].parent, 0);
  EXPECT_EQ(mounted.volume.files[2].name, "TOP");
  EXPECT_EQ(mounted.volume.files[2].parent, -1);
  EXPECT_EQ(mounted.FileText("INNER"), Expected(inner, 600));
}

// The damage users bring: faults of the file system on a disk that is still Hu-BASIC's, found
// without --fs, each exactly; --fs hu finds the same. 2D and 2HD alike.
TEST(HuBasicTest, DamagedDisksAreDetectedWithTheirFaults) {
  struct Row {
    const char* what;
    void (*damage)(HuDisk&);
    const char* faults;
  };
  const std::vector<Row> rows = {
      {"a clean disk", [](HuDisk&) {}, ""},
      {"a cross-link",
       [](HuDisk& d) {
         d.Add({0x01, "B", "", 10, {42, 41}, 4});
       },
       "cross file 0/1 unit 41"},
      {"a lost cluster", [](HuDisk& d) { d.SetFat(60, 0x83, true); }, "lost file - unit 60"},
      {"a chain shorter than the size", [](HuDisk& d) { d.SetFat(41, 0x80, true); },
       "ends-early file 0 unit - expected 5000 found 4352"},
      {"a loop",
       [](HuDisk& d) {
         d.SetFat(41, 50);
         d.SetFat(50, 41);
       },
       "loop file 0 unit 41"},
      {"a chain broken onto a free cluster", [](HuDisk& d) { d.SetFat(41, 77); },
       "on-free file 0 unit 77"},
      {"a chain into the system's clusters", [](HuDisk& d) { d.SetFat(41, 1); },
       "on-free file 0 unit 1"},
      {"a loop, a cross-link and a lost cluster",
       [](HuDisk& d) {
         d.Add({0x01, "B", "", 8192, {50, 51}, 16});
         d.Add({0x01, "C", "", 100, {52}, 1});
         d.SetFat(51, 50);  // B loops
         d.SetFat(52, 40);  // C runs into A
         d.SetFat(70, 0x80, true);
       },
       "loop file 1 unit 50; cross file 0/2 unit 40; cross file 0/2 unit 41; "
       "lost file - unit 70"},
  };
  for (const bool hd : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (hd ? ", 2HD" : ", 2D"));
      HuDisk disk(hd);
      disk.Add({0x01, "A", "", 5000, {40, 41}, 4});
      row.damage(disk);
      ExpectDetectedWithFaults(disk.Image(), FsKind::kHu, FsBasis::kSystemTrack, row.faults);
    }
  }
}

// What no Hu-BASIC disk holds: not detected; --fs hu reads it and says what does not fit.
TEST(HuBasicTest, MisfitsAreNotDetected) {
  struct Row {
    const char* what;
    void (*damage)(HuDisk&);
    const char* faults;  // with --fs hu
  };
  const std::vector<Row> rows = {
      {"a next cluster off the disk", [](HuDisk& d) { d.SetFat(41, 0x50); },
       "misfit fat-entry; out-of-range file 0 unit 80"},
      {"the reserved clusters free",
       [](HuDisk& d) {
         d.SetFat(0, 0x00);
         d.SetFat(1, 0x00);
       },
       "misfit reserved"},
      {"an entry's first cluster off the disk", [](HuDisk& d) { d.Directory(0)[0x1F] = 1; },
       "entry file 0 unit - found 168; misfit directory; lost file - unit 40; lost file - unit 41"},
      {"an unprintable name", [](HuDisk& d) { d.Directory(0)[2] = 0x1B; }, "misfit directory"},
      {"a mode of no kind", [](HuDisk& d) { d.Directory(0)[0] = 0x40; }, "misfit directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HuDisk disk;
    disk.Add({0x01, "A", "", 5000, {40, 41}, 4});
    row.damage(disk);
    ExpectForcedOnly(disk.Image(), FsKind::kHu, row.faults);
  }
}

// The FAT's first bytes and the three entries of a public 2D disk (x1ndp_sample_2d.d88 of
// github.com/X1turboAgency/x1ndp) as it holds them, so that its byte order stays a witness.
TEST(HuBasicTest, TheSystemSectorsOfAPublicDisk) {
  HuDisk disk;
  const Bytes fat = {0x01, 0x8F, 0x83, 0x04, 0x8A, 0x81};
  std::copy(fat.begin(), fat.end(), disk.raw.Sector(0, 15));
  const char* const entries[] = {
      "0278316e647073616d706c652020626173207403000000008660010751000200",
      "0178316e6470202020202020202062696e20071a000000002562030020000300",
      "016b6972616b69726120202020206e6470203f01000000002560011600000500",
  };
  for (int e = 0; e < 3; ++e) {
    Unhex(entries[e], disk.Directory(0) + static_cast<std::ptrdiff_t>(e) * 32);
  }
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
  EXPECT_EQ(FaultList(mounted.volume), "");
  EXPECT_EQ(mounted.volume.freeUnits, 74);
  struct Expect {
    const char* name;
    FsFileType type;
    long long size;
    std::vector<std::int64_t> units;
    int year, month, day, hour, minute;
  };
  const std::vector<Expect> expected = {
      {"x1ndpsample.bas", FsFileType::kBasic, 884, {2}, 1986, 6, 1, 7, 51},
      {"x1ndp.bin", FsFileType::kBinary, 6663, {3, 4}, 2025, 6, 3, 0, 20},
      {"kirakira.ndp", FsFileType::kBinary, 319, {5}, 2025, 6, 1, 16, 0},
  };
  ASSERT_EQ(mounted.volume.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const FsFile& file = mounted.volume.files[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(file.name, expected[i].name);
    EXPECT_EQ(file.type, expected[i].type);
    EXPECT_EQ(file.size, expected[i].size);
    EXPECT_EQ(file.units, expected[i].units);
    EXPECT_EQ(file.loadAddress, 0);
    EXPECT_EQ(file.execAddress, 0);
    EXPECT_EQ(file.date.year, expected[i].year);
    EXPECT_EQ(file.date.month, expected[i].month);
    EXPECT_EQ(file.date.day, expected[i].day);
    EXPECT_EQ(file.date.hour, expected[i].hour);
    EXPECT_EQ(file.date.minute, expected[i].minute);
  }
  // 0x8A: the second cluster's sectors 1-11 hold the rest of x1ndp.bin's 6,663 bytes.
  const FsFile& bin = mounted.volume.files[1];
  ASSERT_EQ(bin.pieces.size(), 27u);
  EXPECT_EQ(bin.pieces[26].track, 4);
  EXPECT_EQ(bin.pieces[26].r, 11);
  EXPECT_EQ(bin.pieces[26].length, 6663 - 26 * 256);
}

// A second public 2D disk (sample/HuBASIC_Format_2D.d88 of github.com/ORYZAPAO/d88dmp): its
// ASCII file was saved with size 0, so that its length is its chain's, 6 sectors by code 0x85.
TEST(HuBasicTest, APublicDiskWithAnAsciiFileOfSizeZero) {
  HuDisk disk;
  const Bytes fat = {0x01, 0x8F, 0x85, 0x85};
  std::copy(fat.begin(), fat.end(), disk.raw.Sector(0, 15));
  const char* const entries[] = {
      "0253746f70546865436c6f636b20426173204205000000002223022133000200",
      "0453746f70546865436c6f636b20417363200000000000002223022142000300",
  };
  for (int e = 0; e < 2; ++e) {
    Unhex(entries[e], disk.Directory(0) + static_cast<std::ptrdiff_t>(e) * 32);
  }
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kHu);
  EXPECT_EQ(FaultList(mounted.volume), "");
  EXPECT_EQ(mounted.volume.freeUnits, 76);
  ASSERT_EQ(mounted.volume.files.size(), 2u);
  EXPECT_EQ(mounted.volume.files[0].name, "StopTheClock.Bas");
  EXPECT_EQ(mounted.volume.files[0].type, FsFileType::kBasic);
  EXPECT_EQ(mounted.volume.files[0].size, 1346);
  EXPECT_EQ(mounted.volume.files[1].name, "StopTheClock.Asc");
  EXPECT_EQ(mounted.volume.files[1].type, FsFileType::kAscii);
  EXPECT_EQ(mounted.volume.files[1].size, 1536);
  EXPECT_EQ(mounted.volume.files[1].units, (std::vector<std::int64_t>{3}));
  EXPECT_EQ(mounted.volume.files[1].date.year, 2022);
  EXPECT_EQ(mounted.volume.files[1].date.month, 2);
  EXPECT_EQ(mounted.volume.files[1].date.day, 2);
}

TEST(HuBasicTest, EachKindOnTheOthersDisk) {
  HuDisk hu;
  hu.Add({0x01, "A", "", 5000, {40, 41}, 4});
  const Bytes huImage = hu.Image();
  N88Disk n88;
  n88.Add({"A", "", 0x80, {60, 61}, 2});
  const Bytes n88Image = n88.Image();
  EXPECT_EQ(MountedImage(huImage).volume.kind, FsKind::kHu);
  EXPECT_EQ(MountedImage(n88Image).volume.kind, FsKind::kN88);

  const MountedImage n88OnHu(huImage, FsKind::kN88);
  EXPECT_EQ(n88OnHu.volume.kind, FsKind::kN88);
  EXPECT_NE(FaultList(n88OnHu.volume).find("misfit reserved"), std::string::npos);
  const MountedImage huOnN88(n88Image, FsKind::kHu);
  EXPECT_EQ(huOnN88.volume.kind, FsKind::kHu);
  EXPECT_NE(FaultList(huOnN88.volume).find("misfit reserved"), std::string::npos);

  // Disks of neither, forced, record misfits and end.
  for (const Bytes& image : {BuildDisk(StandardDisk('A', 80)), BuildDisk(CutTracksOnly('B'))}) {
    EXPECT_EQ(MountedImage(image).volume.kind, FsKind::kNone);
    EXPECT_NE(FaultList(MountedImage(image, FsKind::kHu).volume), "");
  }
}

// Disks of arbitrary bytes, 2D and 2HD, each kind forced on them: every chain walk ends, every
// piece lies in a sector the disk holds.
TEST(HuBasicTest, ForcedOnArbitraryBytes) {
  std::uint32_t state = 12345;
  for (int round = 0; round < 8; ++round) {
    const bool hd = round % 2 == 1;
    RawDisk raw(hd ? 154 : 80, hd ? 26 : 16, 256, 0);
    for (unsigned char& b : raw.bytes) {
      state = state * 1103515245u + 12345u;
      // Mostly small values, so that many entries read as chains into the disk.
      b = static_cast<unsigned char>((state >> 16) % (round < 4 ? 256 : 96));
    }
    const Bytes image = BuildDisk(raw.AsDisk(hd ? 0x20 : 0x00));
    for (const FsKind kind : {FsKind::kHu, FsKind::kN88}) {
      const MountedImage mounted(image, kind);
      EXPECT_EQ(mounted.volume.kind, kind);
      for (const FsFile& file : mounted.volume.files) {
        for (const FsPiece& piece : file.pieces) {
          EXPECT_NE(FindSector(mounted.sectors, piece.track, piece.r, piece.n), nullptr);
        }
        EXPECT_LE(file.units.size(), 250u);
      }
    }
  }
}

}  // namespace
}  // namespace tasvek_test
