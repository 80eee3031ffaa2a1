// The command run as a process in a fresh working directory: its exit status, the exact bytes
// of its standard output and error, and the files it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "tests/image_builder.h"
#include "tests/pipe_file.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

const char kImageName[] = "image.d88";
const std::string kUsage = "Usage: tasvek [d88file]\n";
// The closing 0x0A is the only line feed among these bytes, so StreamText changes nothing else
// where lines end in CR LF.
const std::string kCannotOpen =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
const std::string kAllThree = "cutting ... PROG\ncutting ... OP\ncutting ... CAST\n";

// Pads `bytes` with zeros up to `length`; a longer input would be cut to it. For the PROG run
// broken at track 5, 48 sectors of 256 bytes are 12288 bytes, and 34816 zeros bring them to 47104.
Bytes WithZeros(Bytes bytes, std::size_t length) {
  bytes.resize(length, 0);
  return bytes;
}

// The arguments are the disk's letter, the first track and sector, and the number of sectors. At
// 256 bytes each, 184 sectors make 47104 bytes of PROG, 5 make 1280 of OP and 6 make 1536 of CAST.
const Bytes kProg = RunText('A', 2, 1, 184);
const Bytes kOp = RunText('A', 35, 15, 5);
const Bytes kCast = RunText('A', 34, 8, 6);

struct CommandCase {
  const char* what;
  std::function<Bytes()> image;  // null: no image file is written
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  std::map<std::string, Bytes> files;  // besides the image
};

Bytes Standard() { return BuildDisk(StandardDisk('A', 80)); }

Bytes StandardWithout(int track) {
  DiskData disk = StandardDisk('A', 80);
  RemoveTrack(disk, track);
  return BuildDisk(disk);
}

// Each case gets its own directory, and the whole directory is compared afterwards, so a stray or
// missing file fails the case just as wrong contents do.
TEST(TasvekCommandTest, CutsTheThreeFilesOrSaysWhyNot) {
  const CommandCase cases[] = {
      {"no argument", Standard, {}, 1, "", kUsage, {}},
      {"two arguments", Standard, {kImageName, kImageName}, 1, "", kUsage, {}},
      {"an image that does not exist", nullptr, {"missing.d88"}, 1, "", kCannotOpen, {}},
      {"an empty path is still one argument", nullptr, {""}, 1, "", kCannotOpen, {}},
      {"a full image",
       Standard,
       {kImageName},
       0,
       kAllThree,
       "",
       {{"PROG", kProg}, {"OP", kOp}, {"CAST", kCast}}},
      {"track 35 missing: OP passed over in silence",
       [] { return StandardWithout(35); },
       {kImageName},
       0,
       "cutting ... PROG\ncutting ... CAST\n",
       "",
       {{"PROG", kProg}, {"CAST", kCast}}},
      {"an empty image", [] { return Bytes{}; }, {kImageName}, 0, "", "", {}},
      {"an image shorter than one disk header",
       [] { return Bytes(687, 0); },
       {kImageName},
       0,
       "",
       "",
       {}},
      {"several disks: only the first is read",
       [] {
         // The second disk is built from another letter, so data taken from it would not match the
         // expected 'A' files.
         return Concat({Standard(), BuildDisk(StandardDisk('B', 80))});
       },
       {kImageName},
       0,
       kAllThree,
       "",
       {{"PROG", kProg}, {"OP", kOp}, {"CAST", kCast}}},
      {"a broken run still gives a full-length file with zeros past the break",
       [] { return StandardWithout(5); },
       {kImageName},
       0,
       kAllThree,
       "",
       {{"PROG", WithZeros(RunText('A', 2, 1, 48), 47104)}, {"OP", kOp}, {"CAST", kCast}}},
      {"a broken run never shows an earlier entry's data",
       [] {
         DiskData disk = StandardDisk('A', 80);
         // Track 34 keeps sectors 1 to 8. CAST starts at sector 8, so it gets 256 real bytes and
         // 1280 zeros. OP is cut just before CAST, and bytes left over from it would show up among
         // those zeros.
         disk.tracks[34].records.resize(8);
         return BuildDisk(disk);
       },
       {kImageName},
       0,
       kAllThree,
       "",
       {{"PROG", kProg}, {"OP", kOp}, {"CAST", WithZeros(RunText('A', 34, 8, 1), 1536)}}},
      {"a sector cut short by the end of the image leaves no partial bytes",
       [] {
         DiskData disk = StandardDisk('A', 80);
         // Moves track 34 behind all the others in the image, so that the shortening below hits
         // CAST's track and spares PROG and OP.
         std::rotate(disk.tracks.begin() + 34, disk.tracks.begin() + 35, disk.tracks.end());
         Bytes image = BuildDisk(disk);
         // A sector takes 16 bytes of header and 256 of data. The cut drops sectors 11 to 16 whole
         // and the last 100 bytes of sector 10. CAST keeps sectors 8 and 9, 512 bytes; the 156
         // bytes that remain of sector 10 must not appear, so 1024 zeros follow.
         image.resize(image.size() - (6 * std::size_t{16 + 256} + 100));
         return image;
       },
       {kImageName},
       0,
       kAllThree,
       "",
       {{"PROG", kProg}, {"OP", kOp}, {"CAST", WithZeros(RunText('A', 34, 8, 2), 1536)}}},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Bytes image;
    if (c.image) {
      image = c.image();
      WriteFile(dir.Path() / kImageName, image);
    }
    const ProcessResult result = RunProcess(TASVEK_PATH, c.args, dir.Path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    std::map<std::string, Bytes> expected = c.files;
    if (c.image) {
      // The image belongs to the expected contents too, which also checks that the command left it
      // unchanged.
      expected[kImageName] = image;
    }
    EXPECT_EQ(FilesIn(dir.Path()), expected);
  }
}

TEST(TasvekCommandTest, ReplacesAnExistingFile) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, Standard());
  // Longer than the 47104 bytes of PROG: if the old file were overwritten without being truncated,
  // 12896 bytes of 'x' would remain at its end.
  WriteFile(dir.Path() / "PROG", Bytes(60000, 'x'));
  const ProcessResult result = RunProcess(TASVEK_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadFile(dir.Path() / "PROG"), kProg);
}

