// FAT12 written: files put, replaced and removed in the root directory, each copy proved and
// read back with a literal listing of names, sizes, attributes and clusters; refusals with the
// image left as it was; blank disks as FORMAT leaves them; and the copies checked by
// dosfstools' fsck.fat and read back by mtools where they are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fs/write.h"
#include "tests/fs_fixtures.h"
#include "tests/fs_write_fixtures.h"
#include "tests/temp_dir.h"

namespace tasvek_test {
namespace {

const FsRequest kFat{FsKind::kFat12, nullptr};

// A geometry as its documents give it (literals: the test is the witness).
struct Media {
  FsMedia media;
  int tracks;
  int sectorsPerTrack;
  int n;
};
const Media k2dd = {FsMedia::k2DD, 160, 9, 2};
const Media k2hd = {FsMedia::k2HD, 154, 8, 3};
const Media k2d = {FsMedia::k2D, 80, 9, 2};

Bytes NewImage(const Media& media) {
  std::vector<unsigned char> image;
  FsWriteResult result;
  EXPECT_TRUE(NewDisk(kFat, media.media, "BLANK", image, result));
  return image;
}

// "NAME size attributes clusters" for each file, in directory order, joined by "; ".
std::string Listing(const Bytes& image) {
  MountedImage m(image);
  std::string text;
  for (const FsFile& f : m.volume.files) {
    char attributes[8];
    static_cast<void>(std::snprintf(attributes, sizeof attributes, "%02X", f.attributes));
    text += (text.empty() ? "" : "; ") + f.name + " " + std::to_string(f.size) + " " + attributes +
            " " + Runs(f.units);
  }
  return text;
}

// The 2DD disk's root directory is logical sector 7, track 0 R 8; its second FAT sector 4.
constexpr int kRootR = 8;
constexpr int kSecondFatR = 5;

void Spoil(Bytes& image, int r, std::size_t at, unsigned char value) {
  MountedImage m(image);
  const SectorPlace* place = FindSector(m.sectors, 0, r, 2);
  if (place != nullptr) {
    image[static_cast<std::size_t>(place->dataStart) + at] = value;
  }
  EXPECT_NE(place, nullptr);
}

// The steps of RunWriteSteps, and FAT12's own: 'c' spoils the second FAT copy's entry of
// cluster 600 (a fault), 'd' makes the file named a directory.
FsWriteResult RunSteps(Bytes& image, const std::vector<Step>& steps, FileModel& model,
                       int seed = 0) {
  return RunWriteSteps(image, kFat, steps, model, seed, [&](const Step& s, FsWriteResult& result) {
    if (s.op == 'c') {
      Spoil(image, kSecondFatR, 600 + 600 / 2, 0x77);
    } else if (s.op == 'd') {
      // A directory in cluster 2 (on an empty disk): a file of "." and ".." and zeros, its
      // entry's attribute byte then made a directory's.
      FsNewFile file;
      file.name = s.name;
      file.data.assign(1024, 0);
      for (int k = 0; k < 2; ++k) {
        const std::size_t at = std::size_t{32} * static_cast<std::size_t>(k);
        std::fill(file.data.begin() + static_cast<std::ptrdiff_t>(at),
                  file.data.begin() + static_cast<std::ptrdiff_t>(at + 11), ' ');
        file.data[at] = '.';
        file.data[at + 11] = 0x10;
      }
      file.data[33] = '.';
      file.data[0x1A] = 2;
      PutInto(image, kFat, file, false, model, result);
      Spoil(image, kRootR, 11, 0x10);
      model.erase(s.name);
    }
  });
}

struct PutRow {
  const char* label;
  Media media;
  std::vector<Step> steps;
  const char* listing;
};

const std::vector<PutRow> kPutRows = {
    {"one file", k2dd, {{'p', "HELLO.TXT", 5}}, "HELLO.TXT 5 20 2"},
    {"no extension, empty file", k2dd, {{'p', "README", 0}}, "README 0 20 -"},
    {"read-only, hidden and system kept; directory bits dropped",
     k2dd,
     {{'p', "SYS.COM", 3, 0x17}},
     "SYS.COM 3 27 2"},
    {"each cluster the first free one",
     k2dd,
     {{'p', "A.DAT", 1500}, {'p', "B.DAT", 1}, {'r', "A.DAT"}, {'p', "C.DAT", 3000}},
     "C.DAT 3000 20 2-3,5; B.DAT 1 20 4"},
    {"replace frees the old chain first",
     k2dd,
     {{'p', "A.DAT", 2048}, {'p', "B.DAT", 10}, {'p', "A.DAT", 3072}},
     "A.DAT 3072 20 2-3,5; B.DAT 10 20 4"},
    {"replace shorter", k2dd, {{'p', "A.DAT", 5000}, {'p', "A.DAT", 1}}, "A.DAT 1 20 2"},
    {"remove", k2dd, {{'p', "A", 1}, {'p', "B", 1}, {'r', "A"}}, "B 1 20 3"},
    {"a replacement of equal size fits a full disk",
     k2dd,
     {{'p', "FULL.BIN", std::size_t{713} * 1024}, {'p', "FULL.BIN", std::size_t{713} * 1024}},
     "FULL.BIN 730112 20 2-714"},
    {"read-only replaced and removed with force",
     k2dd,
     {{'p', "RO", 1, 0x01},
      {'p', "RO", 2, 0, true},
      {'p', "RO2", 1, 0x01},
      {'r', "RO2", 0, 0, true}},
     "RO 2 20 2"},
    {"force over FAT copies that disagree writes them the same",
     k2dd,
     {{'p', "A", 1}, {'c', ""}, {'p', "B", 1, 0, true}},
     "A 1 20 2; B 1 20 3"},
    {"PC-98 2HD: clusters of one 1,024-byte sector",
     k2hd,
     {{'p', "X.BIN", 2049}},
     "X.BIN 2049 20 2-4"},
    {"2D 360 KB", k2d, {{'p', "X.BIN", 2049}}, "X.BIN 2049 20 2-4"},
    {"Shift_JIS and katakana names; a lead byte 0xE5 stored as 0x05",
     k2dd,
     {{'p', "\x83\x65\x83\x58\x83\x67.TXT", 1},
      {'p', "\xB1\xB2\xB3", 1},
      {'p', "\xE5\x40.\x88\x9F", 1}},
     "\x83\x65\x83\x58\x83\x67.TXT 1 20 2; \xB1\xB2\xB3 1 20 3; \xE5\x40.\x88\x9F 1 20 4"},
};

class Fat12PutTest : public ::testing::TestWithParam<PutRow> {};

TEST_P(Fat12PutTest, ListsWhatWasPut) {
  const PutRow& row = GetParam();
  SCOPED_TRACE(row.label);
  Bytes image = NewImage(row.media);
  FileModel model;
  const FsWriteResult last = RunSteps(image, row.steps, model);
  EXPECT_EQ(last.refusal, FsWriteRefusal::kNone);
  EXPECT_EQ(Listing(image), row.listing);
  MountedImage m(image);
  EXPECT_TRUE(m.volume.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, Fat12PutTest, ::testing::ValuesIn(kPutRows));

// The whole root entry as DOS writes it: name, attributes, reserved zeros, time, date, first
// cluster and size, at their offsets.
TEST(Fat12Put, WritesTheEntryAndChainBytes) {
  Bytes image = NewImage(k2dd);
  FileModel model;
  FsNewFile file;
  file.name = "A.B";
  file.data = Pattern(1025, 1);
  file.date = FsDate{2024, 5, 6, 13, 45, 58};
  FsWriteResult result;
  ASSERT_TRUE(PutInto(image, kFat, file, false, model, result));
  MountedImage m(image);
  const unsigned char* root = SectorData(m.sectors, 0, kRootR, 2);
  const unsigned char* fat1 = SectorData(m.sectors, 0, 2, 2);
  const unsigned char* fat2 = SectorData(m.sectors, 0, 5, 2);
  ASSERT_TRUE(root != nullptr && fat1 != nullptr && fat2 != nullptr);
  const Bytes entry(root, root + 32);
  // 2024-05-06: (44 << 9) | (5 << 5) | 6 = 0x58A6; 13:45:58: (13 << 11) | (45 << 5) | 29 = 0x6DBD.
  const Bytes expected = {'A',  ' ',  ' ',  ' ',  ' ', ' ', ' ',  ' ',  'B', ' ', ' ',
                          0x20, 0,    0,    0,    0,   0,   0,    0,    0,   0,   0,
                          0xBD, 0x6D, 0xA6, 0x58, 2,   0,   0x01, 0x04, 0,   0};
  EXPECT_EQ(entry, expected);
  // Clusters 2 -> 3 -> end: F9 FF FF, then 03 F0 FF.
  EXPECT_EQ(Bytes(fat1, fat1 + 6), (Bytes{0xF9, 0xFF, 0xFF, 0x03, 0xF0, 0xFF}));
  EXPECT_EQ(Bytes(fat1, fat1 + 512), Bytes(fat2, fat2 + 512));
  EXPECT_EQ(m.volume.files.at(0).date.second, 58);
  // The second cluster's first sector holds the last byte, zeros after it; the cluster's
  // other sector keeps the format's fill.
  const unsigned char* tail = SectorData(m.sectors, 1, 8, 2);  // logical 14 + 2 = 16
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail[0], Pattern(1025, 1)[1024]);
  EXPECT_EQ(tail[1], 0x00);
  const unsigned char* after = SectorData(m.sectors, 1, 9, 2);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after[0], 0xF6);
}

class Fat12RefusalTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Fat12RefusalTest, RefusesWithNothingWritten) {
  const RefusalRow& row = GetParam();
  Bytes image = NewImage(k2dd);
  FileModel model;
  RunSteps(image, row.label == std::string("full directory") ? EmptyFiles(112) : row.setup, model);
  const Bytes before = image;
  const FsWriteResult result = RunSteps(image, {row.step}, model, 9);
  ExpectRefusal(row, result, image, before);
}

