// Hu-BASIC written: files put, replaced and removed in copies of 2D and 2HD disks, refusals
// that leave the image as it was, and blank disks made new. Offsets and codes are literals, as
// the disks hold them: 2D, the FAT in track 0 R 15 and the directory in track 1 R 1-16; 2HD, the
// FAT in track 1 R 3-4 and the directory in track 1 R 7-22. A blank image's sector (track, r)
// data lies at 688 + (track * sectors + r - 1) * 272 + 16.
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

struct Media {
  FsMedia media;
  int sectorsPerTrack;
};
constexpr Media k2D{FsMedia::k2D, 16};
constexpr Media k2HD{FsMedia::k2HD, 26};

std::size_t SectorAt(const Media& m, int track, int r) {
  return 688 +
         (static_cast<std::size_t>(track) * static_cast<std::size_t>(m.sectorsPerTrack) +
          static_cast<std::size_t>(r) - 1) *
             272 +
         16;
}

Bytes NewHuDisk(const Media& m) {
  FsRequest request;
  request.kind = FsKind::kHu;
  Bytes image;
  FsWriteResult result;
  EXPECT_TRUE(NewDisk(request, m.media, "HU", image, result));
  return image;
}

std::size_t RootEntry(const Media& m, int index) {
  const int firstR = m.sectorsPerTrack == 16 ? 1 : 7;
  return SectorAt(m, 1, firstR + index / 8) + static_cast<std::size_t>(index % 8) * 32;
}

std::string Hex(const Bytes& image, std::size_t at, std::size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += out.empty() ? "" : " ";
    out += kDigits[image[at + i] >> 4];
    out += kDigits[image[at + i] & 0x0F];
  }
  return out;
}

TEST(HuWriteTest, NewDisksAreBlankAndDetected) {
  struct Case {
    Media m;
    std::size_t size;
    int mediaType;
    int freeUnits;
    std::size_t fat;
    const char* fatBytes;
    std::size_t pastAt;  // the FAT's bytes around its last cluster
    const char* pastBytes;
  };
  const Case cases[] = {
      {k2D, 348848, 0x00, 78, SectorAt(k2D, 0, 15), "01 8F 00 00", SectorAt(k2D, 0, 15) + 79,
       "00 8F"},
      {k2HD, 1089776, 0x20, 247, SectorAt(k2HD, 1, 3), "01 8F 8F 00", SectorAt(k2HD, 1, 4) + 121,
       "00 8F"},
  };
  for (const Case& c : cases) {
    const Bytes image = NewHuDisk(c.m);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image[0x1B], c.mediaType);
    MountedImage mounted(image);
    EXPECT_EQ(mounted.volume.kind, FsKind::kHu);
    EXPECT_EQ(mounted.volume.basis, FsBasis::kSystemTrack);
    EXPECT_EQ(FaultList(mounted.volume), "");
    EXPECT_EQ(Listing(mounted.volume), "");
    EXPECT_EQ(mounted.volume.freeUnits, c.freeUnits);
    FsProof proof;
    FsRequest asked;
    asked.kind = FsKind::kHu;
    EXPECT_TRUE(ProveWrite(Bytes{}, image, 0, asked, {}, {}, proof));
    EXPECT_EQ(Hex(image, c.fat, 4), c.fatBytes);
    EXPECT_EQ(Hex(image, c.pastAt, 2), c.pastBytes);
    EXPECT_EQ(image[RootEntry(c.m, 0)], 0xFF);
    EXPECT_EQ(image[RootEntry(c.m, 127) + 31], 0xFF);
    EXPECT_EQ(image[SectorAt(c.m, 0, 1)], 0xE5);
    EXPECT_EQ(image[c.size - 1], 0xE5);
    EXPECT_EQ(image[c.fat + 255], c.m.sectorsPerTrack == 16 ? 0x8F : 0x00);
    EXPECT_EQ(image[c.pastAt + 6], 0x8F);  // 2D: cluster 85; 2HD: 255
  }
  FsRequest request;
  request.kind = FsKind::kHu;
  Bytes image;
  FsWriteResult result;
  EXPECT_FALSE(NewDisk(request, FsMedia::k2DD, "", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kBadMedia);
}