TEST(TasvekCommandTest, AFileThatCannotBeCreatedIsReportedAndTheOthersAreStillCut) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, Standard());
  // A directory of that name keeps the file from being created whatever rights the user running
  // the test has.
  fs::create_directory(dir.Path() / "PROG");
  const ProcessResult result = RunProcess(TASVEK_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, StreamText(kAllThree));
  // Only the start of the message is compared, because the reason after it is the system's own
  // text and differs between hosts.
  const std::string prefix = "tasvek: cannot write PROG: ";
  EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
  EXPECT_GT(result.err.size(), prefix.size() + kLineEnd.size()) << "the system's reason is given";
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(result.err.find(kLineEnd), result.err.size() - kLineEnd.size()) << "one line";
  EXPECT_TRUE(fs::is_directory(dir.Path() / "PROG"));
  EXPECT_EQ(ReadFile(dir.Path() / "OP"), kOp);
  EXPECT_EQ(ReadFile(dir.Path() / "CAST"), kCast);
}

TEST(TasvekCommandTest, AFileThatOpensButCannotBeReadIsNoImage) {
  TempDir dir;
  fs::create_directory(dir.Path() / "folder.d88");
  std::vector<std::string> paths = {"folder.d88"};
#if !defined(_WIN32)
  // Declared outside the loop so that the pipe outlives every run that is given its path.
  const PipeFile pipe(BuildDisk(DiskData{}));
  paths.push_back(pipe.Path());
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const ProcessResult result = RunProcess(TASVEK_PATH, {path}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, StreamText(kCannotOpen));
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{"folder.d88", {}}}));
  }
}

// An output name that leads to the image itself. The command runs in "work"; the image lies
// there or in "store", and `linkName` in "work" may lead to it.
enum class Link { kNone, kSymbolic, kHard };

struct ImageNameCase {
  const char* what;
  const char* imageFolder;  // "work" or "store"
  const char* imageName;
  Link link;
  // Used only when `link` is not kNone; the rows without a link leave it empty.
  const char* linkName;
  const char* refused;  // the output that is the image, or null when all three are written
};

