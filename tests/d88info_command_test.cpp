// d88info run as a process on images built from bytes: the exact bytes of its report, its
// messages and exit status, and that it leaves the working directory as it found it. Its
// verdict on each cut entry is checked against what tasvek really writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace {

namespace fs = std::filesystem;

const char kImageName[] = "image.d88";

bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    return byte == '\n' || (byte >= 0x20 && byte <= 0x7E);
  });
}

// Runs d88info on `image` in a directory of its own and checks that it wrote no file there
// and nothing on standard error. The result's `out` holds the report with "\n" line ends.
ProcessResult RunInfo(const Bytes& image) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  ProcessResult result = RunProcess(D88INFO_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  // Every line ends as the platform's text streams end it; the callers then check the text.
  const std::string text = PlainText(result.out);
  EXPECT_EQ(StreamText(text), result.out);
  EXPECT_TRUE(IsPlainAscii(text));
  EXPECT_EQ(result.err, "");
  result.out = text;
  return result;
}

// The report from its cut section on.
std::string CutSection(const std::string& out) {
  const std::size_t at = out.find("\ncut by tasvek from disk 0\n");
  return at == std::string::npos ? "" : out.substr(at + 1);
}

// A size or offset as the report shows it: decimal, then hex.
std::string SizeText(std::size_t size) {
  char hex[24];
  static_cast<void>(std::snprintf(hex, sizeof hex, "%zX", size));
  return std::to_string(size) + " (0x" + hex + ")";
}

std::string StandardTrackLine(int track) {
  return "  track " + std::to_string(track) + " (C " + std::to_string(track >> 1) + " H " +
         std::to_string(track & 1) + "): 16 records, N 1, R 1-16\n";
}

// The report's lines for the tracks of CutTracksOnly.
std::string CutTrackLines() {
  std::string lines;
  for (const int t : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 34, 35, 36}) {
    lines += StandardTrackLine(t);
  }
  return lines;
}

TEST(D88InfoCommandTest, ReportsAFullImage) {
  DiskData disk = CutTracksOnly('A');
  disk.name = "FULL";
  const Bytes image = BuildDisk(disk);
  const ProcessResult result = RunInfo(image);
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected =
      "image: image.d88\ndisks: 1\n\ndisk 0\n  start: 0 (0x0)\n  size: " + SizeText(image.size()) +
      "\n  name: \"FULL\"\n  media type: 0x00 (2D)\n"
      "  write protect: 0x00 (not protected)\n";
  expected += CutTrackLines();
  expected +=
      "\ncut by tasvek from disk 0\n"
      "  PROG: track 2 sector 1, 47104 bytes: whole run present\n"
      "  OP: track 35 sector 15, 1280 bytes: whole run present\n"
      "  CAST: track 34 sector 8, 1536 bytes: whole run present\n";
  EXPECT_EQ(result.out, expected);
}