TEST(HuWriteTest, PutEachType) {
  struct Case {
    Media m;
    const char* name;
    std::size_t size;
    FsFileType type;
    const char* listing;
    const char* entry;  // the mode, then bytes 0x11-0x1F
    std::size_t readBack;
  };
  const Case cases[] = {
      {k2D, "PROGRAM.BAS", 300, FsFileType::kBasic, "PROGRAM.BAS 300 basic 2 2",
       "02 20 2C 01 00 C0 34 12 24 35 15 13 45 00 02 00", 300},
      {k2D, "EMPTY.BIN", 0, FsFileType::kBinary, "EMPTY.BIN 0 binary 1 2",
       "01 20 00 00 00 C0 34 12 24 35 15 13 45 00 02 00", 0},
      {k2D, "THIRTEENBYTES.BIN", 4097, FsFileType::kBinary, "THIRTEENBYTES.BIN 4097 binary 1 2 3",
       "01 20 01 10 00 C0 34 12 24 35 15 13 45 00 02 00", 4097},
      {k2HD, "\xB6\xC5", 65535, FsFileType::kBinary,
       "\xB6\xC5 65535 binary 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
       "01 20 FF FF 00 C0 34 12 24 35 15 13 45 00 03 00", 65535},
  };
  for (const Case& c : cases) {
    WriteOnCopy write(NewHuDisk(c.m));
    FsNewFile file = NewFile(c.name, c.size, c.type);
    file.loadAddress = 0xC000;
    file.execAddress = 0x1234;
    file.date = FsDate{2024, 3, 15, 13, 45, 0};
    ASSERT_TRUE(write.Put(file)) << c.name;
    const MountedImage mounted(write.after);
    EXPECT_EQ(Listing(mounted.volume), c.listing);
    EXPECT_EQ(FaultList(mounted.volume), "");
    ASSERT_EQ(mounted.volume.files.size(), 1U);
    const FsFile& read = mounted.volume.files[0];
    EXPECT_EQ(read.loadAddress, 0xC000);
    EXPECT_EQ(read.execAddress, 0x1234);
    EXPECT_EQ(read.date.year, 2024);
    EXPECT_EQ(read.date.minute, 45);
    const std::size_t entry = RootEntry(c.m, 0);
    EXPECT_EQ(Hex(write.after, entry, 1) + " " + Hex(write.after, entry + 0x11, 15), c.entry)
        << c.name;
    EXPECT_EQ(write.after[RootEntry(c.m, 1)], 0xFF) << "the directory's end follows";
    // An empty ASCII file reads as its one sector, 0x00.
    const FsExpectedFile stored{c.name, 0,
                                c.readBack == c.size ? file.data : Padded(file.data, 256)};
    EXPECT_EQ(write.Proof({stored}, FsKind::kHu), "proved") << c.name;
  }
}

// On 2HD, chains past cluster 127: the FAT's low seven bits in each sector's first half, the
// high bits in its second; the entry's first cluster stored high, low, middle.
TEST(HuWriteTest, ClustersPast127On2hd) {
  Bytes image = NewHuDisk(k2HD);
  std::vector<FsExpectedFile> expected;
  for (int i = 0; i < 9; ++i) {
    WriteOnCopy write(image);
    const FsNewFile file = NewFile("F" + std::to_string(i), 16 * 4096 - 1, FsFileType::kBinary,
                                   static_cast<unsigned char>(i));
    ASSERT_TRUE(write.Put(file)) << i;
    image = write.after;
    expected.push_back(FsExpectedFile{file.name, 0, file.data});
  }
  const MountedImage mounted(image);
  EXPECT_EQ(FaultList(mounted.volume), "");
  ASSERT_EQ(mounted.volume.files.size(), 9U);
  EXPECT_EQ(mounted.volume.files[7].units.back(), 130);
  EXPECT_EQ(mounted.volume.files[8].units.front(), 131);
  // Cluster 127 chains to 128: low 0x00 at R3 byte 127, high 0x01 at R3 byte 255.
  EXPECT_EQ(image[SectorAt(k2HD, 1, 3) + 127], 0x00);
  EXPECT_EQ(image[SectorAt(k2HD, 1, 3) + 255], 0x01);
  // Cluster 130 ends F7: R4 byte 2, 0x8F; high 0.
  EXPECT_EQ(image[SectorAt(k2HD, 1, 4) + 2], 0x8F);
  EXPECT_EQ(image[SectorAt(k2HD, 1, 4) + 130], 0x00);
  // F8's first cluster 131: high 0, low 3, middle 1.
  EXPECT_EQ(Hex(image, RootEntry(k2HD, 8) + 0x1D, 3), "00 03 01");
  FsProof proof;
  FsRequest asked;
  asked.kind = FsKind::kHu;
  EXPECT_TRUE(ProveWrite(Bytes{}, image, 0, asked, expected, {}, proof));
}

