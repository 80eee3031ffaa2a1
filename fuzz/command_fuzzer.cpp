// Fuzz target for the tasvek command: the input is an image file, and RunTasvek cuts it in a
// working directory of its own. Checked: the exit status, that the progress lines and the
// files match what ReaderModel reads for each entry of the cut table (at most PROG, OP and
// CAST, each at its full length, zeros past a broken run), that nothing else appears in the
// directory, and that the image is left as it was.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "cut/cut_table.h"
#include "extract/tasvek_command.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using FileMap = std::map<std::string, Bytes>;

// The command's standard output goes to a file, so that the checks can read it back and the
// fuzzer's own output stays readable.
class CapturedStdout {
 public:
  explicit CapturedStdout(const std::string& path) {
    static_cast<void>(std::fflush(stdout));
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    Require(fd >= 0 && dup2(fd, STDOUT_FILENO) >= 0, "standard output can be captured");
  }
  void Clear() const {
    Require(std::fflush(stdout) == 0 && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0,
            "captured output can be cleared");
  }
  std::string Text() const {
    Require(std::fflush(stdout) == 0, "captured output can be flushed");
    std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Require(pread(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
            "captured output can be read back");
    return text;
  }

 private:
  int fd = -1;
};

// What the command must print and leave behind for `image`, from the model's reads.
void Expect(const Bytes& image, std::string& out, FileMap& files) {
  ReaderModel model(image);
  model.Open();
  model.SelectDisk(0);
  model.SetSectorRange(kCutFirstSector, kCutLastSector);
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    Bytes run(static_cast<std::size_t>(entry.offset + entry.length), 0);
    const int got = model.ReadSectors(entry.track, entry.track >> 1, entry.track & 1, entry.sector,
                                      kCutSizeCode, run.data(), entry.offset + entry.length);
    if (got == 0) {
      continue;
    }
    std::fill(run.begin() + got, run.end(), 0);
    out += std::string("cutting ... ") + entry.name + "\n";
    files[entry.name] = Bytes(run.begin() + entry.offset, run.end());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir dir;
  static const fs::path workDir = [] {
    fs::create_directory(dir.Path() / "work");
    return dir.Path() / "work";
  }();
  // libFuzzer reads the corpus by relative paths too, so the command's working directory is
  // taken only while it runs.
  static const fs::path startDir = fs::current_path();
  static CapturedStdout captured(dir.File("stdout"));

  const Bytes image(data, data + size);
  const std::string imagePath = dir.File("image.d88");
  WriteFile(imagePath, image);
  for (const fs::directory_entry& entry : fs::directory_iterator(workDir)) {
    fs::remove(entry.path());
  }
  captured.Clear();

  int status = 0;
  {
    fs::current_path(workDir);
    D88Reader reader;
    const char* const argv[] = {"tasvek", imagePath.c_str(), nullptr};
    status = RunTasvek(reader, 2, argv);
    fs::current_path(startDir);
  }

  std::string expectedOut;
  FileMap expectedFiles;
  Expect(image, expectedOut, expectedFiles);
  Require(status == 0, "the command ends with status 0 for any image it can open");
  Require(captured.Text() == expectedOut, "one progress line for each file written");
  const FileMap files = FilesIn(workDir);
  Require(files.size() <= 3, "at most PROG, OP and CAST are written");
  for (const CutEntry& entry : kCutTable) {
    const auto file = files.find(entry.name);
    Require(file == files.end() || file->second.size() == static_cast<std::size_t>(entry.length),
            "every file has its full length");
  }
  Require(files == expectedFiles, "the files hold what the model reads");
  Require(ReadFile(imagePath) == image, "the image is left as it was");
  return 0;
}