TEST(D88InfoCommandTest, ReportsSeveralDisksAndTheirTracks) {
  DiskData first;
  first.name = "FIRST";
  first.mediaType = 0x10;
  TrackData interleaved{1, {}};
  for (const int r : {1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11}) {
    SectorRecord record;
    record.c = 0;
    record.h = 1;
    record.r = r;
    record.sectorCount = 11;
    interleaved.records.push_back(record);
  }
  TrackData odd{6, {}};
  for (const SectorRecord& id :
       {SectorRecord{3, 0, 1, 1, 3, -1, {}}, SectorRecord{3, 0, 2, 2, 3, -1, {}},
        SectorRecord{255, 1, 0, 0, 3, -1, {}}}) {
    odd.records.push_back(id);
  }
  TrackData single{163, {SectorRecord{81, 1, 1, 3, 1, -1, {}}}};
  first.tracks = {odd, interleaved, single};

  DiskData second;
  second.name = "SECOND";
  second.mediaType = 0x20;

  DiskData third = CutTracksOnly('C');
  third.name = "THIRD";
  third.mediaType = 0x30;

  const Bytes firstBytes = BuildDisk(first);
  const Bytes secondBytes = BuildDisk(second);
  const Bytes thirdBytes = BuildDisk(third);
  ASSERT_EQ(firstBytes.size(), 688u + 11 * 16 + 3 * 16 + 16);
  const ProcessResult result = RunInfo(Concat({firstBytes, secondBytes, thirdBytes}));
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected =
      "image: image.d88\n"
      "disks: 3\n"
      "\n"
      "disk 0\n"
      "  start: 0 (0x0)\n"
      "  size: 928 (0x3A0)\n"
      "  name: \"FIRST\"\n"
      "  media type: 0x10 (2DD)\n"
      "  write protect: 0x00 (not protected)\n"
      "  track 1 (C 0 H 1): 11 records, N 1, R 1 4 7 2 5 8 3 6 9-11, data size 0\n"
      "  track 6 (C 3 H 0): 3 records, C/H/R/N 3/0/1/1 3/0/2/2 255/1/0/0, data size 0\n"
      "  track 163 (C 81 H 1): 1 record, N 3, R 1, data size 0\n"
      "\n"
      "disk 1\n"
      "  start: 928 (0x3A0)\n"
      "  size: 688 (0x2B0)\n"
      "  name: \"SECOND\"\n"
      "  media type: 0x20 (2HD)\n"
      "  write protect: 0x00 (not protected)\n"
      "  tracks: none\n"
      "\n"
      "disk 2\n"
      "  start: 1616 (0x650)\n"
      "  size: " +
      SizeText(thirdBytes.size()) +
      "\n"
      "  name: \"THIRD\"\n"
      "  media type: 0x30 (1D)\n"
      "  write protect: 0x00 (not protected)\n";
  expected += CutTrackLines();
  expected +=
      "\ncut by tasvek from disk 0\n"
      "  PROG: track 2 sector 1, 47104 bytes: passed over, sector C 1 H 0 R 1 N 1 of track 2 "
      "cannot be read, no file\n"
      "  OP: track 35 sector 15, 1280 bytes: passed over, sector C 17 H 1 R 15 N 1 of track 35 "
      "cannot be read, no file\n"
      "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track 34 "
      "cannot be read, no file\n";
  EXPECT_EQ(result.out, expected);
}

struct CutCase {
  const char* what;
  std::function<void(DiskData&)> damage;  // applied to a standard disk of 80 tracks
  const char* prog;                       // the verdict on each entry
  const char* op;
  const char* cast;
};

const char kWhole[] = "whole run present";

// For each entry, the number of bytes of the file that tasvek reads from the image, or -1
// when it writes no file, as the verdict states it.
int BytesReadByVerdict(const std::string& verdict, int length) {
  if (verdict == kWhole) {
    return length;
  }
  const std::size_t comma = verdict.find(", ");
  const std::size_t of = verdict.find(" of ", comma);
  if (verdict.rfind("breaks off at ", 0) == 0 && comma != std::string::npos &&
      of != std::string::npos) {
    return static_cast<int>(
        std::strtol(verdict.substr(comma + 2, of - comma - 2).c_str(), nullptr, 10));
  }
  return -1;
}

