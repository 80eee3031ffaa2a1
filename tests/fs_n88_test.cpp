// N88-BASIC disks built from bytes: the system track at track index 37 (cylinder 18 head 1),
// directory in sectors 1-12, FAT copies in 14-16, clusters of 8 sectors, cluster c on track
// c / 2, sectors 1-8 or 9-16. All offsets and codes are literals here, as the disks hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fs_fixtures.h"

namespace tasvek_test {
namespace {

struct N88File {
  std::string name;  // 6 bytes, space padded
  std::string ext;   // 3 bytes
  int attribute = 0x80;
  std::vector<int> chain;  // clusters in order
  int lastSectors = 1;     // 1..8
};

// A 2D disk: every sector 0xE5 but the system track, whose directory ends at once, whose FAT
// copies mark clusters 74 and 75 reserved and the rest free.
struct N88Disk {
  RawDisk raw{80, 16, 256, 0xE5};
  int entries = 0;

  N88Disk() {
    for (int r = 1; r <= 16; ++r) {
      raw.Fill(37, r, 0xFF);
    }
    raw.Put(37, 13, 0, "ID SECTOR");
    SetFat(74, 0xFE);
    SetFat(75, 0xFE);
  }
  void SetFat(int cluster, int code) {
    for (int r = 14; r <= 16; ++r) {
      raw.Sector(37, r)[cluster] = static_cast<unsigned char>(code);
    }
  }
  // Writes the entry, its chain and its sectors, each sector "<name> c<cluster> s<index>".
  void Add(const N88File& file) {
    unsigned char* entry =
        raw.Sector(37, 1 + entries / 16) + static_cast<std::ptrdiff_t>(entries % 16) * 16;
    ++entries;
    std::string padded = (file.name + "      ").substr(0, 6) + (file.ext + "   ").substr(0, 3);
    std::copy(padded.begin(), padded.end(), entry);
    entry[9] = static_cast<unsigned char>(file.attribute);
    entry[10] = static_cast<unsigned char>(file.chain.empty() ? 0 : file.chain[0]);
    for (std::size_t i = 0; i < file.chain.size(); ++i) {
      const int c = file.chain[i];
      const bool last = i + 1 == file.chain.size();
      SetFat(c, last ? 0xC0 + file.lastSectors : file.chain[i + 1]);
      for (int s = 0; s < 8; ++s) {
        raw.Fill(c / 2, (c % 2) * 8 + 1 + s, '.');
        raw.Put(c / 2, (c % 2) * 8 + 1 + s, 0,
                file.name + " c" + std::to_string(c) + " s" + std::to_string(s));
      }
    }
  }
  Bytes Image() const { return BuildDisk(raw.AsDisk(0x00)); }
};

// What the file's sectors hold, cluster by cluster, as N88Disk::Add wrote them.
std::string Expected(const std::string& name, const std::vector<int>& chain, int lastSectors) {
  std::string out;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const int sectors = i + 1 == chain.size() ? lastSectors : 8;
    for (int s = 0; s < sectors; ++s) {
      std::string sector = name + " c" + std::to_string(chain[i]) + " s" + std::to_string(s);
      sector.resize(256, '.');
      out += sector;
    }
  }
  return out;
}

TEST(N88Test, FilesListAsBuilt) {
  struct Row {
    const char* what;
    N88File file;
    const char* name;
    FsFileType type;
    long long size;
  };
  const std::vector<Row> rows = {
      {"tokenized BASIC", {"PROG", "", 0x80, {10}, 3}, "PROG", FsFileType::kBasic, 768},
      {"ASCII", {"TEXT", "TXT", 0x00, {11}, 1}, "TEXT.TXT", FsFileType::kAscii, 256},
      {"binary", {"MC", "BIN", 0x01, {12}, 8}, "MC.BIN", FsFileType::kBinary, 2048},
      {"BASIC, write-protected", {"LOCKED", "", 0x90, {13}, 2}, "LOCKED", FsFileType::kBasic, 512},
      {"a chain not contiguous",
       {"SPLIT", "", 0x80, {20, 3, 151, 40}, 5},
       "SPLIT",
       FsFileType::kBasic,
       7424},  // (8 * 3 + 5) sectors
      {"a katakana name",
       {"\xB6\xC0\xB6\xC5", "", 0x00, {14}, 1},
       "\xB6\xC0\xB6\xC5",
       FsFileType::kAscii,
       256},
      {"a name of six and three",
       {"ABCDEF", "XYZ", 0x01, {15, 16}, 4},
       "ABCDEF.XYZ",
       FsFileType::kBinary,
       3072},  // 12 sectors
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    N88Disk disk;
    disk.Add(row.file);
    const MountedImage mounted(disk.Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
    EXPECT_EQ(FaultList(mounted.volume), "");
    ASSERT_EQ(mounted.volume.files.size(), 1u);
    const FsFile& file = mounted.volume.files[0];
    EXPECT_EQ(file.name, row.name);
    EXPECT_EQ(file.type, row.type);
    EXPECT_EQ(file.attributes, row.file.attribute);
    EXPECT_EQ(file.size, row.size);
    EXPECT_FALSE(file.chainBroken);
    EXPECT_EQ(file.units, std::vector<std::int64_t>(row.file.chain.begin(), row.file.chain.end()));
    EXPECT_EQ(mounted.FileText(row.name),
              Expected(row.file.name, row.file.chain, row.file.lastSectors));
  }
}

TEST(N88Test, VolumeFiguresOfA2dDisk) {
  N88Disk disk;
  disk.Add({"A", "", 0x80, {0, 1}, 8});
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  EXPECT_EQ(mounted.volume.sectorSize, 256);
  EXPECT_EQ(mounted.volume.sectorsPerTrack, 16);
  EXPECT_EQ(mounted.volume.tracks, 80);
  EXPECT_EQ(mounted.volume.copies, 3);
  EXPECT_EQ(mounted.volume.unitBytes, 2048);
  EXPECT_EQ(mounted.volume.directoryEntries, 192);
  EXPECT_EQ(mounted.volume.totalUnits, 158);
  EXPECT_EQ(mounted.volume.freeUnits, 156);
  EXPECT_EQ(mounted.volume.freeBytes, 156 * 2048);
  // Cluster 1 is track 0's sectors 9-16.
  const FsFile& file = mounted.volume.files[0];
  ASSERT_EQ(file.pieces.size(), 16u);
  EXPECT_EQ(file.pieces[8].track, 0);
  EXPECT_EQ(file.pieces[8].r, 9);
  EXPECT_EQ(file.pieces[8].length, 256);
}

TEST(N88Test, AFreshlyFormattedDiskHasNoFiles) {
  const MountedImage mounted(N88Disk().Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  EXPECT_TRUE(mounted.volume.files.empty());
  EXPECT_EQ(mounted.volume.freeUnits, 158);
  EXPECT_EQ(FaultList(mounted.volume), "");
}

TEST(N88Test, DeletedEntriesAndTheEndMarker) {
  N88Disk disk;
  disk.Add({"GONE", "", 0x80, {30}, 1});
  disk.Add({"KEPT", "", 0x80, {31}, 1});
  disk.Add({"AFTER", "", 0x80, {32}, 1});
  unsigned char* dir = disk.raw.Sector(37, 1);
  dir[0] = 0x00;   // the first entry deleted
  dir[32] = 0xFF;  // the third: the directory's end, so that AFTER is not read
  disk.SetFat(30, 0xFF);
  disk.SetFat(32, 0xFF);
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  ASSERT_EQ(mounted.volume.files.size(), 1u);
  EXPECT_EQ(mounted.volume.files[0].name, "KEPT");
  EXPECT_EQ(mounted.volume.files[0].directoryIndex, 1);
  EXPECT_EQ(FaultList(mounted.volume), "");
}

TEST(N88Test, AFullDirectoryHasNoEndMarker) {
  N88Disk disk;
  for (int i = 0; i < 192; ++i) {
    // 158 clusters for 192 files: the last 42 share cluster 152, cross-linked.
    disk.Add({"F" + std::to_string(i), "", 0x00, {i < 150 ? i + (i >= 74 ? 2 : 0) : 152}, 1});
  }
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  ASSERT_EQ(mounted.volume.files.size(), 192u);
  EXPECT_EQ(mounted.volume.files[191].name, "F191");
  EXPECT_EQ(mounted.volume.files[191].directoryIndex, 191);
}

TEST(N88Test, FaultsOfTheTableAndChains) {
  struct Row {
    const char* what;
    void (*damage)(N88Disk&);
    FsKind detected;
    const char* faults;  // with --fs n88
  };
  const std::vector<Row> rows = {
      {"a clean disk", [](N88Disk&) {}, FsKind::kN88, ""},
      {"a cross-link",
       [](N88Disk& d) {
         d.Add({"B", "", 0x80, {62, 61}, 1});  // shares A's last cluster
       },
       FsKind::kN88, "cross file 0/1 unit 61"},
      {"a lost cluster", [](N88Disk& d) { d.SetFat(100, 0xC3); }, FsKind::kN88,
       "lost file - unit 100"},
      {"a loop",
       [](N88Disk& d) {
         d.SetFat(61, 50);
         d.SetFat(50, 61);
       },
       FsKind::kNone, "loop file 0 unit 61; misfit directory"},
      {"a chain onto a free cluster", [](N88Disk& d) { d.SetFat(61, 90); }, FsKind::kNone,
       "on-free file 0 unit 90; misfit directory"},
      {"a chain onto the system track", [](N88Disk& d) { d.SetFat(61, 74); }, FsKind::kNone,
       "on-free file 0 unit 74; misfit directory"},
      {"a last-cluster code of nine sectors", [](N88Disk& d) { d.SetFat(61, 0xC9); }, FsKind::kNone,
       "misfit fat-entry; out-of-range file 0 unit 201; misfit directory"},
      {"an entry's first cluster off the disk", [](N88Disk& d) { d.raw.Sector(37, 1)[10] = 170; },
       FsKind::kNone,
       "entry file 0 unit - found 170; misfit directory; lost file - unit 60; lost file - unit 61"},
      {"FAT copy 3 differs", [](N88Disk& d) { d.raw.Sector(37, 16)[20] = 0xC1; }, FsKind::kNone,
       "copies file - unit - found 20 copy 2; misfit copies"},
      {"the reserved clusters marked free",
       [](N88Disk& d) {
         d.SetFat(74, 0xFF);
         d.SetFat(75, 0xFF);
       },
       FsKind::kNone, "misfit reserved"},
      {"an unprintable name", [](N88Disk& d) { d.raw.Sector(37, 1)[1] = 0x07; }, FsKind::kNone,
       "misfit directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    N88Disk disk;
    disk.Add({"A", "", 0x80, {60, 61}, 2});
    row.damage(disk);
    const MountedImage detected(disk.Image());
    EXPECT_EQ(detected.volume.kind, row.detected);
    const MountedImage forced(disk.Image(), FsKind::kN88);
    EXPECT_EQ(forced.volume.kind, FsKind::kN88);
    EXPECT_EQ(forced.volume.basis, FsBasis::kForced);
    EXPECT_EQ(FaultList(forced.volume), row.faults);
  }
}

TEST(N88Test, ABrokenChainReadsWhatItHolds) {
  N88Disk disk;
  disk.Add({"A", "", 0x80, {60, 61}, 2});
  disk.SetFat(61, 60);  // back to the first: a loop after two clusters
  const MountedImage forced(disk.Image(), FsKind::kN88);
  ASSERT_EQ(forced.volume.files.size(), 1u);
  const FsFile& file = forced.volume.files[0];
  EXPECT_TRUE(file.chainBroken);
  EXPECT_EQ(file.units, (std::vector<std::int64_t>{60, 61}));
  EXPECT_EQ(file.size, 16 * 256);
  std::vector<unsigned char> out;
  EXPECT_FALSE(ReadFileBytes(forced.sectors, file, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), Expected("A", {60, 61}, 8));
}

TEST(N88Test, MissingSectors) {
  N88Disk disk;
  disk.Add({"A", "", 0x80, {60, 61}, 2});
  DiskData data = disk.raw.AsDisk(0x00);
  // Track 30 (cluster 61) loses sector 10; the system track loses FAT copy 1.
  auto drop = [&data](int track, int r) {
    for (TrackData& t : data.tracks) {
      if (t.track == track) {
        t.records.erase(t.records.begin() + (r - 1));
      }
    }
  };
  drop(30, 10);
  drop(37, 14);
  const MountedImage detected(BuildDisk(data));
  EXPECT_EQ(detected.volume.kind, FsKind::kNone);
  const MountedImage forced(BuildDisk(data), FsKind::kN88);
  EXPECT_EQ(FaultList(forced.volume),
            "misfit system-track; sector file - unit 14 copy 37; "
            "sector file 0 unit 10 copy 30");
  ASSERT_EQ(forced.volume.files.size(), 1u);
  EXPECT_TRUE(forced.volume.files[0].chainBroken);
  EXPECT_EQ(forced.volume.files[0].pieces.size(), 9u);
}

TEST(N88Test, DisksWithoutTheFileSystemAreNone) {
  struct Row {
    const char* what;
    Bytes image;
  };
  RawDisk zeros(80, 16, 256, 0x00);
  RawDisk ones(80, 16, 256, 0xFF);
  const std::vector<Row> rows = {
      {"the sample image", BuildDisk(StandardDisk('A', 80))},
      {"the cut tracks only", BuildDisk(CutTracksOnly('B'))},
      {"a 2D disk of zeros", BuildDisk(zeros.AsDisk(0x00))},
      {"a 2D disk of 0xFF", BuildDisk(ones.AsDisk(0x00))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MountedImage mounted(row.image);
    EXPECT_EQ(mounted.volume.kind, FsKind::kNone);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kNotRecognised);
    const MountedImage forced(row.image, FsKind::kN88);
    EXPECT_EQ(forced.volume.kind, FsKind::kN88);
    EXPECT_NE(FaultList(forced.volume), "");
  }
}

}  // namespace
}  // namespace tasvek_test