TEST(HuWriteTest, ReplaceAndRemove) {
  WriteOnCopy first(NewHuDisk(k2D));
  FsNewFile a = NewFile("A", 5000, FsFileType::kBinary);
  ASSERT_TRUE(first.Put(a));
  WriteOnCopy second(first.after);
  const FsNewFile b = NewFile("B", 10, FsFileType::kAscii);
  ASSERT_TRUE(second.Put(b));
  EXPECT_EQ(Listing(MountedImage(second.after).volume), "A 5000 binary 1 2 3; B 10 ascii 4 4");

  WriteOnCopy replace(second.after);
  const FsNewFile smaller = NewFile("A", 20, FsFileType::kBasic, 5);
  ASSERT_TRUE(replace.Put(smaller));
  EXPECT_EQ(Listing(MountedImage(replace.after).volume), "A 20 basic 2 2; B 10 ascii 4 4");
  EXPECT_EQ(replace.after[SectorAt(k2D, 0, 15) + 3], 0x00);
  EXPECT_EQ(replace.Proof({FsExpectedFile{"A", 0, smaller.data}, FsExpectedFile{"B", 0, b.data}},
                          FsKind::kHu),
            "proved");

  WriteOnCopy remove(replace.after);
  ASSERT_TRUE(remove.Remove("A"));
  EXPECT_EQ(Listing(MountedImage(remove.after).volume), "B 10 ascii 4 4");
  EXPECT_EQ(remove.after[RootEntry(k2D, 0)], 0x00);
  EXPECT_EQ(remove.after[SectorAt(k2D, 0, 15) + 2], 0x00);
  EXPECT_EQ(remove.Proof({FsExpectedFile{"B", 0, b.data}}, FsKind::kHu), "proved");
}

// A file in a subdirectory (cluster 2, track 2) removed: its entry there deleted.
TEST(HuWriteTest, RemoveFromASubdirectory) {
  Bytes image = NewHuDisk(k2D);
  const std::string dirEntry = std::string("\x80") + "DIR          " + "   " + " ";
  // Entries zeroed past their names: the blank directory is 0xFF.
  PutEntry(image, RootEntry(k2D, 0), dirEntry, 32);
  image[RootEntry(k2D, 0) + 0x1E] = 2;
  const std::size_t sub = SectorAt(k2D, 2, 1);
  for (int r = 1; r <= 16; ++r) {
    const std::size_t at = SectorAt(k2D, 2, r);
    PutEntry(image, at, std::string(256, '\xFF'), 256);
  }
  const std::string fileEntry = std::string("\x01") + "INNER        " + "BIN" + " ";
  PutEntry(image, sub, fileEntry, 32);
  image[sub + 0x12] = 1;  // one byte
  image[sub + 0x1E] = 3;
  image[SectorAt(k2D, 0, 15) + 2] = 0x8F;
  image[SectorAt(k2D, 0, 15) + 3] = 0x80;
  ASSERT_EQ(FaultList(MountedImage(image, FsKind::kHu).volume), "");
  ASSERT_EQ(Listing(MountedImage(image).volume), "DIR 0 dir 128 2; INNER.BIN 1 binary 1 3");
  WriteOnCopy remove(image);
  ASSERT_TRUE(remove.Remove("INNER.BIN"));
  EXPECT_EQ(Listing(MountedImage(remove.after).volume), "DIR 0 dir 128 2");
  EXPECT_EQ(remove.after[sub], 0x00);
  EXPECT_EQ(remove.after[SectorAt(k2D, 0, 15) + 3], 0x00);
  EXPECT_EQ(remove.Proof({}, FsKind::kHu), "proved");
  WriteOnCopy directory(image);
  EXPECT_FALSE(directory.Remove("DIR"));
  EXPECT_EQ(directory.result.refusal, FsWriteRefusal::kNotWritable);
  EXPECT_TRUE(directory.after == directory.before);
}

