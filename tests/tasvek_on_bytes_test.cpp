// tasvek's command on an image's bytes in memory against the command run as a process on a
// file of those bytes: the same exit status, output, messages and files, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "extract/tasvek_command.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

const char kImageName[] = "image.d88";

// The working directory of the test process, taken for one call and given back on every way
// out of the test.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : before(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(before); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path before;
};

// The command's two streams, in files of a directory of their own.
class CommandStreams {
 public:
  CommandStreams()
      : out(std::fopen(dir.File("out").c_str(), "w+b")),
        err(std::fopen(dir.File("err").c_str(), "w+b")) {}
  ~CommandStreams() {
    for (std::FILE* stream : {out, err}) {
      if (stream != nullptr) {
        static_cast<void>(std::fclose(stream));
      }
    }
  }
  CommandStreams(const CommandStreams&) = delete;
  CommandStreams& operator=(const CommandStreams&) = delete;

  bool IsOpen() const { return out != nullptr && err != nullptr; }
  // What was written to `stream`, read back from its start.
  static std::string Text(std::FILE* stream) {
    std::string bytes;
    std::rewind(stream);
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
      bytes += static_cast<char>(c);
    }
    return bytes;
  }

  const TempDir dir;
  std::FILE* const out;
  std::FILE* const err;
};

// RunTasvekOnBytes on `data` in `workDir`.
ProcessResult RunOnBytes(const unsigned char* data, std::size_t size, const fs::path& workDir) {
  const CommandStreams streams;
  ProcessResult result;
  if (!streams.IsOpen()) {
    ADD_FAILURE() << "the streams can be opened";
    return result;
  }
  {
    const WorkingDirectory inWorkDir(workDir);
    D88Reader reader;
    result.exitStatus =
        RunTasvekOnBytes(reader, {"image.d88", data, size}, {streams.out, streams.err});
  }
  result.out = CommandStreams::Text(streams.out);
  result.err = CommandStreams::Text(streams.err);
  return result;
}

Bytes Standard() { return BuildDisk(StandardDisk('A', 80)); }

Bytes StandardWithout(int track) {
  DiskData disk = StandardDisk('A', 80);
  RemoveTrack(disk, track);
  return BuildDisk(disk);
}

struct BytesCase {
  const char* what;
  std::function<Bytes()> image;
  const char* folder;  // a folder of this name in the working directory, or null
};

TEST(TasvekOnBytesTest, CutsWhatTheProcessCutsFromAFileOfTheBytes) {
  const BytesCase cases[] = {
      {"a full image", Standard, nullptr},
      {"a track missing: its file passed over", [] { return StandardWithout(35); }, nullptr},
      {"a broken run: zeros past the break", [] { return StandardWithout(5); }, nullptr},
      {"a sector of CAST cut short by the end of the image",
       [] {
         DiskData disk = StandardDisk('A', 80);
         std::rotate(disk.tracks.begin() + 34, disk.tracks.begin() + 35, disk.tracks.end());
         Bytes image = BuildDisk(disk);
         image.resize(image.size() - (6 * std::size_t{16 + 256} + 100));
         return image;
       },
       nullptr},
      {"several disks: only the first is read",
       [] {
         return Concat({StandardWithout(35), Standard()});
       },
       nullptr},
      {"an empty image", [] { return Bytes{}; }, nullptr},
      {"shorter than one disk header", [] { return Bytes(687, 0); }, nullptr},
      {"a file that cannot be created: said, the others still cut", Standard, "OP"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes image = c.image();
    const TempDir onFile;
    const TempDir inMemory;
    if (c.folder != nullptr) {
      fs::create_directory(onFile.Path() / c.folder);
      fs::create_directory(inMemory.Path() / c.folder);
    }
    WriteFile(onFile.Path() / kImageName, image);
    const ProcessResult process = RunProcess(TASVEK_PATH, {kImageName}, onFile.Path());
    const ProcessResult memory = RunOnBytes(image.data(), image.size(), inMemory.Path());
    EXPECT_EQ(memory.exitStatus, process.exitStatus);
    // The process's streams keep the platform's line ends; the command's own bytes are these.
    EXPECT_EQ(memory.out, PlainText(process.out));
    EXPECT_EQ(memory.err, PlainText(process.err));
    std::map<std::string, Bytes> files = FilesIn(onFile.Path());
    files.erase(kImageName);
    EXPECT_EQ(FilesIn(inMemory.Path()), files);
  }
}

TEST(TasvekOnBytesTest, BytesThatAreNotThereCannotBeOpened) {
  const TempDir dir;
  const ProcessResult result = RunOnBytes(nullptr, 16, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
            "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A");
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace

}  // namespace tasvek_test