TEST(D88InfoCommandTest, TellsWhatTasvekCutsFromADamagedImage) {
  const CutCase cases[] = {
      {"track 5 missing: PROG breaks off at its first sector",
       [](DiskData& d) { RemoveTrack(d, 5); },
       "breaks off at sector C 2 H 1 R 1 N 1 of track 5, 12288 of 47104 bytes read, zeros after",
       kWhole, kWhole},
      {"track 35 missing: OP passed over", [](DiskData& d) { RemoveTrack(d, 35); }, kWhole,
       "passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file", kWhole},
      {"track 36 ends after sector 1: OP breaks off on the next cylinder",
       [](DiskData& d) { d.tracks[36].records.resize(1); }, kWhole,
       "breaks off at sector C 18 H 0 R 2 N 1 of track 36, 768 of 1280 bytes read, zeros after",
       kWhole},
      {"a sector with too little data ends the run there",
       [](DiskData& d) { d.tracks[34].records[10].data.resize(255); }, kWhole, kWhole,
       "breaks off at sector C 17 H 0 R 11 N 1 of track 34, 768 of 1536 bytes read, zeros "
       "after"},
      {"a wrong ID: sector 8 of track 34 claims head 1",
       [](DiskData& d) { d.tracks[34].records[7].h = 1; }, kWhole, kWhole,
       "passed over, sector C 17 H 0 R 8 N 1 of track 34 cannot be read, no file"},
      {"the last sector of the PROG run is missing",
       [](DiskData& d) { d.tracks[13].records.resize(7); },
       "breaks off at sector C 6 H 1 R 8 N 1 of track 13, 46848 of 47104 bytes read, zeros "
       "after",
       kWhole, kWhole},
      {"no tracks at all", [](DiskData& d) { d.tracks.clear(); },
       "passed over, sector C 1 H 0 R 1 N 1 of track 2 cannot be read, no file",
       "passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file",
       "passed over, sector C 17 H 0 R 8 N 1 of track 34 cannot be read, no file"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = StandardDisk('A', 80);
    c.damage(disk);
    const Bytes image = BuildDisk(disk);
    const ProcessResult info = RunInfo(image);
    EXPECT_EQ(info.exitStatus, 0);
    EXPECT_EQ(CutSection(info.out), std::string("cut by tasvek from disk 0\n") +
                                        "  PROG: track 2 sector 1, 47104 bytes: " + c.prog +
                                        "\n  OP: track 35 sector 15, 1280 bytes: " + c.op +
                                        "\n  CAST: track 34 sector 8, 1536 bytes: " + c.cast +
                                        "\n");

    // tasvek itself on the same image: a file exactly where the verdict says, and its bytes
    // read from the image up to where the verdict says the run broke off, zeros after.
    TempDir dir;
    WriteFile(dir.Path() / kImageName, image);
    ASSERT_EQ(RunProcess(TASVEK_PATH, {kImageName}, dir.Path()).exitStatus, 0);
    const struct {
      const char* name;
      const char* verdict;
      Bytes whole;
    } entries[] = {{"PROG", c.prog, RunText('A', 2, 1, 184)},
                   {"OP", c.op, RunText('A', 35, 15, 5)},
                   {"CAST", c.cast, RunText('A', 34, 8, 6)}};
    for (const auto& entry : entries) {
      SCOPED_TRACE(entry.name);
      const int length = static_cast<int>(entry.whole.size());
      const int read = BytesReadByVerdict(entry.verdict, length);
      const fs::path file = dir.Path() / entry.name;
      ASSERT_EQ(fs::exists(file), read >= 0);
      if (read >= 0) {
        Bytes expected(entry.whole.begin(), entry.whole.begin() + read);
        expected.resize(entry.whole.size(), 0);
        EXPECT_EQ(ReadFile(file), expected);
      }
    }
  }
}

TEST(D88InfoCommandTest, EscapesEveryByteOfANameThatATerminalCouldTakeAsControl) {
  struct NameCase {
    std::string field;
    std::string shown;
  };
  const NameCase cases[] = {
      {"\x1B]0;owned\x07\x1B[2J", R"(\x1B]0;owned\x07\x1B[2J)"},
      {"a\"b\\c\x7F\x80\xFF\x01 ~", R"(a\x22b\x5Cc\x7F\x80\xFF\x01 ~)"},
      {"0123456789ABCDEF", "0123456789ABCDEF"},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.shown);
    DiskData disk;
    disk.name = c.field;
    const ProcessResult result = RunInfo(BuildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.out.find("\n  name: \"" + c.shown + "\"\n"), std::string::npos) << result.out;
  }
}

