// d88diff's comparison of two images' bytes in memory against the command run as a process
// on files of those bytes: the same exit status, report and messages, byte for byte.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "diff/d88diff_command.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

ProcessResult CompareOnBytes(bool json, const Source& a, const Source& b) {
  ProcessResult result;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "the streams can be opened";
    return result;
  }
  D88Reader readerA;
  D88Reader readerB;
  result.exitStatus = CompareD88ImagesOnBytes(readerA, readerB, json, a, b, {out, err});
  result.out = StreamBytes(out);
  result.err = StreamBytes(err);
  return result;
}

Bytes Standard() { return BuildDisk(StandardDisk('A', 80)); }

struct PairCase {
  const char* what;
  std::function<Bytes()> a;
  std::function<Bytes()> b;
};

// Pairs that end in each way the command ends: the same, differing (a sector, a missing
// track, a second disk, an image cut short), a file that is no D88 image, an empty file.
TEST(D88DiffOnBytesTest, ComparesWhatTheProcessComparesInFilesOfTheBytes) {
  const PairCase cases[] = {
      {"the very same image", Standard, Standard},
      {"one byte of a sector's data changed", Standard,
       [] {
         Bytes image = Standard();
         image[image.size() - 100] ^= 0x5A;
         return image;
       }},
      {"a track missing in B", Standard,
       [] {
         DiskData disk = StandardDisk('A', 80);
         RemoveTrack(disk, 35);
         return BuildDisk(disk);
       }},
      {"a second disk in A only",
       [] {
         return Concat({Standard(), BuildDisk(StandardDisk('B', 2))});
       },
       Standard},
      {"B cut short in a sector's data", Standard,
       [] {
         Bytes image = Standard();
         image.resize(image.size() - 1000);
         return image;
       }},
      {"B is no D88 image", Standard, [] { return Bytes(3000, 0x41); }},
      {"A is empty", [] { return Bytes(); }, Standard},
  };
  const std::string nameA = "a.d88";
  const std::string nameB = "b.d88";
  for (const PairCase& c : cases) {
    const Bytes a = c.a();
    const Bytes b = c.b();
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (json ? " --json" : ""));
      const TempDir dir;
      WriteFile(dir.File(nameA), a);
      WriteFile(dir.File(nameB), b);
      std::vector<std::string> args = {nameA, nameB};
      if (json) {
        args.insert(args.begin(), "--json");
      }
      const ProcessResult onFiles = RunProcess(D88DIFF_PATH, args, dir.Path());
      const ProcessResult onBytes =
          CompareOnBytes(json, {nameA, a.data(), a.size()}, {nameB, b.data(), b.size()});
      EXPECT_EQ(onBytes.exitStatus, onFiles.exitStatus);
      // The process's streams keep the platform's line ends; the entry's are binary.
      EXPECT_EQ(onBytes.out, PlainText(onFiles.out));
      EXPECT_EQ(onBytes.err, PlainText(onFiles.err));
    }
  }
}

// Bytes that are not there cannot be opened, as a file that cannot be: said, status 2, and
// the second image is not looked at.
TEST(D88DiffOnBytesTest, BytesThatAreNotThereCannotBeOpened) {
  const Bytes image = Standard();
  const ProcessResult result =
      CompareOnBytes(false, {"gone.d88", nullptr, 16}, {"b.d88", nullptr, 16});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "d88diff: cannot open gone.d88: Invalid argument\n");
  const ProcessResult second =
      CompareOnBytes(true, {"a.d88", image.data(), image.size()}, {"gone.d88", nullptr, 16});
  EXPECT_EQ(second.exitStatus, 2);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "d88diff: cannot open gone.d88: Invalid argument\n");
}

}  // namespace

}  // namespace tasvek_test
