// N88-BASIC disks built from bytes (tests/fs_byte_fat_disks.h: the system track at track index
// 37, directory in sectors 1-12, FAT copies in 14-16, clusters of 8 sectors, cluster c on
// track c / 2, sectors 1-8 or 9-16). All offsets and codes are literals here, as the disks
// hold them.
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

// Every row gets a disk of its own with one file, so the file is directory entry 0 and nothing
// else can disturb the fault list. The expected size is counted in whole sectors: (8 * (clusters -
// 1) + sectors used in the last cluster) * 256. MC.BIN holds one cluster with all 8 sectors used,
// giving 2048.
TEST(N88Test, FilesListAsBuilt) {
  struct Row {
    const char* what;
    // Filled in the order name, extension, attribute byte, cluster chain, and sectors used in the
    // last cluster.
    N88File file;
    const char* name;
    FsFileType type;
    // Bytes, a multiple of 256, because the last cluster's code counts sectors and not bytes.
    long long size;
  };
  // The attribute decides the type: 0x80 gives BASIC, 0x01 binary and 0x00 ASCII. The LOCKED row
  // adds 0x10 to 0x80 and must still read as BASIC. SPLIT goes back from cluster 20 to 3 and then
  // across the system track to 151, so a reader that assumed rising or adjacent clusters would
  // fail on it.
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
    // Mounted with no file system named, so the kind and basis checked below are the result of
    // detection.
    const MountedImage mounted(disk.Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
    EXPECT_EQ(FaultList(mounted.volume), "");
    ASSERT_EQ(mounted.volume.files.size(), 1u);
    const FsFile& file = mounted.volume.files[0];
    EXPECT_EQ(file.name, row.name);
    EXPECT_EQ(file.type, row.type);
    // The attribute byte is kept as stored, so the 0x10 of a write-protected file stays visible
    // beside the type.
    EXPECT_EQ(file.attributes, row.file.attribute);
    EXPECT_EQ(file.size, row.size);
    EXPECT_FALSE(file.chainBroken);
    // The chain is copied into 64-bit numbers to match the type of units; the comparison covers
    // the order of the clusters as well as which ones they are.
    EXPECT_EQ(file.units, std::vector<std::int64_t>(row.file.chain.begin(), row.file.chain.end()));
    // The file is looked up by its listed name, with the dot and extension, while the expected
    // text is made from the bare name, the chain and the last cluster's sector count.
    EXPECT_EQ(mounted.FileText(row.name),
              Expected(row.file.name, row.file.chain, row.file.lastSectors));
  }
}

// The figures follow from the layout. 80 tracks of two clusters make 160, less the system track's
// 74 and 75, so 158 in total; the one file holds two, leaving 156. The directory's 12 sectors hold
// 16 entries of 16 bytes each, so 192.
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
  // One piece for each sector: two clusters of 8, the last one fully used.
  ASSERT_EQ(file.pieces.size(), 16u);
  // Piece 8 is the first sector of the second cluster, where a mistake in turning an odd cluster
  // number into sectors 9-16 would show.
  EXPECT_EQ(file.pieces[8].track, 0);
  EXPECT_EQ(file.pieces[8].r, 9);
  EXPECT_EQ(file.pieces[8].length, 256);
}