TEST(D88InfoCommandTest, ListsATrackUpToItsLimitAndSaysWhereTheListingStopped) {
  // Track 0: 300 records whose sector count of 0 never ends a listing. Track 1: 256 records
  // that claim 256, the most a listing shows. Track 2: 257 that claim 257.
  DiskData disk;
  for (const int count : {0, 256, 257}) {
    TrackData track{static_cast<int>(disk.tracks.size()), {}};
    for (int i = 0; i < (count == 0 ? 300 : count); ++i) {
      track.records.push_back(
          SectorRecord{track.track >> 1, track.track & 1, i & 0xFF, 1, count, -1, {}});
    }
    disk.tracks.push_back(track);
  }
  const ProcessResult result = RunInfo(BuildDisk(disk));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find(
                "\n  track 0 (C 0 H 0): 256 records or more, the listing stops there (next record "
                "at offset 4784 (0x12B0)), N 1, R 0-255, data size 0, sector count 0\n"
                "  track 1 (C 0 H 1): 256 records, N 1, R 0-255, data size 0\n"
                "  track 2 (C 1 H 0): 256 records or more, the listing stops there (next record "
                "at offset 13680 (0x3570)), N 1, R 0-255, data size 0, sector count 257\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("\nproblems\n"
                            "  disk 0 track 0: listing_limit, the listing stops after 256 records, "
                            "at offset 4784 (0x12B0); the records go on\n"
                            "  disk 0 track 2: listing_limit, the listing stops after 256 records, "
                            "at offset 13680 (0x3570); the records go on\n"),
            std::string::npos)
      << result.out;
}

const char kUsage[] =
    "Usage: d88info [--json] IMAGE...\n"
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "\n"
    "  --json     one JSON document for each image, one a line\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every later argument is an image\n";

TEST(D88InfoCommandTest, ReadsItsOptionsAndRefusesAWrongCommandLine) {
  struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string usage = kUsage;
  const CommandCase cases[] = {
      {{}, 1, "", usage},
      {{"--json"}, 1, "", usage},
      {{"--frob", kImageName}, 1, "", "d88info: unknown option --frob\n" + usage},
      {{kImageName, "-x\x1B"}, 1, "", "d88info: unknown option -x\\x1B\n" + usage},
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, std::string("d88info ") + TASVEK_VERSION + "\n", ""},
      {{"missing.d88"}, 1, "", "d88info: cannot open missing.d88: No such file or directory\n"},
      {{"--", "--json"}, 1, "", "d88info: cannot open --json: No such file or directory\n"},
      {{"-"}, 1, "", "d88info: cannot open -: No such file or directory\n"},
      {{"\x1B]0;x\x07.d88"},
       1,
       "",
       "d88info: cannot open \\x1B]0;x\\x07.d88: No such file or directory\n"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    const Bytes image = BuildDisk(StandardDisk('A', 80));
    WriteFile(dir.Path() / kImageName, image);
    const ProcessResult result = RunProcess(D88INFO_PATH, c.args, dir.Path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  }
}

TEST(D88InfoCommandTest, AnImageWithoutACompleteDiskHeaderHasNoDisks) {
  const ProcessResult result = RunInfo(Bytes(kHeaderSize - 1, 0));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            "image: image.d88\n"
            "disks: 0\n"
            "\n"
            "cut by tasvek from disk 0\n"
            "  PROG: track 2 sector 1, 47104 bytes: passed over, sector C 1 H 0 R 1 N 1 of track "
            "2 cannot be read, no file\n"
            "  OP: track 35 sector 15, 1280 bytes: passed over, sector C 17 H 1 R 15 N 1 of track "
            "35 cannot be read, no file\n"
            "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track "
            "34 cannot be read, no file\n");
}

#if defined(__linux__)
TEST(D88InfoCommandTest, AReportThatCannotBeWrittenIsAFailure) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the shell that redirects the output cannot run under the launcher";
  }
  TempDir dir;
  WriteFile(dir.Path() / kImageName, BuildDisk(StandardDisk('A', 80)));
  const ProcessResult result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", D88INFO_PATH, kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "d88info: cannot write the report: No space left on device\n");
}
#endif

}  // namespace