const FsWriteRefusal kChars = FsWriteRefusal::kNameCharacters;
const FsWriteRefusal kLong = FsWriteRefusal::kNameTooLong;

const RefusalRow kRefusalRows[] = {
    {"name of nine bytes", {}, {'p', "ABCDEFGHI.TXT", 1}, kLong, 8, -1, -1},
    {"extension of four", {}, {'p', "A.TEXT", 1}, kLong, 5, -1, -1},
    {"Shift_JIS pair past the name's eighth byte",
     {},
     {'p', "ABCDEFG\x83\x65", 1},
     kLong,
     7,
     -1,
     -1},
    {"lower case", {}, {'p', "a.TXT", 1}, kChars, 0, -1, -1},
    {"space", {}, {'p', "A B", 1}, kChars, 1, -1, -1},
    {"plus", {}, {'p', "A+B", 1}, kChars, 1, -1, -1},
    {"control byte", {}, {'p', "A\x01", 1}, kChars, 1, -1, -1},
    {"two dots", {}, {'p', "A.B.C", 1}, kChars, 3, -1, -1},
    {"no name before the dot", {}, {'p', ".TXT", 1}, kChars, 0, -1, -1},
    {"dot at the end", {}, {'p', "A.", 1}, kChars, 1, -1, -1},
    {"empty name", {}, {'p', "", 1}, kChars, 0, -1, -1},
    {"lead byte without a trail byte", {}, {'p', "AB\x83", 1}, kChars, 2, -1, -1},
    {"lead byte before a space", {}, {'p', "\x83 ", 1}, kChars, 1, -1, -1},
    {"byte 0x80", {}, {'p', "\x80", 1}, kChars, 0, -1, -1},
    {"one byte past the disk",
     {},
     {'p', "BIG", std::size_t{713} * 1024 + 1},
     FsWriteRefusal::kNoRoom,
     -1,
     714,
     713},
    {"full disk",
     {{'p', "FULL", std::size_t{713} * 1024}},
     {'p', "ONE", 1},
     FsWriteRefusal::kNoRoom,
     -1,
     1,
     0},
    {"full directory", {}, {'p', "MORE", 0}, FsWriteRefusal::kDirectoryFull, -1, -1, -1},
    {"read-only replaced",
     {{'p', "RO", 1, 0x01}},
     {'p', "RO", 1},
     FsWriteRefusal::kReadOnly,
     -1,
     -1,
     -1},
    {"read-only removed",
     {{'p', "RO", 1, 0x01}},
     {'r', "RO"},
     FsWriteRefusal::kReadOnly,
     -1,
     -1,
     -1},
    {"FAT copies disagree",
     {{'p', "A", 1}, {'c', ""}},
     {'p', "B", 1},
     FsWriteRefusal::kFaults,
     -1,
     -1,
     -1},
    {"remove with faults",
     {{'p', "A", 1}, {'c', ""}},
     {'r', "A"},
     FsWriteRefusal::kFaults,
     -1,
     -1,
     -1},
    {"a directory's name", {{'d', "SUB"}}, {'p', "SUB", 1}, FsWriteRefusal::kNameTaken, -1, -1, -1},
    {"a directory removed", {{'d', "SUB"}}, {'r', "SUB"}, FsWriteRefusal::kNotWritable, -1, -1, -1},
};

