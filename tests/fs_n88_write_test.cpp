// N88-BASIC written: files put, replaced and removed in copies of 2D disks, refusals that
// leave the image as it was, and a blank disk made new. Offsets and codes are literals, as the
// disks hold them: the system track is track index 37, the directory sectors 1-12, the FAT
// copies 14-16; a blank image's sector (track, r) data lies at 688 + (track * 16 + r - 1) * 272
// + 16.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fs/write.h"
#include "tests/fs_byte_fat_disks.h"
#include "tests/fs_fixtures.h"
#include "tests/fs_write_fixtures.h"

namespace tasvek_test {
namespace {

std::size_t SectorAt(int track, int r) {
  return 688 + (static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(r) - 1) * 272 + 16;
}

Bytes NewN88Disk() {
  FsRequest request;
  request.kind = FsKind::kN88;
  Bytes image;
  FsWriteResult result;
  EXPECT_TRUE(NewDisk(request, FsMedia::k2D, "BLANK", image, result));
  return image;
}

// The three FAT copies are the same over the whole sector; the first copy's entry `cluster`.
int FatEntry(const Bytes& image, int cluster) {
  for (int r = 15; r <= 16; ++r) {
    for (std::size_t i = 0; i < 256; ++i) {
      EXPECT_EQ(image[SectorAt(37, 14) + i], image[SectorAt(37, r) + i]) << "copy R" << r;
    }
  }
  return image[SectorAt(37, 14) + static_cast<std::size_t>(cluster)];
}

FsExpectedFile Stored(const FsNewFile& file) {
  return FsExpectedFile{file.name, 0, Padded(file.data, 256)};
}

// A copy written through faults with force proves when it keeps them, and not when it holds
// one more: a lost cluster in the original (cluster 0, a last-cluster code held by no file),
// and a second one in the copy (cluster 1).
TEST(N88WriteTest, AForcedCopyMayKeepTheOriginalsFaultsButAddNone) {
  Bytes original = NewN88Disk();
  for (int r = 14; r <= 16; ++r) {
    original[SectorAt(37, r) + 0] = 0xC1;
  }
  Bytes worse = original;
  for (int r = 14; r <= 16; ++r) {
    worse[SectorAt(37, r) + 1] = 0xC1;
  }
  D88Reader reader;
  DiskSectors sectors;
  ASSERT_TRUE(reader.OpenMemory(original.data(), original.size()));
  ASSERT_TRUE(ListDiskSectors(reader, original.data(), original.size(), 0, sectors));
  const FsVolume volume = MountFileSystem(sectors, FsRequest{});
  ASSERT_EQ(volume.kind, FsKind::kN88);
  ASSERT_EQ(volume.faults.size(), 1U);
  const std::vector<FsPiece> fats = {{37, 14, 1, 256}, {37, 15, 1, 256}, {37, 16, 1, 256}};
  FsRequest request;
  request.kind = FsKind::kN88;
  FsProof proof;
  EXPECT_TRUE(ProveWrite(original, original, 0, request, {}, fats, proof, &volume.faults));
  EXPECT_FALSE(ProveWrite(original, original, 0, request, {}, fats, proof));
  EXPECT_EQ(proof.failure, FsProofFailure::kFaults);
  EXPECT_FALSE(ProveWrite(original, worse, 0, request, {}, fats, proof, &volume.faults));
  EXPECT_EQ(proof.failure, FsProofFailure::kFaults);
}

TEST(N88WriteTest, ANewDiskIsBlankAndDetected) {
  const Bytes image = NewN88Disk();
  ASSERT_EQ(image.size(), 348848U);
  EXPECT_EQ(image[0x1B], 0x00);  // 2D
  EXPECT_EQ(std::string(image.begin(), image.begin() + 5), "BLANK");
  MountedImage mounted(image);
  EXPECT_EQ(mounted.volume.kind, FsKind::kN88);
  EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
  EXPECT_EQ(FaultList(mounted.volume), "");
  EXPECT_EQ(Listing(mounted.volume), "");
  EXPECT_EQ(mounted.volume.freeUnits, 158);
  FsProof proof;
  FsRequest asked;
  asked.kind = FsKind::kN88;
  EXPECT_TRUE(ProveWrite(Bytes{}, image, 0, asked, {}, {}, proof));
  for (int c = 0; c < 160; ++c) {
    EXPECT_EQ(FatEntry(image, c), c == 74 || c == 75 ? 0xFE : 0xFF) << c;
  }
  EXPECT_EQ(image[SectorAt(37, 1)], 0xFF);         // the directory ends at once
  EXPECT_EQ(image[SectorAt(37, 13) + 255], 0x00);  // the ID sector
  EXPECT_EQ(image[SectorAt(0, 1)], 0xFF);          // data as formatted
  EXPECT_EQ(image[SectorAt(79, 16) + 255], 0xFF);
  // Every track's record: C, H, R, N, 16 sectors.
  const std::size_t last = SectorAt(79, 16) - 16;
  EXPECT_EQ(image[last], 39);
  EXPECT_EQ(image[last + 1], 1);
  EXPECT_EQ(image[last + 2], 16);
  EXPECT_EQ(image[last + 3], 1);
  EXPECT_EQ(image[last + 4], 16);
}

TEST(N88WriteTest, NewDiskRefusals) {
  FsRequest request;
  request.kind = FsKind::kN88;
  Bytes image;
  FsWriteResult result;
  EXPECT_FALSE(NewDisk(request, FsMedia::k2DD, "", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kBadMedia);
  EXPECT_FALSE(NewDisk(request, FsMedia::k2HD, "", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kBadMedia);
  EXPECT_FALSE(NewDisk(request, FsMedia::k2D, "SEVENTEEN BYTES!!", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kNameTooLong);
  EXPECT_TRUE(image.empty());
}

// Each put into a blank disk: the attribute, the clusters from the system track outwards,
// the last cluster's code, the size in whole sectors.
TEST(N88WriteTest, PutEachType) {
  struct Case {
    const char* name;
    std::size_t size;
    FsFileType type;
    const char* listing;
    int lastCluster;
    int lastCode;
  };
  const Case cases[] = {
      {"PROG.BAS", 300, FsFileType::kBasic, "PROG.BAS 512 basic 128 73", 73, 0xC2},
      {"text", 0, FsFileType::kAscii, "text 256 ascii 0 73", 73, 0xC1},
      {"CODE.BIN", 2049, FsFileType::kBinary, "CODE.BIN 2304 binary 1 73 76", 76, 0xC1},
      {"\xB1\xB2\xB3", 2048, FsFileType::kBinary, "\xB1\xB2\xB3 2048 binary 1 73", 73, 0xC8},
      {"A B.C", 16384, FsFileType::kBinary, "A B.C 16384 binary 1 73 76 72 77 71 78 70 79", 79,
       0xC8},
  };
  for (const Case& c : cases) {
    WriteOnCopy write(NewN88Disk());
    const FsNewFile file = NewFile(c.name, c.size, c.type);
    ASSERT_TRUE(write.Put(file)) << c.name;
    MountedImage mounted(write.after);
    EXPECT_EQ(Listing(mounted.volume), c.listing);
    EXPECT_EQ(FaultList(mounted.volume), "");
    EXPECT_EQ(write.Proof({Stored(file)}, FsKind::kN88), "proved") << c.name;
    EXPECT_EQ(FatEntry(write.after, c.lastCluster), c.lastCode) << c.name;
    // The entry: name and extension space padded, attribute, first cluster, 0xFF after.
    const std::size_t entry = SectorAt(37, 1);
    EXPECT_EQ(write.after[entry + 10], 73);
    EXPECT_EQ(write.after[entry + 15], 0xFF);
    EXPECT_EQ(write.after[entry + 16], 0xFF) << "the directory's end follows";
  }
}

TEST(N88WriteTest, ReplaceAndRemove) {
  WriteOnCopy first(NewN88Disk());
  ASSERT_TRUE(first.Put(NewFile("A", 4000, FsFileType::kBinary)));
  WriteOnCopy second(first.after);
  ASSERT_TRUE(second.Put(NewFile("B.DAT", 10, FsFileType::kAscii)));
  EXPECT_EQ(Listing(MountedImage(second.after).volume),
            "A 4096 binary 1 73 76; B.DAT 256 ascii 0 72");

  // Replaced by a smaller file: in its entry, its old clusters free first, so 73 again.
  WriteOnCopy replace(second.after);
  const FsNewFile smaller = NewFile("A", 100, FsFileType::kBasic, 9);
  ASSERT_TRUE(replace.Put(smaller));
  EXPECT_EQ(Listing(MountedImage(replace.after).volume),
            "A 256 basic 128 73; B.DAT 256 ascii 0 72");
  EXPECT_EQ(FatEntry(replace.after, 76), 0xFF);
  EXPECT_EQ(replace.Proof({Stored(smaller), Stored(NewFile("B.DAT", 10, FsFileType::kAscii))},
                          FsKind::kN88),
            "proved");

  WriteOnCopy remove(replace.after);
  ASSERT_TRUE(remove.Remove("A"));
  EXPECT_EQ(Listing(MountedImage(remove.after).volume), "B.DAT 256 ascii 0 72");
  EXPECT_EQ(remove.after[SectorAt(37, 1)], 0x00);
  EXPECT_EQ(FatEntry(remove.after, 73), 0xFF);
  EXPECT_EQ(remove.Proof({Stored(NewFile("B.DAT", 10, FsFileType::kAscii))}, FsKind::kN88),
            "proved");

  // The deleted entry is taken again.
  WriteOnCopy again(remove.after);
  ASSERT_TRUE(again.Put(NewFile("C", 1, FsFileType::kBinary)));
  const MountedImage mounted(again.after);
  ASSERT_EQ(mounted.volume.files.size(), 2U);
  EXPECT_EQ(mounted.volume.files[0].name, "C");
  EXPECT_EQ(mounted.volume.files[0].directoryIndex, 0);
}

TEST(N88WriteTest, AWriteProtectedFileNeedsForce) {
  WriteOnCopy first(NewN88Disk());
  ASSERT_TRUE(first.Put(NewFile("LOCKED", 10, FsFileType::kBinary)));
  Bytes locked = first.after;
  locked[SectorAt(37, 1) + 9] = 0x11;
  for (const bool removing : {false, true}) {
    WriteOnCopy write(locked);
    EXPECT_FALSE(removing ? write.Remove("LOCKED")
                          : write.Put(NewFile("LOCKED", 1, FsFileType::kBinary)));
    EXPECT_EQ(write.result.refusal, FsWriteRefusal::kReadOnly);
    EXPECT_EQ(write.after, write.before);
  }
  WriteOnCopy forced(locked);
  ASSERT_TRUE(forced.Put(NewFile("LOCKED", 1, FsFileType::kAscii), true));
  EXPECT_EQ(Listing(MountedImage(forced.after).volume), "LOCKED 256 ascii 16 73");
}

TEST(N88WriteTest, RefusalsLeaveTheImageAsItWas) {
  // A disk with one file of all 158 clusters.
  WriteOnCopy fill(NewN88Disk());
  ASSERT_TRUE(fill.Put(NewFile("ALL", std::size_t{158} * 2048, FsFileType::kBinary)));
  EXPECT_EQ(MountedImage(fill.after).volume.freeUnits, 0);
  // 192 entries, every one cluster 73's (faults: cross-links), so a put needs force.
  Bytes fullDirectory = NewN88Disk();
  for (int i = 0; i < 192; ++i) {
    const std::size_t entry = SectorAt(37, 1 + i / 16) + static_cast<std::size_t>(i % 16) * 16;
    const std::string name = "F" + std::to_string(100 + i) + "   BIN";
    std::copy(name.begin(), name.end(), fullDirectory.begin() + static_cast<std::ptrdiff_t>(entry));
    fullDirectory[entry + 9] = 0x01;
    fullDirectory[entry + 10] = 73;
  }
  for (int r = 14; r <= 16; ++r) {
    fullDirectory[SectorAt(37, r) + 73] = 0xC1;
  }
  struct Case {
    const char* what;
    Bytes image;
    FsNewFile file;
    bool force;
    FsWriteRefusal refusal;
    int needed;
    int available;
    int at;
  };
  const Case cases[] = {
      {"disk full", fill.after, NewFile("ONE", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNoRoom, 1, 0, -1},
      {"too big", NewN88Disk(), NewFile("BIG", 158 * 2048 + 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNoRoom, 159, 158, -1},
      {"directory full", fullDirectory, NewFile("ONE", 1, FsFileType::kBinary), true,
       FsWriteRefusal::kDirectoryFull, -1, -1, -1},
      {"faults", fullDirectory, NewFile("ONE", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kFaults, -1, -1, -1},
      {"name 7", NewN88Disk(), NewFile("SEVENNN", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameTooLong, -1, -1, -1},
      {"ext 4", NewN88Disk(), NewFile("A.EXTN", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameTooLong, -1, -1, -1},
      {"byte 0x80", NewN88Disk(), NewFile("AB\x80", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameCharacters, -1, -1, 2},
      {"byte 0xE0", NewN88Disk(), NewFile("A.\xE0", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameCharacters, -1, -1, 2},
      {"trailing space", NewN88Disk(), NewFile("AB .X", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameCharacters, -1, -1, 2},
      {"empty", NewN88Disk(), NewFile("", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameCharacters, -1, -1, 0},
      {"empty extension", NewN88Disk(), NewFile("AB.", 1, FsFileType::kBinary), false,
       FsWriteRefusal::kNameCharacters, -1, -1, 2},
  };
  for (const Case& c : cases) {
    WriteOnCopy write(c.image);
    EXPECT_FALSE(write.Put(c.file, c.force)) << c.what;
    EXPECT_EQ(write.result.refusal, c.refusal) << c.what;
    EXPECT_EQ(write.result.needed, c.needed) << c.what;
    EXPECT_EQ(write.result.available, c.available) << c.what;
    EXPECT_EQ(write.result.at, c.at) << c.what;
    EXPECT_TRUE(write.after == write.before) << c.what;
  }
}

// A track table that points track 36 (clusters 72 and 73) at the system track's bytes: those
// clusters would overwrite the directory and FAT, so they are not given.
TEST(N88WriteTest, ClustersSharingBytesWithAnotherTrackAreNotGiven) {
  Bytes image = NewN88Disk();
  PointTrack(image, 36, 37);
  WriteOnCopy write(image);
  const FsNewFile file = NewFile("X", 3000, FsFileType::kBinary);
  ASSERT_TRUE(write.Put(file));
  EXPECT_EQ(Listing(MountedImage(write.after).volume), "X 3072 binary 1 76 77");
  EXPECT_EQ(write.Proof({Stored(file)}, FsKind::kN88), "proved");
}

// Shown by an fs_put_fuzzer input built by hand: a track table pointing a file's track at the
// system track. Writing the directory or a FAT copy would change the file too, so that nothing is
// written.
TEST(N88WriteTest, ASystemTrackSharedWithAFilesTrackIsNotWritten) {
  WriteOnCopy first(NewN88Disk());
  ASSERT_TRUE(first.Put(NewFile("A", 100, FsFileType::kBinary)));
  Bytes image = first.after;
  ASSERT_EQ(Listing(MountedImage(image).volume), "A 256 binary 1 73");
  PointTrack(image, 36, 37);
  ASSERT_EQ(FaultList(MountedImage(image).volume), "");
  ExpectPutAndRemoveRefused(image, "A");
}

// A disk built from bytes, as the reader's tests build one (N88Disk), its files put into a new
// disk: the same names, sizes and types.
TEST(N88WriteTest, RoundTripIntoANewDisk) {
  N88Disk disk;
  disk.Add({"BOOT", "BAS", 0x80, {10}, 3});
  disk.Add({"licens", "e", 0x00, {0, 1, 2}, 8});
  disk.Add({"\xBB\xB3\xDD\xC4\xDE", "\xC3\xDE\xB0", 0x01, {150, 40}, 5});
  const MountedImage source(disk.Image());
  ASSERT_EQ(source.volume.kind, FsKind::kN88);
  const Bytes copy = PutEachFileInto(source, NewN88Disk(), FsKind::kN88);
  EXPECT_EQ(Listing(MountedImage(copy).volume),
            "BOOT.BAS 768 basic 128 73; licens.e 6144 ascii 0 76 72 77; "
            "\xBB\xB3\xDD\xC4\xDE.\xC3\xDE\xB0 3328 binary 1 71 78");
}

}  // namespace
}  // namespace tasvek_test
