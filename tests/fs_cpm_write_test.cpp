// CP/M written: files of user 0 put, replaced and removed on the built-in layout and on given
// ones (16-bit block numbers, CP/M 3), each copy proved and read back with a literal listing of
// names, sizes and blocks; the extents' bytes; refusals with the image left as it was; blank
// disks; and the copies checked by cpmtools' fsck.cpm and read back by cpmls and cpmcp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fs/cpm_layout.h"
#include "fs/write.h"
#include "tests/fs_fixtures.h"
#include "tests/fs_write_fixtures.h"
#include "tests/temp_dir.h"

namespace tasvek_test {
namespace {

// The test's own diskdefs (literals: the test is the witness), as cpmtools reads them.
const char kX1Def[] =
    "diskdef x1test\n  seclen 256\n  tracks 80\n  sectrk 16\n  blocksize 2048\n  maxdir 64\n"
    "  skew 0\n  boottrk 4\n  os 2.2\nend\n";
const char kWideDef[] =
    "diskdef widetest\n  seclen 256\n  tracks 160\n  sectrk 16\n  blocksize 2048\n"
    "  maxdir 128\n  skew 2\n  boottrk 2\n  os 2.2\nend\n";
const char kPlusDef[] =
    "diskdef plustest\n  seclen 512\n  tracks 160\n  sectrk 9\n  blocksize 2048\n"
    "  maxdir 128\n  skew 1\n  boottrk 2\n  os 3\nend\n";

struct Layout {
  const char* format;
  const char* diskdef;
  bool builtIn;  // detected as the built-in x1turbo-2d, else given
  FsMedia media;
  int tracks;
  int sectorsPerTrack;
  int n;
};
const Layout kX1 = {"x1test", kX1Def, true, FsMedia::k2D, 80, 16, 1};
const Layout kWide = {"widetest", kWideDef, false, FsMedia::k2DD, 160, 16, 1};
const Layout kPlus = {"plustest", kPlusDef, false, FsMedia::k2DD, 160, 9, 2};

// The layout of `l`, kept for the requests that point at it.
const CpmLayout* LayoutOf(const Layout& l) {
  static std::vector<std::pair<std::string, CpmLayout>> read;
  for (const auto& [format, layout] : read) {
    if (format == l.format) {
      return &layout;
    }
  }
  CpmLayout layout;
  CpmDefFailure failure;
  EXPECT_TRUE(ReadCpmLayout(l.diskdef, "", layout, failure));
  read.reserve(8);
  read.emplace_back(l.format, layout);
  return &read.back().second;
}

FsRequest RequestOf(const Layout& l) {
  return FsRequest{FsKind::kCpm, l.builtIn ? nullptr : LayoutOf(l)};
}

Bytes NewImage(const Layout& l) {
  std::vector<unsigned char> image;
  FsWriteResult result;
  EXPECT_TRUE(NewDisk(RequestOf(l), l.media, "CPM", image, result));
  return image;
}

std::unique_ptr<MountedImage> Mount(const Bytes& image, const Layout& l) {
  return std::make_unique<MountedImage>(image, FsKind::kNone, l.builtIn ? nullptr : LayoutOf(l));
}

// "NAME size blocks" for each file, in directory order, joined by "; ".
std::string Listing(const Bytes& image, const Layout& l) {
  const auto m = Mount(image, l);
  std::string text;
  for (const FsFile& f : m->volume.files) {
    text +=
        (text.empty() ? "" : "; ") + f.name + " " + std::to_string(f.size) + " " + Runs(f.units);
  }
  return text;
}

// The steps of RunWriteSteps, and CP/M's own: 'b' points the first entry's first block past
// the disk (a fault).
FsWriteResult RunSteps(Bytes& image, const Layout& l, const std::vector<Step>& steps,
                       FileModel& model, int seed = 0) {
  return RunWriteSteps(image, RequestOf(l), steps, model, seed, [&](const Step& s, FsWriteResult&) {
    if (s.op == 'b') {
      const auto m = Mount(image, l);
      // The directory's first sector: track 4 R 1 on the x1 layout.
      const SectorPlace* place = FindSector(m->sectors, 4, 1, 1);
      EXPECT_NE(place, nullptr);
      if (place != nullptr) {
        image[static_cast<std::size_t>(place->dataStart) + 16] = 200;
      }
    }
  });
}

struct PutRow {
  const char* label;
  Layout layout;
  std::vector<Step> steps;
  const char* listing;
};

// x1turbo-2d: blocks of 2,048 bytes, the directory block 0, 151 blocks for files, 8-bit
// block numbers, 16 blocks (two logical extents) an entry.
const std::vector<PutRow> kPutRows = {
    {"one file", kX1, {{'p', "HELLO.TXT", 5}}, "HELLO.TXT 5 1"},
    {"empty file", kX1, {{'p', "EMPTY", 0}}, "EMPTY 0 -"},
    {"two entries for 20 blocks", kX1, {{'p', "BIG.BIN", 40960}}, "BIG.BIN 40960 1-20"},
    {"each block the first free one",
     kX1,
     {{'p', "A.DAT", 6000}, {'p', "B.DAT", 1}, {'r', "A.DAT"}, {'p', "C.DAT", 8000}},
     "C.DAT 8000 1-3,5; B.DAT 1 4"},
    {"replace frees the old blocks first",
     kX1,
     {{'p', "A.DAT", 4096}, {'p', "B.DAT", 10}, {'p', "A.DAT", 6144}},
     "A.DAT 6144 1-2,4; B.DAT 10 3"},
    {"remove", kX1, {{'p', "A", 1}, {'p', "B", 1}, {'r', "A"}}, "B 1 2"},
    {"remove the last file", kX1, {{'p', "A", 3000}, {'r', "A"}}, ""},
    {"a replacement of equal size fits a full disk",
     kX1,
     {{'p', "FULL.BIN", std::size_t{151} * 2048}, {'p', "FULL.BIN", std::size_t{151} * 2048}},
     "FULL.BIN 309248 1-151"},
    {"read-only replaced with force",
     kX1,
     {{'p', "RO", 1, 0x01}, {'p', "RO", 2, 0, true}},
     "RO 2 1"},
    {"bytes CP/M allows",
     kX1,
     {{'p', "$$$.SUB", 1}, {'p', "A-B_C!#", 1}},
     "$$$.SUB 1 1; A-B_C!# 1 2"},
    // 316 blocks: 16-bit numbers, 8 blocks (one logical extent) an entry, skew 2.
    {"16-bit block numbers", kWide, {{'p', "WIDE.BIN", 20480}}, "WIDE.BIN 20480 2-11"},
    // CP/M 3: 512-byte sectors, skew 1.
    {"CP/M 3", kPlus, {{'p', "EXACT.TXT", 5}, {'p', "TWO", 2049}}, "EXACT.TXT 5 2; TWO 2049 3-4"},
};

class CpmPutTest : public ::testing::TestWithParam<PutRow> {};

TEST_P(CpmPutTest, ListsWhatWasPut) {
  const PutRow& row = GetParam();
  SCOPED_TRACE(row.label);
  Bytes image = NewImage(row.layout);
  FileModel model;
  const FsWriteResult last = RunSteps(image, row.layout, row.steps, model);
  EXPECT_EQ(last.refusal, FsWriteRefusal::kNone);
  EXPECT_EQ(Listing(image, row.layout), row.listing);
  const auto m = Mount(image, row.layout);
  EXPECT_EQ(m->volume.kind, model.empty() ? FsKind::kNone : FsKind::kCpm);  // see CpmNew
  EXPECT_TRUE(m->volume.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, CpmPutTest, ::testing::ValuesIn(kPutRows));

// The extents of a file of 20 blocks and 320 records: entry 0 holds blocks 1..16 and logical
// extents 0 and 1 (EX 1, RC 128), entry 1 blocks 17..20 and extent 2 (EX 2, RC 64, byte 13
// the last record's 28 bytes); S2 0; the last record filled up with 0x1A.
TEST(CpmPut, WritesTheExtents) {
  Bytes image = NewImage(kX1);
  FileModel model;
  RunSteps(image, kX1, {{'p', "BIG.BIN", 40960 - 100}}, model);
  const auto m = Mount(image, kX1);
  const unsigned char* dir = SectorData(m->sectors, 4, 1, 1);
  ASSERT_NE(dir, nullptr);
  Bytes first = {0, 'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', 'B', 'I', 'N', 1, 0, 0, 128};
  for (int b = 1; b <= 16; ++b) {
    first.push_back(static_cast<unsigned char>(b));
  }
  Bytes second = {0,  'B', 'I', 'G', ' ', ' ', ' ', ' ', ' ', 'B', 'I', 'N', 2, 28, 0, 64,
                  17, 18,  19,  20,  0,   0,   0,   0,   0,   0,   0,   0,   0, 0,  0, 0};
  EXPECT_EQ(Bytes(dir, dir + 32), first);
  EXPECT_EQ(Bytes(dir + 32, dir + 64), second);
  EXPECT_EQ(dir[64], 0xE5);
  // Block 20's last sector: 40,860 bytes end 156 bytes into the file's 160th sector (track
  // 4 + (8 + 159) / 16 = 14, R 8), the record filled with 0x1A and the sector too.
  const unsigned char* tail = SectorData(m->sectors, 14, 8, 1);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail[155], Pattern(40860, 0)[40859]);
  EXPECT_EQ(Bytes(tail + 156, tail + 256), Bytes(100, 0x1A));
}

const FsWriteRefusal kChars = FsWriteRefusal::kNameCharacters;
const FsWriteRefusal kLong = FsWriteRefusal::kNameTooLong;

const RefusalRow kRefusalRows[] = {
    {"name of nine bytes", {}, {'p', "ABCDEFGHI", 1}, kLong, 8, -1, -1},
    {"type of four", {}, {'p', "A.TEXT", 1}, kLong, 5, -1, -1},
    {"lower case", {}, {'p', "A.txt", 1}, kChars, 2, -1, -1},
    {"space", {}, {'p', "A B", 1}, kChars, 1, -1, -1},
    {"asterisk", {}, {'p', "A*", 1}, kChars, 1, -1, -1},
    {"colon", {}, {'p', "B:A", 1}, kChars, 1, -1, -1},
    {"high bit", {}, {'p', "\xC1", 1}, kChars, 0, -1, -1},
    {"two dots", {}, {'p', "A.B.C", 1}, kChars, 3, -1, -1},
    {"no name", {}, {'p', ".COM", 1}, kChars, 0, -1, -1},
    {"dot at the end", {}, {'p', "A.", 1}, kChars, 1, -1, -1},
    {"one block past the disk",
     {},
     {'p', "BIG", std::size_t{151} * 2048 + 1},
     FsWriteRefusal::kNoRoom,
     -1,
     152,
     151},
    {"full disk",
     {{'p', "FULL", std::size_t{151} * 2048}},
     {'p', "ONE", 1},
     FsWriteRefusal::kNoRoom,
     -1,
     1,
     0},
    {"full directory",
     EmptyFiles(64, {}),
     {'p', "MORE", 0},
     FsWriteRefusal::kDirectoryFull,
     -1,
     1,
     0},
    {"too few entries for the extents",
     {},
     {'p', "TWO", 40960},
     FsWriteRefusal::kDirectoryFull,
     -1,
     2,
     1},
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
    {"a block past the disk",
     {{'p', "A", 1}, {'b', ""}},
     {'p', "B", 1},
     FsWriteRefusal::kFaults,
     -1,
     -1,
     -1},
};

class CpmRefusalTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(CpmRefusalTest, RefusesWithNothingWritten) {
  const RefusalRow& row = GetParam();
  Bytes image = NewImage(kX1);
  FileModel model;
  std::vector<Step> setup = row.setup;
  if (std::string(row.label) == "too few entries for the extents") {
    setup = EmptyFiles(63, {});
  }
  RunSteps(image, kX1, setup, model);
  const Bytes before = image;
  const FsWriteResult result = RunSteps(image, kX1, {row.step}, model, 9);
  ExpectRefusal(row, result, image, before);
}

INSTANTIATE_TEST_SUITE_P(Rows, CpmRefusalTest, ::testing::ValuesIn(kRefusalRows));

// A blank disk: the D88 header, every sector present and 0xE5; no detection takes an empty
// directory for CP/M, so it is read as the kind asked for, its one misfit that it holds no file.
TEST(CpmNew, FormatsEverySectorE5) {
  for (const Layout& l : {kX1, kWide, kPlus}) {
    SCOPED_TRACE(l.format);
    const Bytes image = NewImage(l);
    const std::int64_t bytes = std::int64_t{128} << l.n;
    ASSERT_EQ(static_cast<std::int64_t>(image.size()),
              0x2B0 + std::int64_t{l.tracks} * l.sectorsPerTrack * (16 + bytes));
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), std::string("CPM\0", 4));
    EXPECT_EQ(image[0x1B], l.media == FsMedia::k2D ? 0x00 : 0x10);
    MountedImage detected(image, FsKind::kNone, l.builtIn ? nullptr : LayoutOf(l));
    EXPECT_EQ(detected.volume.kind, FsKind::kNone);
    MountedImage m(image, FsKind::kCpm, l.builtIn ? nullptr : LayoutOf(l));
    ASSERT_EQ(m.volume.faults.size(), 1u);
    EXPECT_EQ(m.volume.faults[0].misfit, FsMisfit::kNoFiles);
    FsProof proof;
    EXPECT_TRUE(ProveWrite({}, image, 0, RequestOf(l), {}, {}, proof))
        << static_cast<int>(proof.failure);
    for (int t = 0; t < l.tracks; ++t) {
      ASSERT_EQ(m.sectors.tracks[static_cast<std::size_t>(t)].size(),
                static_cast<std::size_t>(l.sectorsPerTrack));
      for (int r = 1; r <= l.sectorsPerTrack; ++r) {
        const unsigned char* data = SectorData(m.sectors, t, r, l.n);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(Bytes(data, data + bytes), Bytes(static_cast<std::size_t>(bytes), 0xE5));
      }
    }
  }
  std::vector<unsigned char> image;
  FsWriteResult result;
  EXPECT_FALSE(NewDisk(RequestOf(kX1), FsMedia::k2HD, "", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kBadMedia);
  EXPECT_FALSE(NewDisk(RequestOf(kX1), FsMedia::k2D, "SEVENTEEN BYTES!!", image, result));
  EXPECT_EQ(result.refusal, FsWriteRefusal::kNameTooLong);
}

// A disk with files, its directory spoiled at random: every put and remove is refused with
// nothing changed, or changes only the sectors it names.
TEST(CpmPut, SpoiledDisksChangeOnlyTheTouchedSectors) {
  Bytes image = NewImage(kX1);
  FileModel model;
  RunSteps(image, kX1, {{'p', "A.DAT", 3000}, {'p', "B", 1}, {'p', "C.TXT", 40000}}, model);
  // The directory: track 4's first 8 sectors, past the header and 4 tracks of 16 records.
  const int written = WriteOnSpoiledImages(image, RequestOf(kX1),
                                           std::size_t{0x2B0} + std::size_t{4} * 16 * (16 + 256),
                                           std::size_t{8} * (16 + 256), 30);
  EXPECT_GT(written, 30);  // the spoiled disks are written too, not only refused
}

// The rows of fs_put_fuzzer's finds: a disk of two files whose track table points track 5, where
// the second file lies, at track 4's bytes, the directory. Writing the directory would change the
// file too, so that nothing is written.
struct SharedTrackRow {
  const char* label;
  Step step;
};

class CpmSharedTrackTest : public ::testing::TestWithParam<SharedTrackRow> {};

void PrintTo(const SharedTrackRow& row, std::ostream* out) { *out << row.label; }

TEST_P(CpmSharedTrackTest, RefusesWithNothingWritten) {
  const SharedTrackRow& row = GetParam();
  Bytes image = NewImage(kX1);
  FileModel model;
  RunSteps(image, kX1, {{'p', "FIRST.DAT", 300}, {'p', "SECOND", 5000}}, model);
  PointTrack(image, 5, 4);
  ASSERT_EQ(FaultList(Mount(image, kX1)->volume), "");
  const Bytes before = image;
  ExpectRefused(RunSteps(image, kX1, {row.step}, model, 9), FsWriteRefusal::kNotWritable, image,
                before);
}

const SharedTrackRow kSharedTrackRows[] = {
    {"put", {'p', "NEW.BIN", 10}},
    {"replace", {'p', "FIRST.DAT", 10}},
    {"remove", {'r', "FIRST.DAT"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, CpmSharedTrackTest, ::testing::ValuesIn(kSharedTrackRows));

// cpmtools, where installed: the build machine's programs, not run under a launcher.
bool HaveCpmtools() {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    return false;
  }
  const std::vector<std::string> tools = {"mkfs.cpm", "cpmcp", "cpmls", "fsck.cpm"};
  return std::all_of(tools.begin(), tools.end(),
                     [](const std::string& tool) { return !FieldToolPath(tool).empty(); });
}

// The disk as cpmtools reads it, disk.img in `dir` beside the diskdefs.
void WriteForCpmtools(const TempDir& dir, const Layout& l, const Bytes& image) {
  const std::string diskdef = l.diskdef;
  WriteFile(dir.Path() / "diskdefs", Bytes(diskdef.begin(), diskdef.end()));
  WriteFile(dir.Path() / "disk.img", RawOf(image, l.tracks, l.sectorsPerTrack, l.n));
}

// cpmls' bare listing, sorted, as "user:name" lines in cpmls' lower case.
std::vector<std::string> CpmlsNames(const TempDir& dir, const Layout& l) {
  const ProcessResult listed = RunFieldTool(dir, "cpmls", {"-f", l.format, "disk.img"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  std::vector<std::string> names;
  std::stringstream lines(listed.out);
  std::string user = "0";
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == ':') {
      user = line.substr(0, line.size() - 1);
    } else if (!line.empty()) {
      names.push_back(user);
      names.back() += ":" + line;
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return text;
}

class CpmToolsPutTest : public ::testing::TestWithParam<PutRow> {};

TEST_P(CpmToolsPutTest, FsckAndCpmtoolsReadTheCopy) {
  const PutRow& row = GetParam();
  if (!HaveCpmtools()) {
    GTEST_SKIP() << "cpmtools is not installed (or a launcher is set)";
  }
  Bytes image = NewImage(row.layout);
  FileModel model;
  RunSteps(image, row.layout, row.steps, model);
  TempDir dir;
  WriteForCpmtools(dir, row.layout, image);
  const ProcessResult fsck =
      RunFieldTool(dir, "fsck.cpm", {"-n", "-f", row.layout.format, "disk.img"});
  EXPECT_EQ(fsck.exitStatus, 0) << fsck.out << fsck.err;
  std::vector<std::string> names;
  for (const auto& [name, data] : model) {
    names.push_back("0:" + Lower(name));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(CpmlsNames(dir, row.layout), names);
  for (const auto& [name, data] : model) {
    const std::string out = dir.File("out");
    std::filesystem::remove(out);
    const ProcessResult copy =
        RunFieldTool(dir, "cpmcp", {"-f", row.layout.format, "disk.img", "0:" + name, out});
    EXPECT_EQ(copy.exitStatus, 0) << copy.err;
    EXPECT_EQ(ReadFile(out), data) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CpmToolsPutTest, ::testing::ValuesIn(kPutRows));

TEST(CpmTools, NewDisksPassFsck) {
  if (!HaveCpmtools()) {
    GTEST_SKIP() << "cpmtools is not installed (or a launcher is set)";
  }
  for (const Layout& l : {kX1, kWide, kPlus}) {
    TempDir dir;
    WriteForCpmtools(dir, l, NewImage(l));
    const ProcessResult fsck = RunFieldTool(dir, "fsck.cpm", {"-n", "-f", l.format, "disk.img"});
    EXPECT_EQ(fsck.exitStatus, 0) << l.format << fsck.out << fsck.err;
    EXPECT_TRUE(CpmlsNames(dir, l).empty()) << l.format;
  }
}

// Every file of a disk that cpmtools filled, read and put into a new disk of the layout: the
// same names and sizes, and cpmcp reads the bytes back.
TEST(CpmTools, RoundTripThroughANewDisk) {
  if (!HaveCpmtools()) {
    GTEST_SKIP() << "cpmtools is not installed (or a launcher is set)";
  }
  TempDir dir;
  WriteFile(dir.Path() / "diskdefs", Bytes(kX1Def, kX1Def + sizeof kX1Def - 1));
  ASSERT_EQ(RunFieldTool(dir, "mkfs.cpm", {"-f", "x1test", "made.img"}).exitStatus, 0);
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"a.txt", 3}, {"empty.dat", 0}, {"big.bin", 40000}, {"two", 2048}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    WriteFile(dir.Path() / files[i].first, Pattern(files[i].second, static_cast<int>(i)));
    ASSERT_EQ(
        RunFieldTool(dir, "cpmcp", {"-f", "x1test", "made.img", files[i].first, "0:"}).exitStatus,
        0);
  }
  RawGeometry geometry;
  geometry.cylinders = 40;
  geometry.sectorsPerTrack = 16;
  geometry.n = 1;
  MountedImage source(BuildDisk(DiskOfRawImage(ReadFile(dir.Path() / "made.img"), geometry)));
  ASSERT_EQ(source.volume.kind, FsKind::kCpm);
  Bytes image = NewImage(kX1);
  FileModel model;
  for (const FsFile& f : source.volume.files) {
    FsNewFile file;
    file.name = f.name;
    ASSERT_TRUE(ReadFileBytes(source.sectors, f, file.data));
    FsWriteResult result;
    ASSERT_TRUE(PutInto(image, RequestOf(kX1), file, false, model, result)) << f.name;
  }
  const std::vector<std::string> sourceListing = NamesAndSizes(source.volume);
  ASSERT_EQ(sourceListing.size(), 4u);
  EXPECT_EQ(NamesAndSizes(MountedImage(image).volume), sourceListing);
  WriteForCpmtools(dir, kX1, image);
  EXPECT_EQ(RunFieldTool(dir, "fsck.cpm", {"-n", "-f", "x1test", "disk.img"}).exitStatus, 0);
  for (const auto& [name, data] : model) {
    const std::string back = dir.File("back");
    std::filesystem::remove(back);
    ASSERT_EQ(
        RunFieldTool(dir, "cpmcp", {"-f", "x1test", "disk.img", "0:" + name, back}).exitStatus, 0);
    EXPECT_EQ(ReadFile(back), data) << name;
  }
}

}  // namespace
}  // namespace tasvek_test