INSTANTIATE_TEST_SUITE_P(Rows, Fat12RefusalTest, ::testing::ValuesIn(kRefusalRows));

// A blank disk: the D88 header, every sector present, the boot sector's parameters, the FATs
// opening with the media byte and FF FF, an empty root, and the data area filled with 0xF6.
struct NewRow {
  const char* label;
  Media media;
  int d88Media;
  std::int64_t imageSize;
  Bytes parameters;  // boot sector bytes 0x0B..0x1D
  int fatSectors;    // of both copies, from logical sector 1
  int rootSectors;
  std::int64_t freeBytes;
};

const NewRow kNewRows[] = {
    {"2DD 720 KB",
     k2dd,
     0x10,
     0x2B0 + 160 * 9 * (16 + 512),
     {0x00, 0x02, 2, 1, 0, 2, 112, 0, 0xA0, 0x05, 0xF9, 3, 0, 9, 0, 2, 0, 0, 0},
     6,
     7,
     std::int64_t{713} * 1024},
    {"2HD PC-98 1,232 KB",
     k2hd,
     0x20,
     0x2B0 + 154 * 8 * (16 + 1024),
     {0x00, 0x04, 1, 1, 0, 2, 192, 0, 0xD0, 0x04, 0xFE, 2, 0, 8, 0, 2, 0, 0, 0},
     4,
     6,
     std::int64_t{1221} * 1024},
    {"2D 360 KB",
     k2d,
     0x00,
     0x2B0 + 80 * 9 * (16 + 512),
     {0x00, 0x02, 2, 1, 0, 2, 112, 0, 0xD0, 0x02, 0xFD, 2, 0, 9, 0, 2, 0, 0, 0},
     4,
     7,
     std::int64_t{354} * 1024},
};