// Runs the case and checks everything; returns why it could not run, or "" when it ran.
std::string CheckImageName(const ImageNameCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  const fs::path work = dir.Path() / "work";
  const fs::path imagePath = dir.Path() / c.imageFolder / c.imageName;
  fs::create_directory(work);
  fs::create_directory(dir.Path() / "store");
  const Bytes image = BuildDisk(CutTracksOnly('A'));
  WriteFile(imagePath, image);
  // With an error code, a host that refuses to make links does not throw; the reason is returned
  // and the calling test can skip.
  std::error_code error;
  if (c.link == Link::kSymbolic) {
    fs::create_symlink(imagePath, work / c.linkName, error);
  } else if (c.link == Link::kHard) {
    fs::create_hard_link(imagePath, work / c.linkName, error);
  }
  if (error) {
    return std::string("this host cannot make the link: ") + error.message();
  }
  // The command starts in "work", so an image there goes by its bare name, and one in "store" by a
  // path that first goes up a level, such as ../store/PROG.
  const std::string arg = std::string(c.imageFolder) == "work"
                              ? c.imageName
                              : (fs::path("..") / c.imageFolder / c.imageName).string();

  const ProcessResult result = RunProcess(TASVEK_PATH, {arg}, work);
  EXPECT_EQ(ReadFile(imagePath), image) << "the image is intact";
  EXPECT_EQ(result.exitStatus, c.refused != nullptr ? 1 : 0);
  EXPECT_EQ(result.out, StreamText(kAllThree));
  EXPECT_EQ(result.err, c.refused != nullptr
                            ? StreamText(std::string("tasvek: cannot write ") + c.refused +
                                         ": it is the image being read\n")
                            : "");
  std::map<std::string, Bytes> expected = {{"PROG", kProg}, {"OP", kOp}, {"CAST", kCast}};
  // The refused name must still give the image's bytes, either because it is the image or because
  // FilesIn reads through the link to it.
  if (c.refused != nullptr) {
    expected[c.refused] = image;
  }
  EXPECT_EQ(FilesIn(work), expected);
  // The comparison above follows the link, so it could not tell the link from a regular file with
  // the same bytes.
  if (c.link == Link::kSymbolic) {
    EXPECT_TRUE(fs::is_symlink(work / c.linkName)) << "the link is left as it was";
  }
  return "";
}

TEST(TasvekCommandTest, NeverWritesOverAnImageNamedLikeAnOutput) {
  const ImageNameCase cases[] = {
      {"the image is PROG", "work", "PROG", Link::kNone, "", "PROG"},
      {"the image is OP", "work", "OP", Link::kNone, "", "OP"},
      {"the image is CAST", "work", "CAST", Link::kNone, "", "CAST"},
      {"an image elsewhere that only shares the name", "store", "PROG", Link::kNone, "", nullptr},
  };
  for (const ImageNameCase& c : cases) {
    EXPECT_EQ(CheckImageName(c), "");
  }
}

TEST(TasvekCommandTest, NeverWritesOverTheImageThroughASymbolicLink) {
  // The skip is made here and not in CheckImageName because GTEST_SKIP returns without a value,
  // which a function returning a string cannot do.
  const std::string skipped =
      CheckImageName({"OP leads to the image", "store", "image.d88", Link::kSymbolic, "OP", "OP"});
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

// A hard link is a second name for the same file, with nothing to follow, so comparing resolved
// paths would not reveal that CAST is the image.
TEST(TasvekCommandTest, NeverWritesOverTheImageThroughAHardLink) {
  const std::string skipped =
      CheckImageName({"CAST is the image", "store", "image.d88", Link::kHard, "CAST", "CAST"});
  if (!skipped.empty()) {
    GTEST_SKIP() << skipped;
  }
}

#if defined(__linux__)
TEST(TasvekCommandTest, AFullDiskIsReported) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, Standard());
  // /dev/full can be opened, but writes to it fail with "No space left on device", so OP's error
  // comes from writing and not from creating the file.
  fs::create_symlink("/dev/full", dir.Path() / "OP");
  const ProcessResult result = RunProcess(TASVEK_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, StreamText(kAllThree));
  EXPECT_EQ(result.err, StreamText("tasvek: cannot write OP: No space left on device\n"));
  EXPECT_EQ(ReadFile(dir.Path() / "PROG"), kProg);
  EXPECT_EQ(ReadFile(dir.Path() / "CAST"), kCast);
}
#endif

}  // namespace

}  // namespace tasvek_test