TEST(HuWriteTest, RefusalsLeaveTheImageAsItWas) {
  // 2D: 78 clusters, four files of 16 and one of 14.
  Bytes full = NewHuDisk(k2D);
  for (int i = 0; i < 5; ++i) {
    WriteOnCopy write(full);
    ASSERT_TRUE(write.Put(NewFile("F" + std::to_string(i), (i < 4 ? 16 * 4096 - 1 : 14 * 4096),
                                  FsFileType::kBinary)));
    full = write.after;
  }
  EXPECT_EQ(MountedImage(full).volume.freeUnits, 0);
  // 2HD: 128 root entries, each a file of cluster 3 + i.
  Bytes fullDirectory = NewHuDisk(k2HD);
  for (int i = 0; i < 128; ++i) {
    const std::size_t entry = RootEntry(k2HD, i);
    // The mode, 13 bytes of name, 3 of extension, the password.
    const std::string name =
        std::string("\x01") + "F" + std::to_string(1000 + i) + std::string(8, ' ') + "   " + " ";
    PutEntry(fullDirectory, entry, name, 32);
    fullDirectory[entry + 0x12] = 1;
    fullDirectory[entry + 0x1E] = static_cast<unsigned char>((3 + i) & 0x7F);
    fullDirectory[entry + 0x1F] = static_cast<unsigned char>((3 + i) >> 7);
    fullDirectory[SectorAt(k2HD, 1, 3 + (3 + i) / 128) + static_cast<std::size_t>((3 + i) % 128)] =
        0x80;
  }
  ASSERT_EQ(MountedImage(fullDirectory).volume.files.size(), 128U);
  ASSERT_EQ(FaultList(MountedImage(fullDirectory).volume), "");
  WriteOnCopy lock(NewHuDisk(k2D));
  ASSERT_TRUE(lock.Put(NewFile("LOCKED", 1, FsFileType::kBinary)));
  Bytes locked = lock.after;
  locked[RootEntry(k2D, 0)] = 0x41;
  FsNewFile farLoad = NewFile("FAR", 1, FsFileType::kBinary);
  farLoad.loadAddress = 0x10000;
  struct Case {
    const char* what;
    Bytes image;
    FsNewFile file;
    FsWriteRefusal refusal;
    int needed;
    int available;
    int at;
  };
  const Case cases[] = {
      {"disk full", full, NewFile("ONE", 1, FsFileType::kBinary), FsWriteRefusal::kNoRoom, 1, 0,
       -1},
      {"directory full", fullDirectory, NewFile("ONE", 1, FsFileType::kBinary),
       FsWriteRefusal::kDirectoryFull, -1, -1, -1},
      {"size 65536", NewHuDisk(k2D), NewFile("BIG", 65536, FsFileType::kBinary),
       FsWriteRefusal::kTooLarge, -1, -1, -1},
      {"load 0x10000", NewHuDisk(k2D), farLoad, FsWriteRefusal::kTooLarge, -1, -1, -1},
      // Shown by fs_put_fuzzer's check: stored with size 0, it read back as one sector of 256
      // bytes.
      {"ascii of 0 bytes", NewHuDisk(k2HD), NewFile("EMPTY.TXT", 0, FsFileType::kAscii),
       FsWriteRefusal::kSizeNotRecorded, -1, -1, -1},
      {"read-only", locked, NewFile("LOCKED", 1, FsFileType::kBinary), FsWriteRefusal::kReadOnly,
       -1, -1, -1},
      {"name 14", NewHuDisk(k2D), NewFile("FOURTEENBYTES!", 1, FsFileType::kBinary),
       FsWriteRefusal::kNameTooLong, -1, -1, -1},
      {"ext 4", NewHuDisk(k2D), NewFile("A.BASC", 1, FsFileType::kBinary),
       FsWriteRefusal::kNameTooLong, -1, -1, -1},
      {"byte 0x7F", NewHuDisk(k2D), NewFile("A\x7F", 1, FsFileType::kBinary),
       FsWriteRefusal::kNameCharacters, -1, -1, 1},
      {"byte 0xFF", NewHuDisk(k2HD), NewFile("\xFF", 1, FsFileType::kBinary),
       FsWriteRefusal::kNameCharacters, -1, -1, 0},
  };
  for (const Case& c : cases) {
    WriteOnCopy write(c.image);
    EXPECT_FALSE(write.Put(c.file)) << c.what;
    EXPECT_EQ(write.result.refusal, c.refusal) << c.what;
    EXPECT_EQ(write.result.needed, c.needed) << c.what;
    EXPECT_EQ(write.result.available, c.available) << c.what;
    EXPECT_EQ(write.result.at, c.at) << c.what;
    EXPECT_TRUE(write.after == write.before) << c.what;
  }
  WriteOnCopy forced(locked);
  ASSERT_TRUE(forced.Put(NewFile("LOCKED", 2, FsFileType::kAscii), true));
  EXPECT_EQ(Listing(MountedImage(forced.after).volume), "LOCKED 2 ascii 68 2");
}