class Fat12NewTest : public ::testing::TestWithParam<NewRow> {};

TEST_P(Fat12NewTest, FormatsABlankDisk) {
  const NewRow& row = GetParam();
  const Bytes image = NewImage(row.media);
  ASSERT_EQ(static_cast<std::int64_t>(image.size()), row.imageSize);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 6), std::string("BLANK\0", 6));
  EXPECT_EQ(image[0x1B], row.d88Media);
  EXPECT_EQ(image[0x1C] | (image[0x1D] << 8) | (image[0x1E] << 16), row.imageSize);
  MountedImage m(image);
  ASSERT_EQ(m.volume.kind, FsKind::kFat12);
  EXPECT_EQ(m.volume.basis, FsBasis::kBootSector);
  EXPECT_TRUE(m.volume.faults.empty());
  EXPECT_TRUE(m.volume.files.empty());
  EXPECT_EQ(m.volume.freeBytes, row.freeBytes);
  const Media& g = row.media;
  const int bytes = 128 << g.n;
  for (int t = 0; t < g.tracks; ++t) {
    ASSERT_EQ(m.sectors.tracks[static_cast<std::size_t>(t)].size(),
              static_cast<std::size_t>(g.sectorsPerTrack));
    for (int r = 1; r <= g.sectorsPerTrack; ++r) {
      const unsigned char* data = SectorData(m.sectors, t, r, g.n);
      ASSERT_NE(data, nullptr) << t << " " << r;
      const int logical = t * g.sectorsPerTrack + r - 1;
      const Bytes sector(data, data + bytes);
      if (logical == 0) {
        EXPECT_EQ(Bytes(data, data + 3), (Bytes{0xEB, 0xFE, 0x90}));
        EXPECT_EQ(Bytes(data + 0x0B, data + 0x1E), row.parameters);
        // DOS 4's further parameters: drive 0, signature 0x29, serial 0, no label, "FAT12".
        EXPECT_EQ(data[0x26], 0x29);
        EXPECT_EQ(std::string(data + 0x2B, data + 0x3E), "NO NAME    FAT12   ");
        EXPECT_EQ(data[510], 0x55);
        EXPECT_EQ(data[511], 0xAA);
      } else if (logical <= row.fatSectors + row.rootSectors) {
        Bytes zeros(static_cast<std::size_t>(bytes), 0);
        const bool fatStart = logical == 1 || logical == 1 + row.fatSectors / 2;
        if (fatStart) {
          zeros[0] = static_cast<unsigned char>(row.parameters[10]);
          zeros[1] = 0xFF;
          zeros[2] = 0xFF;
        }
        EXPECT_EQ(sector, zeros) << logical;
      } else {
        EXPECT_EQ(sector, Bytes(static_cast<std::size_t>(bytes), 0xF6)) << logical;
      }
    }
  }
  std::vector<unsigned char> named;
  FsWriteResult result;
  EXPECT_FALSE(NewDisk(kFat, g.media, "SEVENTEEN BYTES!!", named, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kNameTooLong);
}