// Detection has to work from the system track alone, with no file to confirm it. The 158 free
// clusters leave out the two reserved ones, which are neither free nor part of the total.
TEST(N88Test, AFreshlyFormattedDiskHasNoFiles) {
  const MountedImage mounted(N88Disk().Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  EXPECT_TRUE(mounted.volume.files.empty());
  EXPECT_EQ(mounted.volume.freeUnits, 158);
  EXPECT_EQ(FaultList(mounted.volume), "");
}

// The first byte of an entry carries two different meanings: 0x00 skips that entry and reading
// goes on, while 0xFF stops the reading there.
TEST(N88Test, DeletedEntriesAndTheEndMarker) {
  N88Disk disk;
  disk.Add({"GONE", "", 0x80, {30}, 1});
  disk.Add({"KEPT", "", 0x80, {31}, 1});
  disk.Add({"AFTER", "", 0x80, {32}, 1});
  // Points into the disk's own bytes, so the writes below change the image built later. Entries
  // are 16 bytes, which puts the third one at offset 32.
  unsigned char* dir = disk.raw.Sector(37, 1);
  dir[0] = 0x00;   // the first entry deleted
  dir[32] = 0xFF;  // the third: the directory's end, so that AFTER is not read
  // The clusters of the two files that are no longer listed are marked free; left as they were, 30
  // and 32 would be reported as lost and the fault list would not be empty.
  disk.SetFat(30, 0xFF);
  disk.SetFat(32, 0xFF);
  const MountedImage mounted(disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  ASSERT_EQ(mounted.volume.files.size(), 1u);
  EXPECT_EQ(mounted.volume.files[0].name, "KEPT");
  // The index is the entry's place in the directory, so the deleted entry before it still counts:
  // 1, not 0.
  EXPECT_EQ(mounted.volume.files[0].directoryIndex, 1);
  EXPECT_EQ(FaultList(mounted.volume), "");
}

// The cluster formula steps over the system track: F73 gets cluster 73, F74 gets 76 and F149 gets
// 151. From F150 on, the files share 152. The cross-links must not stop the disk from being
// detected.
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
  // Entry 191 is the last of directory sector 12 (11 * 16 + 15), so the reader has to stop at the
  // directory's size, with no 0xFF to stop it.
  EXPECT_EQ(mounted.volume.files[191].directoryIndex, 191);
}

// The damage users bring: faults of the file system on a disk that is still N88-BASIC's,
// found without --fs, each exactly; --fs n88 finds the same.
TEST(N88Test, DamagedDisksAreDetectedWithTheirFaults) {
  struct Row {
    const char* what;
    // Run after file A is added, so A is file 0, with chain 60, 61 and two sectors used in its
    // last cluster. The lambdas capture nothing, which is what lets them convert to a plain
    // function pointer.
    void (*damage)(N88Disk&);
    // The whole fault list in its order, with "-" where no file or unit applies. In a "copies"
    // fault, "expected" is the copy that was read, "found" the FAT byte's index and "copy" the
    // copy that differs, with copies counted from 0. Sector 16's byte 20 is thus "expected 0 found
    // 20 copy 2".
    const char* faults;
  };
  // SetFat changes the three copies alike, so rows using it show only the chain's fault; rows that
  // write to a sector of track 37 directly make the copies disagree.
  const std::vector<Row> rows = {
      {"a clean disk", [](N88Disk&) {}, ""},
      {"a cross-link",
       [](N88Disk& d) {
         d.Add({"B", "", 0x80, {62, 61}, 1});  // shares A's last cluster
       },
       "cross file 0/1 unit 61"},
      {"a lost cluster", [](N88Disk& d) { d.SetFat(100, 0xC3); }, "lost file - unit 100"},
      {"a loop",
       [](N88Disk& d) {
         // The chain runs 60, 61, 50 and back to 61. The unit reported is the first cluster met
         // twice, which here is not the file's first cluster.
         d.SetFat(61, 50);
         d.SetFat(50, 61);
       },
       "loop file 0 unit 61"},
      {"a chain that loops on itself", [](N88Disk& d) { d.SetFat(61, 61); }, "loop file 0 unit 61"},
      {"a chain broken onto a free cluster", [](N88Disk& d) { d.SetFat(61, 90); },
       "on-free file 0 unit 90"},
      {"a chain onto the system track", [](N88Disk& d) { d.SetFat(61, 74); },
       "on-free file 0 unit 74"},
      {"an entry's first cluster free",
       [](N88Disk& d) {
         // Cluster 61 is freed as well, since with 60 free no chain would reach it and it would be
         // added to the list as lost.
         d.SetFat(60, 0xFF);
         d.SetFat(61, 0xFF);
       },
       "on-free file 0 unit 60"},
      {"FAT copy 3 differs", [](N88Disk& d) { d.raw.Sector(37, 16)[20] = 0xC1; },
       "copies file - unit - expected 0 found 20 copy 2"},
      {"FAT copy 1 differs: copies 2 and 3 read",
       [](N88Disk& d) { d.raw.Sector(37, 14)[61] = 0xC8; },
       "copies file - unit - expected 1 found 61 copy 0"},
      {"all three differ: the first read",
       [](N88Disk& d) {
         // The two changes are at different bytes, so no two copies are equal and copy 1 is read.
         // Both others are then reported against it.
         d.raw.Sector(37, 15)[90] = 0xC1;
         d.raw.Sector(37, 16)[91] = 0xC1;
       },
       "copies file - unit - expected 0 found 90 copy 1; "
       "copies file - unit - expected 0 found 91 copy 2"},
      {"copies 1 and 2 loop, copy 3 differs",
       [](N88Disk& d) {
         // The two damaged copies equal each other and are therefore read, though the third holds
         // the sound chain: agreement decides, not whether the chain ends properly.
         d.raw.Sector(37, 14)[61] = 60;
         d.raw.Sector(37, 15)[61] = 60;
       },
       "copies file - unit - expected 0 found 61 copy 2; loop file 0 unit 60"},
      {"a loop, a cross-link, a lost cluster and a copy that differs",
       [](N88Disk& d) {
         // Added after A, B and C are files 1 and 2. The four faults touch separate clusters so
         // that one does not hide another, and the expected text fixes their order: copies, loop,
         // cross-link, lost.
         d.Add({"B", "", 0x00, {70, 71}, 1});
         d.Add({"C", "", 0x00, {72}, 1});
         d.SetFat(71, 70);    // B loops
         d.SetFat(72, 61);    // C runs into A's last cluster
         d.SetFat(99, 0xC1);  // held by no file
         d.raw.Sector(37, 15)[150] = 0xFE;
       },
       "copies file - unit - expected 0 found 150 copy 1; loop file 1 unit 70; "
       "cross file 0/2 unit 61; lost file - unit 99"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    N88Disk disk;
    disk.Add({"A", "", 0x80, {60, 61}, 2});
    row.damage(disk);
    ExpectDetectedWithFaults(disk.Image(), FsKind::kN88, FsBasis::kSystemTrack, row.faults);
  }
}

// Where copies disagree, the one read is the first valid copy another valid copy equals, else
// the first valid copy: the chains are followed in it.
TEST(N88Test, TheFatCopyRead) {
  // The size shows which copy was used. A last-cluster code is 0xC0 plus the sectors used, 1 to 8,
  // so 0xC2 gives (8 + 2) * 256 = 2560 and 0xC5 gives 3328. 0xC9 and 0xD0 lie outside the range
  // and make their copy invalid.
  struct Row {
    const char* what;
    std::vector<int> codes;  // cluster 61 in copies 1, 2, 3
    std::vector<std::int64_t> units;
    long long size;
  };
  const std::vector<Row> rows = {
      {"copies 2 and 3 agree", {0xC8, 0xC2, 0xC2}, {60, 61}, 2560},
      {"copies 1 and 3 agree", {0xC2, 0xC8, 0xC2}, {60, 61}, 2560},
      {"none agree: the first", {0xC3, 0xC4, 0xC5}, {60, 61}, 2816},
      {"copy 1 invalid, none agree: the second", {0xC9, 0xC4, 0xC5}, {60, 61}, 3072},
      {"copies 1 and 2 agree but are invalid: the third", {0xD0, 0xD0, 0xC5}, {60, 61}, 3328},
      {"a chain longer in copy 1", {62, 0xC2, 0xC2}, {60, 61}, 2560},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    N88Disk disk;
    disk.Add({"A", "", 0x80, {60, 61}, 2});
    for (int copy = 0; copy < 3; ++copy) {
      // Written to the one sector, not through SetFat, which would give the three copies the same
      // code.
      disk.raw.Sector(37, 14 + copy)[61] = static_cast<unsigned char>(row.codes[copy]);
    }
    const MountedImage mounted(disk.Image());
    ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
    ASSERT_EQ(mounted.volume.files.size(), 1u);
    EXPECT_EQ(mounted.volume.files[0].units, row.units);
    EXPECT_EQ(mounted.volume.files[0].size, row.size);
    // In the last row, copy 1 would lead on to cluster 62, which no file holds, so an unbroken
    // chain also shows that copy 1 was passed over.
    EXPECT_FALSE(mounted.volume.files[0].chainBroken);
  }
}

// What no N88-BASIC disk holds: not detected; --fs n88 reads it and says what does not fit.
TEST(N88Test, MisfitsAreNotDetected) {
  struct Row {
    const char* what;
    void (*damage)(N88Disk&);
    const char* faults;  // with --fs n88
  };
  // These values cannot be valid on this disk, unlike the damage above. Clusters run from 0 to
  // 159, so 160 is the first number off it, and 0xC9, being no last-cluster code, is followed as
  // cluster 201. Byte 10 of an entry is its first cluster; with 170 there, nothing reaches 60 and
  // 61 and both are lost. An ID size code of 0 means 128 bytes.
  const std::vector<Row> rows = {
      {"a last-cluster code of nine sectors", [](N88Disk& d) { d.SetFat(61, 0xC9); },
       "misfit fat-entry; out-of-range file 0 unit 201"},
      {"a next cluster off the disk", [](N88Disk& d) { d.SetFat(100, 160); },
       "misfit fat-entry; lost file - unit 100"},
      {"an entry's first cluster off the disk", [](N88Disk& d) { d.raw.Sector(37, 1)[10] = 170; },
       "entry file 0 unit - found 170; misfit directory; lost file - unit 60; lost file - unit 61"},
      {"the reserved clusters marked free",
       [](N88Disk& d) {
         // Clusters 74 and 75 are track 37 itself (74 / 2 = 37), so on a valid disk the FAT must
         // not offer them as free.
         d.SetFat(74, 0xFF);
         d.SetFat(75, 0xFF);
       },
       "misfit reserved"},
      {"an unprintable name", [](N88Disk& d) { d.raw.Sector(37, 1)[1] = 0x07; },
       "misfit directory"},
      {"a blank name", [](N88Disk& d) { d.raw.Sector(37, 1)[0] = ' '; }, "misfit directory"},
      {"the ID sector of 128 bytes", [](N88Disk& d) { d.idSectorN = 0; }, "misfit system-track"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    N88Disk disk;
    disk.Add({"A", "", 0x80, {60, 61}, 2});
    row.damage(disk);
    ExpectForcedOnly(disk.Image(), FsKind::kN88, row.faults);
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
  // No last-cluster code is ever reached, so both clusters count in full, 16 sectors, and not the
  // 10 the file was built with.
  EXPECT_EQ(file.size, 16 * 256);
  std::vector<unsigned char> out;
  // The read returns false for the broken chain but still hands over the bytes of the clusters it
  // reached.
  EXPECT_FALSE(ReadFileBytes(forced.sectors, file, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), Expected("A", {60, 61}, 8));
}

// Sectors absent from the image, as against sectors with wrong contents: the disk is no longer
// detected, but when N88-BASIC is asked for, what remains is read.
TEST(N88Test, MissingSectors) {
  N88Disk disk;
  disk.Add({"A", "", 0x80, {60, 61}, 2});
  DiskData data = disk.raw.AsDisk(0x00);
  // Track 30 (cluster 61) loses sector 10; the system track loses FAT copy 1.
  auto drop = [&data](int track, int r) {
    for (TrackData& t : data.tracks) {
      if (t.track == track) {
        // Records are picked by position, which equals R - 1 only while the track still has all
        // its sectors in order. One drop per track keeps to that; a second drop on the same track
        // could hit the wrong sector.
        t.records.erase(t.records.begin() + (r - 1));
      }
    }
  };
  drop(30, 10);
  drop(37, 14);
  const MountedImage detected(BuildDisk(data));
  EXPECT_EQ(detected.volume.kind, FsKind::kNone);
  const MountedImage forced(BuildDisk(data), FsKind::kN88);
  // In a "sector" fault, "unit" holds the sector number and "copy" the track: first track 37 R 14
  // with no file, then track 30 R 10 of file 0.
  EXPECT_EQ(FaultList(forced.volume),
            "misfit system-track; sector file - unit 14 copy 37; "
            "sector file 0 unit 10 copy 30");
  ASSERT_EQ(forced.volume.files.size(), 1u);
  EXPECT_TRUE(forced.volume.files[0].chainBroken);
  // The file should have 10 sectors: 8 of cluster 60, then R 9 and R 10 of cluster 61. R 10 is
  // gone, so 9 pieces remain.
  EXPECT_EQ(forced.volume.files[0].pieces.size(), 9u);
}

// The FAT and the 39 directory entries of a public N88-BASIC 2D disk as it holds them
// (mucom88em_sdk.d88 of github.com/MUCOM88/mucom88em, mucom88em/sdk_package, written by
// N88-BASIC), so that its layout stays a witness: three equal FAT copies, clusters 74 and 75
// marked 0xFE and passed over by the chains, entries' bytes 11-15 0xFF.
struct PublicN88Disk {
  N88Disk disk;

  PublicN88Disk() {
    // Two hex digits for each cluster, 160 in all, starting from cluster 0.
    const std::string fat =
        "c5c403c505c3070809c80b0c0d0ec6c811c513c51516c7c6c61a1bc5c6c41f20c5222324c8c2c2c6"
        "c22a2bc32dc1c73031c63334c33637c2393a3b3c3d3e3f404142434445464748c8c6fefec84e4fc1"
        "c5c1c5c2c2c15758595ac1c6ffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
    // The same text goes into the three copies, so they cannot differ by a slip in typing.
    for (int r = 14; r <= 16; ++r) {
      Unhex(fat, disk.raw.Sector(37, r));
    }
    const char* const entries[] = {
        "4441544120202020200100ffffffffff", "564f494345202031200101ffffffffff",
        "564f494345202032200102ffffffffff", "564f494345202033200104ffffffffff",
        "564f494345202034200106ffffffffff", "564f49434520203520010affffffffff",
        "564f49434520203620010fffffffffff", "564f494345202037200110ffffffffff",
        "564f494345202038200112ffffffffff", "564f494345202039200114ffffffffff",
        "564f494345202031300117ffffffffff", "564f494345202031310118ffffffffff",
        "564f494345202031320119ffffffffff", "564f49434520203133011cffffffffff",
        "564f49434520203134011dffffffffff", "564f49434520203135011effffffffff",
        "564f494345202031360121ffffffffff", "6462797465202020200125ffffffffff",
        "6572726d73672020200126ffffffffff", "657870616e642020200127ffffffffff",
        "6765663120202020200128ffffffffff", "6b62642020202020200129ffffffffff",
        "6d6c66383820202020802cffffffffff", "6d7375622020202020012effffffffff",
        "6d7563383820202020012fffffffffff", "6d75736963202020200132ffffffffff",
        "6d75736963322020200135ffffffffff", "6d757369633261736d0038ffffffffff",
        "70636d6c64722020200149ffffffffff", "73616d706c31202020804cffffffffff",
        "73616d706c32202020804dffffffffff", "73616d706c332020208050ffffffffff",
        "7365747570202020200151ffffffffff", "736d6f6e20202020200152ffffffffff",
        "7373676461742020200153ffffffffff", "737766696c652020200154ffffffffff",
        "74696d6520202020200155ffffffffff", "766f696365206461740156ffffffffff",
        "6c6963656e73652020805bffffffffff",
    };
    // Sixteen entries to a sector: entry 38 goes into directory sector 3 (1 + 38 / 16) at byte 96
    // (6 * 16).
    for (int e = 0; e < 39; ++e) {
      Unhex(entries[e], disk.raw.Sector(37, 1 + e / 16) + static_cast<std::ptrdiff_t>(e % 16) * 16);
    }
  }
};

TEST(N88Test, TheSystemSectorsOfAPublicDisk) {
  const MountedImage mounted(PublicN88Disk().disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
  EXPECT_EQ(FaultList(mounted.volume), "");
  ASSERT_EQ(mounted.volume.files.size(), 39u);
  // Of the 158 clusters outside the system track, the 39 files hold 90.
  EXPECT_EQ(mounted.volume.freeUnits, 68);
  struct Expect {
    // Serves as the position in the file list too, since there are as many files as entries and
    // none is skipped.
    int index;
    const char* name;
    int attributes;
    long long size;
    std::vector<std::int64_t> units;
  };
  // The sizes can be checked against the chains: mlf88 has two clusters and 2304 bytes, so 9
  // sectors, of which 1 is in the last cluster. music2.asm fills its 17 clusters completely: 17 *
  // 8 * 256 = 34816.
  const std::vector<Expect> expected = {
      {0, "DATA", 0x01, 1280, {0}},
      {5, "VOICE. 5", 0x01, 9728, {10, 11, 12, 13, 14}},
      {22, "mlf88", 0x80, 2304, {44, 45}},
      {27,
       "music2.asm",
       0x00,
       34816,
       {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}},
      {28, "pcmldr", 0x01, 1536, {73}},
      {29, "sampl1", 0x80, 2048, {76}},  // after cluster 73: 74 and 75 are the system track
      {30, "sampl2", 0x80, 4352, {77, 78, 79}},
      {38, "licens.e", 0x80, 1536, {91}},  // saved as "license": 6 bytes and 3
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    const FsFile& file = mounted.volume.files[static_cast<std::size_t>(e.index)];
    EXPECT_EQ(file.name, e.name);
    EXPECT_EQ(file.attributes, e.attributes);
    EXPECT_EQ(file.size, e.size);
    EXPECT_EQ(file.units, e.units);
  }
  // Cluster 76 is track 38's sectors 1-8; 77 its sectors 9-16.
  const FsFile& sampl2 = mounted.volume.files[30];
  // Two full clusters and one sector of the third: 8 + 8 + 1. Pieces 0, 8 and 16 are therefore the
  // first sectors of clusters 77, 78 and 79.
  ASSERT_EQ(sampl2.pieces.size(), 17u);
  EXPECT_EQ(sampl2.pieces[0].track, 38);
  EXPECT_EQ(sampl2.pieces[0].r, 9);
  EXPECT_EQ(sampl2.pieces[8].track, 39);
  EXPECT_EQ(sampl2.pieces[8].r, 1);
  EXPECT_EQ(sampl2.pieces[16].track, 39);
  EXPECT_EQ(sampl2.pieces[16].r, 9);
}

// The same disk with its first FAT copy damaged: still N88-BASIC, the two copies that agree
// read, the damage a fault.
TEST(N88Test, APublicDiskWithADamagedFatCopy) {
  PublicN88Disk damaged;
  damaged.disk.raw.Sector(37, 14)[45] = 44;  // mlf88's last cluster back to its first
  const MountedImage mounted(damaged.disk.Image());
  ASSERT_EQ(mounted.volume.kind, FsKind::kN88);
  // Copies 2 and 3 agree, so the one read is index 1 and the damaged copy, index 0, is reported
  // against it. The size and chain below come out as on the undamaged disk.
  EXPECT_EQ(FaultList(mounted.volume), "copies file - unit - expected 1 found 45 copy 0");
  ASSERT_EQ(mounted.volume.files.size(), 39u);
  EXPECT_EQ(mounted.volume.files[22].size, 2304);
  EXPECT_FALSE(mounted.volume.files[22].chainBroken);

  // This reverses the outcome: copies 1 and 2 are now equal, and the undamaged third is reported
  // as the one that differs.
  damaged.disk.raw.Sector(37, 15)[45] = 44;  // now two copies agree on the loop
  const MountedImage looping(damaged.disk.Image());
  ASSERT_EQ(looping.volume.kind, FsKind::kN88);
  EXPECT_EQ(FaultList(looping.volume),
            "copies file - unit - expected 0 found 45 copy 2; loop file 22 unit 44");
}

// Guards against false detection. Each image must come out as no file system when none is named,
// and must show at least one fault when it is read as N88-BASIC on request.
TEST(N88Test, DisksWithoutTheFileSystemAreNone) {
  struct Row {
    const char* what;
    Bytes image;
  };
  RawDisk zeros(80, 16, 256, 0x00);
  RawDisk ones(80, 16, 256, 0xFF);
  // This fill passes a check of the FAT codes by themselves, so the directory's names have to be
  // checked as well.
  RawDisk reserved(80, 16, 256, 0xFE);  // every FAT entry a valid code, every name not
  RawDisk arbitrary(80, 16, 256, 0x00);
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
  // 32-bit arithmetic wraps by definition.
  std::uint32_t state = 2024;
  for (unsigned char& b : arbitrary.bytes) {
    state = state * 1103515245u + 12345u;
    // Taken from bits 16-23, because the low bits of such a generator repeat after short periods.
    b = static_cast<unsigned char>(state >> 16);
  }
  const std::vector<Row> rows = {
      {"the sample image", BuildDisk(StandardDisk('A', 80))},
      {"the cut tracks only", BuildDisk(CutTracksOnly('B'))},
      {"a 2D disk of zeros", BuildDisk(zeros.AsDisk(0x00))},
      {"a 2D disk of 0xFF", BuildDisk(ones.AsDisk(0x00))},
      {"a 2D disk of 0xFE", BuildDisk(reserved.AsDisk(0x00))},
      {"a 2D disk of arbitrary bytes", BuildDisk(arbitrary.AsDisk(0x00))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const MountedImage mounted(row.image);
    EXPECT_EQ(mounted.volume.kind, FsKind::kNone);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kNotRecognised);
    const MountedImage forced(row.image, FsKind::kN88);
    // A file system asked for by name is kept as the kind even where nothing fits; the faults
    // alone tell that it does not.
    EXPECT_EQ(forced.volume.kind, FsKind::kN88);
    EXPECT_NE(FaultList(forced.volume), "");
  }
}

}  // namespace
}  // namespace tasvek_test