// As an fs_put_fuzzer input showed on N88-BASIC: a track table pointing a file's track at the
// directory's. Writing the directory would change the file too, so that nothing is written.
TEST(HuWriteTest, ADirectorySharedWithAFilesTrackIsNotWritten) {
  WriteOnCopy first(NewHuDisk(k2D));
  ASSERT_TRUE(first.Put(NewFile("A", 1, FsFileType::kBinary)));
  Bytes image = first.after;
  ASSERT_EQ(Listing(MountedImage(image).volume), "A 1 binary 1 2");
  PointTrack(image, 2, 1);
  ASSERT_EQ(FaultList(MountedImage(image).volume), "");
  ExpectPutAndRemoveRefused(image, "A");
}

// A 2D disk built from bytes, as the reader's tests build one (HuDisk), its files put into a
// new disk: the same names, sizes, types and addresses.
TEST(HuWriteTest, RoundTripIntoANewDisk) {
  HuDisk disk;
  const std::vector<int> noDate = {0, 0, 0, 0, 0, 0};
  disk.Add({0x02, "GAME", "BAS", 5000, {40, 41}, 4, 0x8100, 0, noDate});
  disk.Add({0x04, "README", "TXT", 0, {10}, 2, 0x8200, 0, noDate});
  disk.Add({0x01, "\xBB\xB3\xDD\xC4\xDE", "DAT", 1, {79}, 1, 0x8300, 0, noDate});
  const MountedImage source(disk.Image());
  ASSERT_EQ(source.volume.kind, FsKind::kHu);
  ASSERT_EQ(FaultList(source.volume), "");
  const MountedImage result(PutEachFileInto(source, NewHuDisk(k2D), FsKind::kHu));
  EXPECT_EQ(Listing(result.volume),
            "GAME.BAS 5000 basic 2 2 3; README.TXT 512 ascii 4 4; "
            "\xBB\xB3\xDD\xC4\xDE.DAT 1 binary 1 5");
  ASSERT_EQ(result.volume.files.size(), 3U);
  for (std::size_t i = 0; i < result.volume.files.size(); ++i) {
    EXPECT_EQ(result.volume.files[i].loadAddress, 0x8100 + 0x100 * static_cast<int>(i));
  }
}

}  // namespace
}  // namespace tasvek_test