INSTANTIATE_TEST_SUITE_P(Rows, Fat12NewTest, ::testing::ValuesIn(kNewRows));

// A disk with files, its boot sector, FATs and root directory spoiled at random: every put
// and remove is refused with nothing changed, or changes only the sectors it names.
TEST(Fat12Put, SpoiledDisksChangeOnlyTheTouchedSectors) {
  Bytes image = NewImage(k2dd);
  FileModel model;
  RunSteps(image, {{'p', "A.DAT", 3000}, {'p', "B", 1}, {'p', "C.TXT", 9000}}, model);
  // Disk 0's first sector data lies past the 0x2B0-byte header and a 16-byte record header;
  // the 14 sectors of the file system's own areas lie on track 0 and track 1's first five.
  const int written = WriteOnSpoiledImages(image, kFat, 0x2B0, std::size_t{14} * (16 + 512), 30);
  EXPECT_GT(written, 30);  // the spoiled disks are written too, not only refused
}

#ifdef TASVEK_TEST_FAT_TOOLS
// What fsck.fat and mtools make of copies: each put row's disk, and a disk that mtools
// filled read file by file and put into a new disk, listing the same names and sizes.

// The rows of fs_put_fuzzer's finds: a disk of two files whose track table points track 1, where
// the files begin, at track 0's bytes, the boot sector, FATs and root. Writing those would change
// the files too, so that nothing is written.
struct SharedTrackRow {
  const char* label;
  Media media;
  Step step;
};

class Fat12SharedTrackTest : public ::testing::TestWithParam<SharedTrackRow> {};

void PrintTo(const SharedTrackRow& row, std::ostream* out) { *out << row.label; }

