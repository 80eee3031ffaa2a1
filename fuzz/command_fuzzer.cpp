// Fuzz target for the tasvek command: the input is an image's bytes, and the command cuts them
// in memory, reading no file, into a working directory of its own. Checked: the exit status,
// that nothing is said on standard error, that the progress lines and the files match what
// ReaderModel reads for each entry of the cut table (at most PROG, OP and CAST, each at its
// full length, zeros past a broken run), and that nothing else appears in the directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "extract/tasvek_command.h"
#include "fuzz/capped_stream.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "tests/temp_dir.h"

namespace {

using tasvek_test::Bytes;
using tasvek_test::FilesIn;
using tasvek_test::TempDir;

namespace fs = std::filesystem;

using FileMap = std::map<std::string, Bytes>;

// Three progress lines, or a message for each file that cannot be written, are far below it.
constexpr std::size_t kStreamLimit = 4096;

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
  // libFuzzer reads the corpus by relative paths too, so the command's working directory is
  // taken only while it runs.
  static const fs::path startDir = fs::current_path();

  for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
    fs::remove(entry.path());
  }
  CappedText out{{}, kStreamLimit};
  CappedText err{{}, kStreamLimit};
  std::FILE* outFile = OpenCapped(out);
  std::FILE* errFile = OpenCapped(err);
  int status = 0;
  {
    fs::current_path(dir.Path());
    D88Reader reader;
    status = RunTasvekOnBytes(reader, {"image.d88", data, size}, {outFile, errFile});
    fs::current_path(startDir);
  }
  static_cast<void>(std::fclose(outFile));
  static_cast<void>(std::fclose(errFile));

  std::string expectedOut;
  FileMap expectedFiles;
  Expect(Bytes(data, data + size), expectedOut, expectedFiles);
  Require(status == 0, "the command ends with status 0 for any image in memory");
  Require(err.text.empty(), "nothing is said on standard error");
  Require(out.text == expectedOut, "one progress line for each file written");
  const FileMap files = FilesIn(dir.Path());
  Require(files.size() <= 3, "at most PROG, OP and CAST are written");
  for (const CutEntry& entry : kCutTable) {
    const auto file = files.find(entry.name);
    Require(file == files.end() || file->second.size() == static_cast<std::size_t>(entry.length),
            "every file has its full length");
  }
  Require(files == expectedFiles, "the files hold what the model reads");
  return 0;
}
