// d88put on an image and files in memory against the command run as a process in a folder that
// holds files of those bytes: the same exit status, lines and messages, byte for byte, and the
// copy it returns is the OUTPUT the process writes (none when it writes none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "put/d88put_command.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/put_files.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, Bytes>;

struct PutRun {
  int status = -1;
  std::string out;
  std::string err;
  bool written = false;
  Bytes copy;
};

PutRun PutOnBytes(bool force, const Source& image, const std::vector<Source>& given,
                  const std::string& outputName) {
  PutRun run;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "the streams can be opened";
    return run;
  }
  D88Reader reader;
  std::vector<unsigned char> copy = {'o', 'l', 'd'};
  run.status = PutD88OnBytes(reader, force, image, given, outputName, copy, {out, err});
  // The entry's streams are binary; the process's keep the platform's line ends.
  run.out = StreamText(StreamBytes(out));
  run.err = StreamText(StreamBytes(err));
  run.written = !copy.empty();
  run.copy.assign(copy.begin(), copy.end());
  return run;
}

// d88put in a fresh folder holding IMAGE and the files.
PutRun PutAsProcess(bool force, const std::string& imageName, const Bytes& image,
                    const Files& files, const std::string& outputName) {
  const TempDir dir;
  WriteFile(dir.File(imageName), image);
  for (const auto& [name, bytes] : files) {
    WriteFile(dir.File(name), bytes);
  }
  std::vector<std::string> args = {imageName, outputName};
  if (force) {
    args.insert(args.begin(), "--force");
  }
  const ProcessResult result = RunProcess(D88PUT_PATH, args, dir.Path());
  PutRun run;
  run.status = result.exitStatus;
  run.out = result.out;
  run.err = result.err;
  const fs::path output = dir.File(outputName);
  // OUTPUT the image itself or a file put is left as it was: then nothing was written.
  run.written = outputName != imageName && files.count(outputName) == 0 && fs::exists(output);
  if (run.written) {
    run.copy = ReadFile(output);
  }
  return run;
}

Bytes Plain() { return BuildDisk(CutTracksOnly('A')); }

// Sector 4 of track 3, in PROG's run, with a data CRC error.
Bytes Flagged() {
  DiskData disk = CutTracksOnly('A');
  for (TrackData& track : disk.tracks) {
    if (track.track == 3) {
      track.records[3].status = 0xB0;
    }
  }
  return BuildDisk(disk);
}

// The hostile image of tests/put_files.h.
Bytes Hostile() { return WithRunsThatWouldNotReadBack(Plain()); }

struct BytesCase {
  const char* what;
  std::function<Bytes()> image;
  Files files;
  const char* output;  // OUTPUT's name; IMAGE is "image.d88"
  int status;          // what both give, that the table's rows cover both ends
  bool force;
};

// A row for each way the command ends: every file put, a refusal of a file or of a run, a
// flagged sector with and without --force, no file at all, an image that is none, OUTPUT the
// image itself.
TEST(D88PutOnBytesTest, PutsWhatTheProcessPutsFromFilesOfTheBytes) {
  const Files all = {{"PROG", kNewProg}, {"OP", kNewOp}, {"CAST", kNewCast}};
  const BytesCase cases[] = {
      {"all three, and a file of another name",
       Plain,
       {{"PROG", kNewProg}, {"OP", kNewOp}, {"CAST", kNewCast}, {"NOTES", Bytes(5, 'n')}},
       "out.d88",
       0,
       false},
      {"several disks, bytes after the last",
       [] {
         return Concat({Plain(), BuildDisk(StandardDisk('B', 40)), Bytes(300, 0xE5)});
       },
       {{"OP", kNewOp}},
       "out.d88",
       0,
       false},
      {"a file one byte long, and a sound one",
       Plain,
       {{"OP", kNewOp}, {"CAST", Bytes(1537, 'x')}},
       "out.d88",
       1,
       false},
      {"an empty PROG", Plain, {{"PROG", {}}}, "out.d88", 1, false},
      {"a flagged sector, without --force", Flagged, {{"PROG", kNewProg}}, "out.d88", 1, false},
      {"a flagged sector, with --force", Flagged, {{"PROG", kNewProg}}, "out.d88", 0, true},
      {"a run whose sectors lie over another's records",
       Hostile,
       {{"PROG", kNewProg}, {"OP", kNewOp}},
       "out.d88",
       1,
       false},
      {"a record inside PROG's last sector",
       [] { return WithTrack0InsideProg(Plain()); },
       {{"PROG", kNewProg}},
       "out.d88",
       1,
       true},
      {"disk 1's header inside PROG's last sector",
       [] { return WithDisk1InsideProg(Plain()); },
       {{"PROG", kNewProg}},
       "out.d88",
       1,
       false},
      {"no PROG, OP or CAST", Plain, {{"NOTES", kNewProg}}, "out.d88", 1, false},
      {"no D88 image", [] { return Bytes(3000, 0x41); }, all, "out.d88", 1, false},
      {"a ZIP archive",
       [] {
         Bytes zip = {'P', 'K', 3, 4};
         zip.resize(200, 0);
         return zip;
       },
       all, "out.d88", 1, false},
      {"an empty image", [] { return Bytes(); }, all, "out.d88", 1, false},
      {"OUTPUT the image itself", Plain, all, "image.d88", 1, false},
      {"OUTPUT a file put", Plain, all, "OP", 1, false},
  };
  const std::string imageName = "image.d88";
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes image = c.image();
    std::vector<Source> given;
    for (const auto& [name, bytes] : c.files) {
      given.push_back({name, bytes.data(), bytes.size()});
    }
    const PutRun onFiles = PutAsProcess(c.force, imageName, image, c.files, c.output);
    const PutRun onBytes =
        PutOnBytes(c.force, {imageName, image.data(), image.size()}, given, c.output);
    EXPECT_EQ(onFiles.status, c.status) << onFiles.err;
    EXPECT_EQ(onBytes.status, onFiles.status);
    EXPECT_EQ(onBytes.out, onFiles.out);
    EXPECT_EQ(onBytes.err, onFiles.err);
    EXPECT_EQ(onBytes.written, onFiles.written);
    EXPECT_TRUE(onBytes.copy == onFiles.copy) << "the copy is OUTPUT byte for byte";
    EXPECT_EQ(onBytes.written, c.status == 0);
  }
}

// Bytes that are not there cannot be opened or read, as a file that cannot be: said, status 1,
// no copy.
TEST(D88PutOnBytesTest, BytesThatAreNotThereCannotBeUsed) {
  const Bytes image = Plain();
  const PutRun noImage = PutOnBytes(false, {"gone.d88", nullptr, 16},
                                    {{"PROG", kNewProg.data(), kNewProg.size()}}, "out.d88");
  EXPECT_EQ(noImage.status, 1);
  EXPECT_EQ(noImage.out, "");
  EXPECT_EQ(noImage.err, StreamText("d88put: cannot open gone.d88: Invalid argument\n"));
  EXPECT_FALSE(noImage.written);
  const PutRun noFile = PutOnBytes(false, {"image.d88", image.data(), image.size()},
                                   {{"OP", nullptr, 1280}}, "out.d88");
  EXPECT_EQ(noFile.status, 1);
  EXPECT_EQ(noFile.out, "");
  EXPECT_EQ(noFile.err, StreamText("d88put: cannot read ./OP: Invalid argument\n"));
  EXPECT_FALSE(noFile.written);
}

}  // namespace

}  // namespace tasvek_test