TEST_P(Fat12SharedTrackTest, RefusesWithNothingWritten) {
  const SharedTrackRow& row = GetParam();
  Bytes image = NewImage(row.media);
  FileModel model;
  RunSteps(image, {{'p', "FIRST.DAT", 300}, {'p', "SECOND", 5000}}, model);
  PointTrack(image, 1, 0);
  ASSERT_EQ(FaultList(MountedImage(image).volume), "");
  const Bytes before = image;
  ExpectRefused(RunSteps(image, {row.step}, model, 9), FsWriteRefusal::kNotWritable, image, before);
}

const SharedTrackRow kSharedTrackRows[] = {
    {"2D put", k2d, {'p', "NEW.BIN", 10}},         {"2DD put", k2dd, {'p', "NEW.BIN", 10}},
    {"2HD put", k2hd, {'p', "NEW.BIN", 10}},       {"2HD remove", k2hd, {'r', "SECOND"}},
    {"2DD replace", k2dd, {'p', "FIRST.DAT", 10}},
};

INSTANTIATE_TEST_SUITE_P(Rows, Fat12SharedTrackTest, ::testing::ValuesIn(kSharedTrackRows));

// mdir -b's bare listing, sorted, as "NAME" lines.
std::vector<std::string> MdirNames(const TempDir& dir, const std::string& img) {
  const ProcessResult listed = RunFieldTool(dir, "mdir", {"-a", "-b", "-i", img, "::"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < listed.out.size()) {
    std::size_t end = listed.out.find('\n', at);
    end = end == std::string::npos ? listed.out.size() : end;
    const std::string line = listed.out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("::/", 0) == 0) {
      names.push_back(line.substr(3));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Fat12ToolsPutTest : public ::testing::TestWithParam<PutRow> {};

TEST_P(Fat12ToolsPutTest, FsckAndMtoolsReadTheCopy) {
  const PutRow& row = GetParam();
  if (FieldToolPath("fsck.fat").empty() || FieldToolPath("mdir").empty() ||
      FieldToolPath("mcopy").empty()) {
    GTEST_SKIP() << "dosfstools or mtools is not installed";
  }
  Bytes image = NewImage(row.media);
  FileModel model;
  RunSteps(image, row.steps, model);
  TempDir dir;
  const std::string img = dir.File("disk.img");
  WriteFile(img, RawOf(image, row.media.tracks, row.media.sectorsPerTrack, row.media.n));
  const ProcessResult fsck = RunFieldTool(dir, "fsck.fat", {"-n", img});
  EXPECT_EQ(fsck.exitStatus, 0) << fsck.out << fsck.err;
  bool ascii = true;
  for (const auto& [name, data] : model) {
    for (const char c : name) {
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
  }
  if (!ascii) {
    return;  // mtools turns such names into its own character set
  }
  std::vector<std::string> names;
  for (const auto& [name, data] : model) {
    names.push_back(name);
  }
  EXPECT_EQ(MdirNames(dir, img), names);
  for (const auto& [name, data] : model) {
    const std::string out = dir.File("out");
    std::filesystem::remove(out);
    const ProcessResult copy = RunFieldTool(dir, "mcopy", {"-n", "-i", img, "::" + name, out});
    EXPECT_EQ(copy.exitStatus, 0) << copy.err;
    EXPECT_EQ(ReadFile(out), data) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Fat12ToolsPutTest, ::testing::ValuesIn(kPutRows));

TEST(Fat12Tools, NewDisksPassFsck) {
  if (FieldToolPath("fsck.fat").empty() || FieldToolPath("mdir").empty()) {
    GTEST_SKIP() << "dosfstools or mtools is not installed";
  }
  for (const NewRow& row : kNewRows) {
    TempDir dir;
    const std::string img = dir.File("disk.img");
    WriteFile(img,
              RawOf(NewImage(row.media), row.media.tracks, row.media.sectorsPerTrack, row.media.n));
    const ProcessResult fsck = RunFieldTool(dir, "fsck.fat", {"-n", img});
    EXPECT_EQ(fsck.exitStatus, 0) << row.label << fsck.out << fsck.err;
    const ProcessResult listed = RunFieldTool(dir, "mdir", {"-i", img, "::"});
    std::string digits;  // mdir groups the digits with spaces
    for (const char c : listed.out.substr(0, listed.out.find(" bytes free"))) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (c != ' ') {
        digits.clear();
      }
    }
    EXPECT_EQ(digits, std::to_string(row.freeBytes)) << row.label << listed.out << listed.err;
  }
}

// Every file of a disk that mtools filled, read and put into a new disk of the same media:
// the same names and sizes, and mtools reads the bytes back.
TEST(Fat12Tools, RoundTripThroughANewDisk) {
  if (FieldToolPath("mformat").empty() || FieldToolPath("mcopy").empty() ||
      FieldToolPath("fsck.fat").empty()) {
    GTEST_SKIP() << "dosfstools or mtools is not installed";
  }
  TempDir dir;
  const std::string img = dir.File("made.img");
  ASSERT_EQ(RunFieldTool(dir, "mformat", {"-C", "-i", img, "-f", "720", "::"}).exitStatus, 0);
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"A.TXT", 3}, {"EMPTY.DAT", 0}, {"BIG.BIN", 5000}, {"TWO", 1024}, {"Long name.txt", 700}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string local = dir.File("in" + std::to_string(i));
    WriteFile(local, Pattern(files[i].second, static_cast<int>(i)));
    ASSERT_EQ(RunFieldTool(dir, "mcopy", {"-i", img, local, "::" + files[i].first}).exitStatus, 0);
  }
  RawGeometry geometry;
  geometry.cylinders = 80;
  geometry.sectorsPerTrack = 9;
  geometry.n = 2;
  MountedImage source(BuildDisk(DiskOfRawImage(ReadFile(img), geometry)));
  ASSERT_EQ(source.volume.kind, FsKind::kFat12);
  Bytes image = NewImage(k2dd);
  FileModel model;
  for (const FsFile& f : source.volume.files) {
    FsNewFile file;
    file.name = f.name;
    ASSERT_TRUE(ReadFileBytes(source.sectors, f, file.data));
    file.date = f.date;
    FsWriteResult result;
    ASSERT_TRUE(PutInto(image, kFat, file, false, model, result)) << f.name;
  }
  const std::vector<std::string> sourceListing = NamesAndSizes(source.volume);
  EXPECT_EQ(NamesAndSizes(MountedImage(image).volume), sourceListing);
  EXPECT_EQ(sourceListing.size(), 5u);
  // A file with a long name removed from the disk mtools made: its long name goes with it.
  FileModel made;
  for (const FsFile& f : source.volume.files) {
    Bytes data;
    ReadFileBytes(source.sectors, f, data);
    made[f.name] = data;
  }
  Bytes withLong = source.image;
  FsWriteResult removed;
  ASSERT_TRUE(RemoveFrom(withLong, kFat, "LONGNA~1.TXT", false, made, removed));
  const std::string cut = dir.File("cut.img");
  WriteFile(cut, RawOf(withLong, 160, 9, 2));
  const ProcessResult fsckCut = RunFieldTool(dir, "fsck.fat", {"-n", cut});
  EXPECT_EQ(fsckCut.exitStatus, 0) << fsckCut.out << fsckCut.err;
  EXPECT_EQ(MdirNames(dir, cut),
            (std::vector<std::string>{"A.TXT", "BIG.BIN", "EMPTY.DAT", "TWO"}));

  const std::string out = dir.File("copy.img");
  WriteFile(out, RawOf(image, 160, 9, 2));
  EXPECT_EQ(RunFieldTool(dir, "fsck.fat", {"-n", out}).exitStatus, 0);
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    const std::string back = dir.File("back" + std::to_string(i));
    ASSERT_EQ(RunFieldTool(dir, "mcopy", {"-n", "-i", out, "::" + files[i].first, back}).exitStatus,
              0);
    EXPECT_EQ(ReadFile(back), ReadFile(dir.File("in" + std::to_string(i)))) << files[i].first;
  }
}
#endif  // TASVEK_TEST_FAT_TOOLS

}  // namespace
}  // namespace tasvek_test
