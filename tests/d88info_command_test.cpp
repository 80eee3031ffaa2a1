// d88info run as a process on images built from bytes: the exact bytes of its report, its
// messages and exit status, and that it leaves the working directory as it found it. Its
// verdict on each cut entry is checked against what tasvek really writes.
#include "info/d88info_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/pipe_file.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace {

namespace fs = std::filesystem;

// The tests write their image under this name into a temporary directory and run the programs
// there, so the report shows this relative name. The expected texts spell it out as "image:
// image.d88", and a change here must be made in them too.
const char kImageName[] = "image.d88";

// Accepts the newline and the bytes 0x20 to 0x7E. A tab, a carriage return, DEL (0x7F) and bytes
// from 0x80 up all fail, so the caller first has to bring the line ends to a plain "\n".
bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    // Plain char may be signed, and a byte such as 0x80 would then be negative; the conversion
    // makes the range test work on 0 to 255.
    const unsigned char byte = static_cast<unsigned char>(ch);
    return byte == '\n' || (byte >= 0x20 && byte <= 0x7E);
  });
}

#if !defined(_WIN32)
// Parses every line of the file argv[1] as one JSON document with Python's own parser, and
// prints for each further argument the value that this expression over `docs` gives, as
// JSON, one a line. Fails unless the file is ASCII and every line a document.
const char kJsonQueryScript[] = R"(import json, sys
text = open(sys.argv[1], encoding="ascii").read()
lines = text.split("\n")
assert lines[-1] == "", "the last document ends its line"
docs = [json.loads(line) for line in lines[:-1]]
for query in sys.argv[2:]:
    print(json.dumps(eval(query, {"docs": docs}), sort_keys=True))
)";

// Tells whether a python3 can be started. The answer is found once and kept in a local static, so
// the shell runs a single time per test process, however many reports are checked.
bool HavePython() {
  // The shell finds python3 on PATH; the test launcher is for the project's own programs.
  static const bool have =
      std::system("python3 -c pass >/dev/null 2>&1") == 0;  // NOLINT(cert-env33-c)
  return have;
}

// The values of `queries` over the JSON Lines `json`, each as JSON text, after Python has
// parsed every document; a failed parse fails the test. Empty without python3.
std::vector<std::string> QueryJson(const std::string& json,
                                   const std::vector<std::string>& queries) {
  std::vector<std::string> values;
  // Without python3 the caller gets an empty list and no failure. Callers that compare values must
  // therefore ask HavePython first, or expect an empty list in that case.
  if (!HavePython()) {
    return values;
  }
  TempDir dir;
  // The script is a char array with a terminating NUL; the -1 keeps that byte out of the file,
  // where it would not be Python source.
  WriteFile(dir.Path() / "query.py",
            Bytes(std::begin(kJsonQueryScript), std::end(kJsonQueryScript) - 1));
  WriteFile(dir.Path() / "report.json", Bytes(json.begin(), json.end()));
  // Every argument stands in single quotes for the shell. A query may thus hold double quotes,
  // brackets and line breaks, but a single quote in it would end the argument early.
  std::string command = "python3 '" + dir.File("query.py") + "' '" + dir.File("report.json") + "'";
  for (const std::string& query : queries) {
    command += " '" + query + "'";
  }
  // The pipe carries the script's standard output, one JSON text a line and in the order of the
  // queries. Python's error messages go to the test's own standard error.
  std::FILE* pipe = popen(command.c_str(), "r");  // NOLINT(cert-env33-c): as in HavePython
  if (pipe == nullptr) {
    ADD_FAILURE() << "python3 cannot be started";
    return values;
  }
  // One call of fgets takes at most 4095 characters, so a longer value would arrive as two entries
  // of the result. Queries have to pick out parts of a report small enough for this.
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string value = line;
    if (!value.empty() && value.back() == '\n') {
      value.pop_back();
    }
    values.push_back(value);
  }
  // A failed assert, a parse error or a bad query ends Python with a nonzero status, which pclose
  // hands back. The values read up to then are still returned, and the message shows the first
  // 2000 characters of the JSON.
  EXPECT_EQ(pclose(pipe), 0) << "the JSON does not parse:\n" << json.substr(0, 2000);
  return values;
}

// d88info --json on `image`: its status and output (with "\n" line ends).
ProcessResult RunInfoJson(const Bytes& image) {
  // The run gets a directory of its own, so that a caller which checks the files of another run's
  // directory is not disturbed by this one.
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  ProcessResult result = RunProcess(D88INFO_PATH, {"--json", kImageName}, dir.Path());
  result.out = PlainText(result.out);
  return result;
}
#endif

// The text report less the digests of the image and of the cut files, which the tests of the
// digests check; the other tests check everything else.
std::string WithoutDigests(const std::string& text) {
  // Works through the text one line at a time, `at` being the start of the next line. Lines that
  // hold nothing but a digest are dropped whole; a cut line loses its tail from "; crc32 " on.
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // `end` lies just past the newline, so a line keeps its own line end. A last line without one
    // runs to the end of the text, and the loop still comes to a stop.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    // rfind with position 0 looks at the start of the line alone, so this is a prefix test. An
    // indented line, or one with "sha1: " further in, is not dropped by it.
    if (line.rfind("crc32: ", 0) == 0 || line.rfind("sha1: ", 0) == 0 ||
        line.rfind("data sha1: ", 0) == 0) {
      continue;
    }
    // The digests close a cut line, after the verdict and its flagged sectors. Erasing to the end
    // takes the newline along, so it is put back: "...: whole run present; crc32 ..." becomes
    // "...: whole run present" and a newline.
    const std::size_t digests = line.find("; crc32 ");
    if (digests != std::string::npos) {
      line.erase(digests);
      line += '\n';
    }
    kept += line;
  }
  return kept;
}

// Runs d88info on `image` in a directory of its own and checks that it wrote no file there
// and nothing on standard error, and that its JSON report parses. The result's `out` holds
// the text report with "\n" line ends, without its digests.
ProcessResult RunInfo(const Bytes& image) {
  // Two runs look at the same image: on systems other than Windows the JSON report goes through
  // Python first, then the text report is run here and handed back. The exit status is left for
  // the caller to check, while the stream and file checks are made for every image.
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
#if !defined(_WIN32)
  // Under a launcher each run is slow, and the JSON tests below check the JSON anyway.
  if (std::getenv("TASVEK_TEST_LAUNCHER") == nullptr) {
    const ProcessResult json = RunInfoJson(image);
    EXPECT_EQ(json.exitStatus, 0);
    // One image must give exactly one document, so the query yields the single text "1". QueryJson
    // gives an empty list where python3 is missing, and the expected value follows it there.
    EXPECT_EQ(QueryJson(json.out, {"len(docs)"}),
              HavePython() ? std::vector<std::string>{"1"} : std::vector<std::string>{});
  }
#endif
  ProcessResult result = RunProcess(D88INFO_PATH, {kImageName}, dir.Path());
  // The map holds names and contents: a stray output file, a missing image and a changed byte in
  // the image all fail here.
  EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  // Every line ends as the platform's text streams end it; the callers then check the text.
  const std::string text = PlainText(result.out);
  // Turning the plain text back into the platform's form must give the very bytes of the output. A
  // line that ended differently from the others would be lost in PlainText and shows up in this
  // comparison.
  EXPECT_EQ(StreamText(text), result.out);
  EXPECT_TRUE(IsPlainAscii(text));
  EXPECT_EQ(result.err, "");
  // The digests go last, after the checks on the complete output, so that the line end and ASCII
  // checks cover the digest lines as well.
  result.out = WithoutDigests(text);
  return result;
}

// The report from its cut section on.
std::string CutSection(const std::string& out) {
  // The search includes the newline before the heading, so the words are found at a line start
  // alone, and at + 1 steps over it. The result runs to the end of the report: a problems section
  // after the cut section is part of it. Without the heading the result is empty.
  const std::size_t at = out.find("\ncut by tasvek from disk 0\n");
  return at == std::string::npos ? "" : out.substr(at + 1);
}

// A size or offset as the report shows it: decimal, then hex.
std::string SizeText(std::size_t size) {
  // A 64-bit size needs at most 16 hex digits and the NUL, so 24 bytes are enough. The digits are
  // upper case without padding: 928 gives "928 (0x3A0)".
  char hex[24];
  static_cast<void>(std::snprintf(hex, sizeof hex, "%zX", size));
  return std::to_string(size) + " (0x" + hex + ")";
}

// The line for a track of 16 sectors of 256 bytes in rising order. A track number is twice the
// cylinder plus the head, so track 35 is shown as C 17 H 1.
std::string StandardTrackLine(int track) {
  return "  track " + std::to_string(track) + " (C " + std::to_string(track >> 1) + " H " +
         std::to_string(track & 1) + "): 16 records, N 1, R 1-16\n";
}

// The report's lines for the tracks of CutTracksOnly.
std::string CutTrackLines() {
  std::string lines;
  // These are the tracks that the three entries touch. PROG is 47104 / 256 = 184 sectors from
  // track 2 on, which fills tracks 2 to 12 and ends with sector 8 of track 13. CAST takes sectors
  // 8 to 13 of track 34. OP takes sectors 15 and 16 of track 35 and 1 to 3 of track 36.
  for (const int t : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 34, 35, 36}) {
    lines += StandardTrackLine(t);
  }
  return lines;
}

// Pins the whole text report of a sound image of one disk, from the first line to the last.
// Because the text is compared complete, an extra line anywhere, such as a problems section, fails
// the test.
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

// Four disks in one file check how starts add up and how tracks, media types and IDs are worded.
// The first disk has no track that tasvek needs, while the third holds them all, which shows that
// the cut is taken from disk 0 and does not move on to a later disk.
TEST(D88InfoCommandTest, ReportsSeveralDisksAndTheirTracks) {
  DiskData first;
  first.name = "FIRST";
  first.mediaType = 0x10;
  TrackData interleaved{1, {}};
  // The numbers jump by three until 9, 10 and 11 follow one another, so the report must give "1 4
  // 7 2 5 8 3 6 9-11": record order is kept and just the rising run at the end is folded into a
  // range.
  for (const int r : {1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11}) {
    SectorRecord record;
    record.c = 0;
    record.h = 1;
    record.r = r;
    record.sectorCount = 11;
    interleaved.records.push_back(record);
  }
  // Track 6 should carry C 3 H 0. The last of these IDs claims 255/1 and the N values differ, so
  // sector numbers alone would mislead and the report has to write out C/H/R/N for all three.
  TrackData odd{6, {}};
  for (const SectorRecord& id :
       {SectorRecord{3, 0, 1, 1, 3, -1, {}}, SectorRecord{3, 0, 2, 2, 3, -1, {}},
        SectorRecord{255, 1, 0, 0, 3, -1, {}}}) {
    odd.records.push_back(id);
  }
  // Track 163 is the last entry of the 164 in a D88 track table; 163 >> 1 and 163 & 1 give C 81 H
  // 1. Its single record also checks the singular "1 record" in the report.
  TrackData single{163, {SectorRecord{81, 1, 1, 3, 1, -1, {}}}};
  // The tracks are handed over as 6, 1, 163 and the report must still list them by track number,
  // as 1, 6, 163.
  first.tracks = {odd, interleaved, single};

  DiskData second;
  second.name = "SECOND";
  second.mediaType = 0x20;

  DiskData third = CutTracksOnly('C');
  third.name = "THIRD";
  third.mediaType = 0x30;

  // Values without a name are shown in hex alone.
  DiskData fourth;
  fourth.name = "FOURTH";
  fourth.mediaType = 0x41;
  fourth.writeProtect = 0x5A;

  const Bytes firstBytes = BuildDisk(first);
  const Bytes secondBytes = BuildDisk(second);
  const Bytes thirdBytes = BuildDisk(third);
  // A header of 688 bytes and 15 records of 16 bytes without data make 928. The expected text has
  // the starts 928 and 928 + 688 = 1616 as plain literals, so the test stops here if the first
  // disk has another size.
  ASSERT_EQ(firstBytes.size(), 688u + 11 * 16 + 3 * 16 + 16);
  const ProcessResult result =
      RunInfo(Concat({firstBytes, secondBytes, thirdBytes, BuildDisk(fourth)}));
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected =
      "image: image.d88\n"
      "disks: 4\n"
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
  // The fourth disk follows the third, whose size depends on the standard tracks, so its start is
  // computed from 1616. The media type 0x41 and the write protect byte 0x5A are expected without
  // words in brackets.
  expected += "\ndisk 3\n  start: " + SizeText(1616 + thirdBytes.size()) +
              "\n  size: 688 (0x2B0)\n  name: \"FOURTH\"\n  media type: 0x41\n"
              "  write protect: 0x5A\n  tracks: none\n";
  // Disk 0 has neither track 2, 34 nor 35, so each run fails at its first sector and no file comes
  // of it.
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

// One kind of damage with the verdicts that d88info must print. The verdict texts serve twice:
// they are compared with the report, and the byte counts in them are then used to predict the
// files of tasvek.
struct CutCase {
  const char* what;
  std::function<void(DiskData&)> damage;  // applied to a standard disk of 80 tracks
  const char* prog;                       // the verdict on each entry
  const char* op;
  const char* cast;
  // When given: name, result, bytes read and the flagged sectors' fields of each entry in the
  // JSON report.
  const char* cutJson = nullptr;
};

// BytesReadByVerdict compares with this text for equality after cutting at "; ", so a change of
// the wording in the report must be made here, and the text must not come to hold a semicolon and
// a space.
const char kWhole[] = "whole run present";

// For each entry, the number of bytes of the file that tasvek reads from the image, or -1
// when it writes no file, as the verdict states it.
int BytesReadByVerdict(const std::string& verdictAndFlags, int length) {
  // Drops a list of flagged sectors that may follow the verdict. Without a "; " find gives npos
  // and substr keeps the whole string.
  const std::string verdict = verdictAndFlags.substr(0, verdictAndFlags.find("; "));
  if (verdict == kWhole) {
    return length;
  }
  // The number stands between the comma and the next " of ". In "breaks off at sector C 2 H 1 R 1
  // N 1 of track 5, 12288 of 47104 bytes read" an earlier " of " belongs to the track, so the
  // second search starts at the comma and the result is 12288.
  const std::size_t comma = verdict.find(", ");
  const std::size_t of = verdict.find(" of ", comma);
  if (verdict.rfind("breaks off at ", 0) == 0 && comma != std::string::npos &&
      of != std::string::npos) {
    return static_cast<int>(
        std::strtol(verdict.substr(comma + 2, of - comma - 2).c_str(), nullptr, 10));
  }
  // A run that is passed over comes out here, as does a wording that is not recognised; the caller
  // then expects that no file exists. That differs from 0, which would mean a file of nothing but
  // zeros.
  return -1;
}

// Each case damages a sound disk, compares the cut section with the expected verdicts and then
// lets tasvek cut the same image. A wrong forecast in d88info thus fails even if the expected text
// repeats the mistake, because the written files decide.
TEST(D88InfoCommandTest, TellsWhatTasvekCutsFromADamagedImage) {
  // In a standard disk tracks[t] is track t and records[i] has R i + 1. The byte counts are
  // sectors read before the break times 256: with track 5 gone, PROG has tracks 2 to 4, 3 * 16 *
  // 256 = 12288; with sector 8 of track 13 gone, 183 * 256 = 46848; OP with one sector left on
  // track 36 has 3 * 256 = 768.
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
      {"flagged sectors of a whole run",
       [](DiskData& d) {
         // Records 4 and 5 are R 5 and R 6 of track 3, in the middle of PROG. The flags do not end
         // the run: all 47104 bytes still count as read. The JSON gives the bytes in decimal, 0xB0
         // as 176 and 0x10 as 16.
         d.tracks[3].records[4].status = 0xB0;
         d.tracks[3].records[5].deleted = 0x10;
       },
       "whole run present; 2 sectors flagged: track 3 R 5 data CRC error, track 3 R 6 deleted "
       "data",
       kWhole, kWhole,
       R"([["PROG", "whole", 47104, [[3, 1, 1, 5, 1, 176, 0, 0, 256], )"
       R"([3, 1, 1, 6, 1, 0, 16, 0, 256]]], ["OP", "whole", 1280, []], )"
       R"(["CAST", "whole", 1536, []]])"},
      {"flagged sectors of a broken run, and none past the break",
       [](DiskData& d) {
         // R 16 of track 35 carries both a status and a deleted mark, so the report must join two
         // remarks for one sector, "no data mark and deleted data".
         d.tracks[35].records[15].status = 0xF0;
         d.tracks[35].records[15].deleted = 0x10;
         // Leaves R 1 as the one sector of track 36. OP reads R 15, R 16 and this one, then breaks
         // off at R 2; the status set on R 1 must still be listed, since the sector was read
         // before the break.
         d.tracks[36].records.resize(1);
         d.tracks[36].records[0].status = 0x12;
         // More data than the nominal 256 bytes does not break the run, unlike the 255 bytes of an
         // earlier case. The sector is flagged with its size of 300 and the entry stays whole.
         d.tracks[34].records[8].data.resize(300);
         d.tracks[34].records[9].deleted = 0x01;
         // Record 13 is R 14, one past the last sector of CAST (R 8 to 13). Its status must not
         // appear among the flagged sectors.
         d.tracks[34].records[13].status = 0xA0;
       },
       kWhole,
       "breaks off at sector C 18 H 0 R 2 N 1 of track 36, 768 of 1280 bytes read, zeros after; "
       "2 sectors flagged: track 35 R 16 no data mark and deleted data, track 36 R 1 status 0x12",
       "whole run present; 2 sectors flagged: track 34 R 9 data size 300, track 34 R 10 mark "
       "0x01",
       R"([["PROG", "whole", 47104, []], ["OP", "broken", 768, )"
       R"([[35, 17, 1, 16, 1, 240, 16, 0, 256], [36, 18, 0, 1, 1, 18, 0, 0, 256]]], )"
       R"(["CAST", "whole", 1536, [[34, 17, 0, 9, 1, 0, 0, 0, 300], )"
       R"([34, 17, 0, 10, 1, 0, 1, 0, 256]]]])"},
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
    // The comparison covers everything from the cut heading to the end of the report, so a section
    // printed after the three entries would fail it too.
    EXPECT_EQ(CutSection(info.out), std::string("cut by tasvek from disk 0\n") +
                                        "  PROG: track 2 sector 1, 47104 bytes: " + c.prog +
                                        "\n  OP: track 35 sector 15, 1280 bytes: " + c.op +
                                        "\n  CAST: track 34 sector 8, 1536 bytes: " + c.cast +
                                        "\n");
#if !defined(_WIN32)
    // The JSON carries each verdict in the text report's words, without the flagged sectors.
    const auto verdictOnly = [](const std::string& verdictAndFlags) {
      // Builds the verdict as a JSON string by putting quotes around it. That works because the
      // verdicts hold no character that JSON has to escape.
      return '"' + verdictAndFlags.substr(0, verdictAndFlags.find("; ")) + '"';
    };
    const std::vector<std::string> verdicts =
        QueryJson(RunInfoJson(image).out, {R"([c["verdict"] for c in docs[0]["cut"]])"});
    if (HavePython()) {
      // json.dumps writes a list with a comma and a space between items, and the expected text is
      // put together the same way.
      EXPECT_EQ(verdicts,
                std::vector<std::string>{"[" + verdictOnly(c.prog) + ", " + verdictOnly(c.op) +
                                         ", " + verdictOnly(c.cast) + "]"});
    }
    if (c.cutJson != nullptr) {
      // Each entry becomes name, result, bytes read and a list of flagged sectors, whose nine
      // numbers stand in the order of the keys in the query. The line breaks inside the query do
      // no harm, as Python ignores them within brackets.
      const std::vector<std::string> values = QueryJson(
          RunInfoJson(image).out,
          {R"([[c["name"], c["result"], c["bytes_read"], [[f[k] for k in ("track", "c", "h", "r",
              "n", "status", "deleted", "density", "data_size")] for f in c["flagged"]]]
              for c in docs[0]["cut"]])"});
      if (HavePython()) {
        EXPECT_EQ(values, std::vector<std::string>{c.cutJson});
      }
    }
#endif

    // tasvek itself on the same image: a file exactly where the verdict says, and its bytes
    // read from the image up to where the verdict says the run broke off, zeros after.
    TempDir dir;
    WriteFile(dir.Path() / kImageName, image);
    // tasvek must end with status 0 on every damaged image, even where it writes none of the three
    // files. The assert ends the test otherwise, as the files could not be judged.
    ASSERT_EQ(RunProcess(TASVEK_PATH, {kImageName}, dir.Path()).exitStatus, 0);
    const struct {
      const char* name;
      const char* verdict;
      // The content the entry has on an undamaged disk: 184, 5 and 6 sectors from the given track
      // and sector. Its size is also the length that BytesReadByVerdict returns for a whole run.
      Bytes whole;
    } entries[] = {{"PROG", c.prog, RunText('A', 2, 1, 184)},
                   {"OP", c.op, RunText('A', 35, 15, 5)},
                   {"CAST", c.cast, RunText('A', 34, 8, 6)}};
    for (const auto& entry : entries) {
      SCOPED_TRACE(entry.name);
      const int length = static_cast<int>(entry.whole.size());
      const int read = BytesReadByVerdict(entry.verdict, length);
      const fs::path file = dir.Path() / entry.name;
      // A count of 0 or more means a file must exist, -1 that there must be none. It is an assert
      // because the file is read next.
      ASSERT_EQ(fs::exists(file), read >= 0);
      if (read >= 0) {
        // The file always has its full length: the first `read` bytes come from the image, the
        // rest are zeros. For OP with 768 bytes read, 1280 - 768 = 512 zeros follow.
        Bytes expected(entry.whole.begin(), entry.whole.begin() + read);
        expected.resize(entry.whole.size(), 0);
        EXPECT_EQ(ReadFile(file), expected);
      }
    }
  }
}

// A disk name is free bytes from the image and ends up on a terminal. Bytes outside printable
// ASCII must come out as \xNN, and so must the quote and the backslash, since otherwise a name
// that contains the four characters \x07 would look the same as one with that byte.
TEST(D88InfoCommandTest, EscapesEveryByteOfANameThatATerminalCouldTakeAsControl) {
  struct NameCase {
    std::string field;
    std::string shown;
  };
  const NameCase cases[] = {
      {"\x1B]0;owned\x07\x1B[2J", R"(\x1B]0;owned\x07\x1B[2J)"},
      {"a\"b\\c\x7F\x80\xFF\x01 ~", R"(a\x22b\x5Cc\x7F\x80\xFF\x01 ~)"},
      {"0123456789ABCDEF", "0123456789ABCDEF"},
      {"a\x1F"
       " b",
       R"(a\x1F b)"},
      {"", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.shown);
    DiskData disk;
    disk.name = c.field;
    const ProcessResult result = RunInfo(BuildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    // The text searched for includes both quotes and the line ends around the entry, so bytes left
    // over before or after the name would be noticed. The 16 character name checks that a full
    // name is not cut, the empty one that it is shown as "".
    EXPECT_NE(result.out.find("\n  name: \"" + c.shown + "\"\n"), std::string::npos) << result.out;
  }
}

TEST(D88InfoCommandTest, ListsATrackUpToItsLimitAndSaysWhereTheListingStopped) {
  // Track 0: 300 records whose sector count of 0 never ends a listing. Track 1: 256 records
  // that claim 256, the most a listing shows. Track 2: 257 that claim 257.
  DiskData disk;
  // The offsets in the expected text follow from 16 bytes a record. Track 0 starts at 688 and
  // stops at 688 + 256 * 16 = 4784; its 300 records end at 5488, track 1 ends at 9584, and track 2
  // stops at 9584 + 4096 = 13680.
  for (const int count : {0, 256, 257}) {
    // The track number is the count of tracks added so far, so the three counts land on tracks 0,
    // 1 and 2.
    TrackData track{static_cast<int>(disk.tracks.size()), {}};
    for (int i = 0; i < (count == 0 ? 300 : count); ++i) {
      // R is one byte, so from record 256 on the numbers start again at 0. Those records lie
      // beyond the limit and are not shown, which keeps the range at 0-255. The claimed count is
      // the one of the table, 0 for track 0.
      track.records.push_back(
          SectorRecord{track.track >> 1, track.track & 1, i & 0xFF, 1, count, -1, {}});
    }
    disk.tracks.push_back(track);
  }
  const ProcessResult result = RunInfo(BuildDisk(disk));
  EXPECT_EQ(result.exitStatus, 0);
  // Track 1 reaches the limit and its own count at the same record, so it is complete and gets no
  // "or more". The two other tracks also show their sector count, as it differs from the number
  // listed.
  EXPECT_NE(result.out.find(
                "\n  track 0 (C 0 H 0): 256 records or more, the listing stops there (next record "
                "at offset 4784 (0x12B0)), N 1, R 0-255, data size 0, sector count 0\n"
                "  track 1 (C 0 H 1): 256 records, N 1, R 0-255, data size 0\n"
                "  track 2 (C 1 H 0): 256 records or more, the listing stops there (next record "
                "at offset 13680 (0x3570)), N 1, R 0-255, data size 0, sector count 257\n"),
            std::string::npos)
      << result.out;
  // One line for each listing that stopped at the limit, with the same offset as in the track
  // line. Track 1 has none.
  EXPECT_NE(result.out.find("\nproblems\n"
                            "  disk 0 track 0: listing_limit, the listing stops after 256 records, "
                            "at offset 4784 (0x12B0); the records go on\n"
                            "  disk 0 track 2: listing_limit, the listing stops after 256 records, "
                            "at offset 13680 (0x3570); the records go on\n"),
            std::string::npos)
      << result.out;
}

TEST(D88InfoCommandTest, StopsListingOnceTheImagesRecordBudgetIsSpent) {
  // Tracks 0 to 65 of 16-byte records, about 270 KB: the budget is 16384 records. With 256
  // records in track 0, tracks 0 to 63 spend it exactly; with 100, it runs out in track 64.
  struct BudgetCase {
    int firstTrackRecords;
    std::string track64;
    const char* json;
  };
  // With 256 records in track 0, 64 * 256 = 16384 are used up by track 63 and nothing is left for
  // track 64. With 100, the first 64 tracks use 100 + 63 * 256 = 16228, which leaves 16384 - 16228
  // = 156 records for track 64.
  const BudgetCase cases[] = {
      {256, "not listed, the report's record budget is spent",
       R"([[63, true, null, 256], [64, false, "budget", 0], [65, false, "budget", 0]])"},
      {100,
       "156 records or more, the listing stops there (the report's record budget is spent), "
       "N 1, R 0-155, data size 0, sector count 256",
       R"([[63, true, null, 256], [64, false, "budget", 156], [65, false, "budget", 0]])"},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.firstTrackRecords);
    DiskData disk;
    for (int t = 0; t < 66; ++t) {
      // Track 0 takes the count of the case, track 65 a single record, and the tracks between them
      // 256 each. The one record of track 65 is enough to show that a later track is refused
      // however small it is.
      const int count = t == 0 ? c.firstTrackRecords : t == 65 ? 1 : 256;
      TrackData track{t, {}};
      for (int i = 0; i < count; ++i) {
        track.records.push_back(SectorRecord{t >> 1, t & 1, i, 1, count, -1, {}});
      }
      disk.tracks.push_back(track);
    }
    const Bytes image = BuildDisk(disk);
    const ProcessResult result = RunInfo(image);
    EXPECT_EQ(result.exitStatus, 0);
    // The heading of the cut section is part of the text, so track 65 must be the last line of the
    // disk.
    EXPECT_NE(result.out.find("\n  track 63 (C 31 H 1): 256 records, N 1, R 0-255, data size 0\n"
                              "  track 64 (C 32 H 0): " +
                              c.track64 +
                              "\n  track 65 (C 32 H 1): not listed, the report's record budget "
                              "is spent\n\ncut by"),
              std::string::npos)
        << result.out.substr(result.out.find("  track 63"));
    // The problem is told once, for track 64 where the listings stop, though track 65 is not
    // listed either. The substring runs to the end of the report, so a second line would fail.
    const std::size_t at = result.out.find("\nproblems\n");
    EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at),
              "\nproblems\n  disk 0 track 64: report_budget_spent, the report lists at most 16384 "
              "records of an image; the listings stop here\n");
#if !defined(_WIN32)
    // In the JSON a complete listing has null as its stop, a stopped one "budget". The last number
    // is the count of records present, so a track cut short keeps the 156 it had and an unlisted
    // one has 0.
    const std::vector<std::string> values =
        QueryJson(RunInfoJson(image).out,
                  {R"([[t["track"], t["listing_complete"], t["listing_stop"], len(t["records"])]
                       for t in docs[0]["disks"][0]["tracks"] if t["track"] >= 63])"});
    if (HavePython()) {
      EXPECT_EQ(values, std::vector<std::string>{c.json});
    }
#endif
  }
}

// Compared byte for byte with the output of --help, and with standard error where the command line
// is wrong, so a new option has to be added here as well.
const char kUsage[] =
    "Usage: d88info [--json] [--softlist FILE]... [--dat FILE]... [--summary] IMAGE...\n"
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "An archive (ZIP, gzip ...) is reported member by member.\n"
    "\n"
    "  --json           one JSON document for each image, one a line\n"
    "  --softlist FILE  name the images that this software list holds as known dumps\n"
    "  --dat FILE       name the images that this DAT file holds as known dumps\n"
    "  --summary        end with the totals: images, known, unknown, not D88, damaged\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options: every later argument is an image\n";

// Runs a table of command lines and compares status and both streams exactly. A wrong command line
// gives status 1 with the usage on standard error, after a message if there is something to name;
// --help prints the same text on standard output with status 0.
TEST(D88InfoCommandTest, ReadsItsOptionsAndRefusesAWrongCommandLine) {
  struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string usage = kUsage;
#if defined(_WIN32)
  // Windows refuses control characters in a file name before it looks for the file.
  const std::string badNameReason = "Invalid argument";
#else
  const std::string badNameReason = "No such file or directory";
#endif
  // After "--" the argument --json is a file name, and a lone "-" is one too rather than standard
  // input. Control bytes from the command line are escaped in the messages, so the byte 0x1B must
  // appear as the four characters \x1B.
  const CommandCase cases[] = {
      {{}, 1, "", usage},
      {{"--json"}, 1, "", usage},
      {{kImageName, "--softlist"}, 1, "", "d88info: --softlist needs a FILE\n" + usage},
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
       "d88info: cannot open \\x1B]0;x\\x07.d88: " + badNameReason + "\n"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    // A sound image lies in the directory, and some of the wrong command lines name it. The empty
    // standard output expected for them shows that nothing is reported before the whole command
    // line has been accepted.
    const Bytes image = BuildDisk(StandardDisk('A', 80));
    WriteFile(dir.Path() / kImageName, image);
    const ProcessResult result = RunProcess(D88INFO_PATH, c.args, dir.Path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  }
}

// Covers paths that exist and can be opened but give no image: a directory, whose reads fail, and
// a pipe, which cannot be positioned. Both must end in a message and status 1 with no part of a
// report on standard output.
TEST(D88InfoCommandTest, AFileThatOpensButCannotBeReadIsNoImage) {
  TempDir dir;
  fs::create_directory(dir.Path() / "folder.d88");
#if defined(_WIN32)
  // Windows refuses to open a directory as a file in the first place.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder.d88", "d88info: cannot open folder.d88: Permission denied\n"}};
#else
  // The bytes in the pipe are a valid empty disk, so the refusal has to come from the pipe itself
  // and not from its content.
  const PipeFile pipe(BuildDisk(DiskData{}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder.d88", "d88info: cannot open folder.d88: Is a directory\n"},
      {pipe.Path(), "d88info: cannot open " + pipe.Path() + ": Illegal seek\n"}};
#endif
  for (const auto& [path, err] : cases) {
    SCOPED_TRACE(path);
    const ProcessResult result = RunProcess(D88INFO_PATH, {path}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, StreamText(err));
    // The directory appears in the listing as an entry with no bytes; nothing else may have been
    // created beside it.
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{"folder.d88", {}}}));
  }
}

TEST(D88InfoCommandTest, AnEmptyImageHasNoDisks) {
  const ProcessResult result = RunInfo({});
  EXPECT_EQ(result.exitStatus, 0);
  // The first 27 characters are the two lines and the blank line after them: 17 + 9 + 1. The rest
  // of the report is left to the test of the incomplete header.
  EXPECT_EQ(result.out.substr(0, 27), "image: image.d88\ndisks: 0\n\n");
}

TEST(D88InfoCommandTest, AnImageWithoutACompleteDiskHeaderHasNoDisks) {
  // A disk header has 688 bytes, so 687 is the longest file that cannot hold one. The cut section
  // is still printed, with every entry passed over, and the status stays 0: the file could be
  // read, it just holds no disk.
  const ProcessResult result = RunInfo(Bytes(687, 0));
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
// /dev/full is the Linux device that takes no data: each write to it fails with ENOSPC. The
// program must notice this and end with status 1 instead of losing the report without a word.
TEST(D88InfoCommandTest, AReportThatCannotBeWrittenIsAFailure) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the shell that redirects the output cannot run under the launcher";
  }
  TempDir dir;
  WriteFile(dir.Path() / kImageName, BuildDisk(StandardDisk('A', 80)));
  // The shell is there for the redirection. The program and image names go in as $0 and $1, so
  // they need no quoting in the script, and exec replaces the shell, so that the status seen is
  // the one of d88info.
  const ProcessResult result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", D88INFO_PATH, kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "d88info: cannot write the report: No space left on device\n");
}
#endif

}  // namespace

namespace {

// A record of track 1 (C 0 H 1) of 256 bytes, sector count 8, with the bytes 6..8 given.
SectorRecord MarkedRecord(int r, unsigned char density, unsigned char mark, unsigned char status) {
  // The initialiser goes by position: C, H, R, N, sector count, -1, the data, then density, mark
  // and status. The last three are of the same type, so an exchange of two would compile and
  // change what is tested.
  return SectorRecord{0, 1, r, 1, 8, -1, Bytes(256, 0xE5), density, mark, status};
}

// One disk with every field d88info shows: write protected, media type 1DD, a track of single
// density, and a track whose records carry each status, mark, density and size.
Bytes FieldsImage() {
  // The size of 3228 in the expected report adds up as 688 for the header, 4 * (16 + 128) = 576
  // for track 0 and 8 * 16 + 6 * 256 + 0 + 300 = 1964 for track 1.
  DiskData disk;
  disk.name = "FIELDS";
  disk.mediaType = 0x40;
  disk.writeProtect = 0x10;
  TrackData fm{0, {}};
  for (int r = 1; r <= 4; ++r) {
    fm.records.push_back(SectorRecord{0, 0, r, 0, 4, -1, Bytes(128, 0xE5), 0x40});
  }
  TrackData marked{
      1,
      {MarkedRecord(1, 0, 0, 0), MarkedRecord(2, 0, 0, 0xA0), MarkedRecord(3, 0, 0x10, 0xB0),
       MarkedRecord(4, 0, 0, 0xE0), MarkedRecord(5, 0, 0, 0xF0), MarkedRecord(6, 0x12, 0x01, 0x12),
       MarkedRecord(7, 0x40, 0, 0), MarkedRecord(8, 0, 0, 0)}};
  // Index 4 is R 5, the record with status 0xF0; it keeps N 1 but has no data, so the report must
  // show data size 0 beside the nominal 256.
  marked.records[4].data.clear();
  // R 8 gets more data than its N says, and the next statement lets it claim 9 sectors where the
  // others claim 8. The report must show both on the record's line and list the disagreement as
  // count_mismatch.
  marked.records[7].data.resize(300, 0xE5);
  marked.records[7].sectorCount = 9;
  disk.tracks = {fm, marked};
  return BuildDisk(disk);
}

}  // namespace

// The verdicts for a disk that lacks tracks 2, 34 and 35, as the one of FieldsImage does, which
// has just tracks 0 and 1.
const char kPassedOverLines[] =
    "  PROG: track 2 sector 1, 47104 bytes: passed over, sector C 1 H 0 R 1 N 1 of track 2 "
    "cannot be read, no file\n"
    "  OP: track 35 sector 15, 1280 bytes: passed over, sector C 17 H 1 R 15 N 1 of track 35 "
    "cannot be read, no file\n"
    "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track 34 "
    "cannot be read, no file\n";

// Compares the full text report and then the JSON for the same image, so that both forms are held
// to the same field values.
TEST(D88InfoCommandTest, ShowsEveryFieldOfTheHeadersInTextAndJson) {
  const Bytes image = FieldsImage();
  const ProcessResult result = RunInfo(image);
  EXPECT_EQ(result.exitStatus, 0);
  // Track 0 has one density throughout, which is told once on the track line. In track 1 the
  // records differ, so each with something to tell gets its own line. Records count from 0 there:
  // record 4 is R 5. Record 0 is unremarkable and has no line.
  EXPECT_EQ(result.out,
            std::string("image: image.d88\n"
                        "disks: 1\n"
                        "\n"
                        "disk 0\n"
                        "  start: 0 (0x0)\n"
                        "  size: 3228 (0xC9C)\n"
                        "  name: \"FIELDS\"\n"
                        "  media type: 0x40 (1DD)\n"
                        "  write protect: 0x10 (protected)\n"
                        "  track 0 (C 0 H 0): 4 records, N 0, R 1-4, single density (FM)\n"
                        "  track 1 (C 0 H 1): 8 records, N 1, R 1-8\n"
                        "    record 1 (0/1/2/1): status 0xA0 (ID CRC error)\n"
                        "    record 2 (0/1/3/1): status 0xB0 (data CRC error), deleted data\n"
                        "    record 3 (0/1/4/1): status 0xE0 (no address mark)\n"
                        "    record 4 (0/1/5/1): status 0xF0 (no data mark), data size 0, "
                        "nominal 256\n"
                        "    record 5 (0/1/6/1): status 0x12, mark 0x01, density 0x12\n"
                        "    record 6 (0/1/7/1): single density (FM)\n"
                        "    record 7 (0/1/8/1): data size 300, nominal 256, sector count 9\n"
                        "\n"
                        "cut by tasvek from disk 0\n") +
                kPassedOverLines +
                "\n"
                "problems\n"
                "  disk 0 track 1: count_mismatch, the records claim sector counts 8, 9; the "
                "listing found 8 records\n");

#if !defined(_WIN32)
  const ProcessResult json = RunInfoJson(image);
  EXPECT_EQ(json.exitStatus, 0);
  // The first six queries give the sorted key names of each kind of object, so a field that is
  // added, dropped or renamed fails here. The others read the values; the results must stay in the
  // order of the expected list below.
  const std::vector<std::string> values = QueryJson(
      json.out,
      {R"(sorted(docs[0]))", R"(sorted(docs[0]["disks"][0]))",
       R"(sorted(docs[0]["disks"][0]["tracks"][0]))",
       R"(sorted(docs[0]["disks"][0]["tracks"][0]["records"][0]))", R"(sorted(docs[0]["cut"][0]))",
       R"(sorted(docs[0]["problems"][0]))", R"([docs[0]["disk_count"], docs[0]["image"]])",
       R"([docs[0]["disks"][0][k] for k in ("index", "start", "size", "name", "name_hex",
          "media_type", "media", "write_protect", "write_protected")])",
       R"([[t["track"], t["c"], t["h"], t["listing_complete"], len(t["records"])]
           for t in docs[0]["disks"][0]["tracks"]])",
       R"([[r[k] for k in ("c", "h", "r", "n", "sector_count", "density", "deleted", "status",
           "data_size")] for r in docs[0]["disks"][0]["tracks"][1]["records"]])",
       R"([[c["name"], c["result"], c["bytes_read"], c["flagged"]] for c in docs[0]["cut"]])",
       R"(docs[0]["problems"])"});
  if (HavePython()) {
    // Values longer than a line are split into adjacent literals.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    EXPECT_EQ(values,
              (std::vector<std::string>{
                  R"(["crc32", "cut", "cut_read", "data_sha1", "disk_count", "disks", "image", )"
                  R"("member", "problems", "sha1"])",
                  R"(["header_read", "index", "media", "media_type", "name", "name_hex", )"
                  R"("same_as_disk", "size", "start", "tracks", "write_protect", )"
                  R"("write_protected"])",
                  R"(["c", "end", "h", "listing_complete", "listing_stop", "offset", )"
                  R"("records", "same_as", "start", "track"])",
                  R"(["c", "data_size", "deleted", "density", "h", "n", "r", "sector_count", )"
                  R"("status"])",
                  R"(["bytes_read", "crc32", "flagged", "length", "name", "result", "sector", )"
                  R"("sha1", "stops_at", "track", "unchecked", "verdict"])",
                  R"(["detail", "disk", "kind", "track"])", R"([1, "image.d88"])",
                  R"([0, 0, 3228, "FIELDS", "4649454C4453", 64, "1DD", 16, true])",
                  R"([[0, 0, 0, true, 4], [1, 0, 1, true, 8]])",
                  R"([[0, 1, 1, 1, 8, 0, 0, 0, 256], [0, 1, 2, 1, 8, 0, 0, 160, 256], )"
                  R"([0, 1, 3, 1, 8, 0, 16, 176, 256], [0, 1, 4, 1, 8, 0, 0, 224, 256], )"
                  R"([0, 1, 5, 1, 8, 0, 0, 240, 0], [0, 1, 6, 1, 8, 18, 1, 18, 256], )"
                  R"([0, 1, 7, 1, 8, 64, 0, 0, 256], [0, 1, 8, 1, 9, 0, 0, 0, 300]])",
                  R"([["PROG", "passed_over", 0, []], ["OP", "passed_over", 0, []], )"
                  R"(["CAST", "passed_over", 0, []]])",
                  R"([{"detail": "the records claim sector counts 8, 9; the listing found 8 )"
                  R"(records", "disk": 0, "kind": "count_mismatch", "track": 1}])"}));
  }
#endif
}

namespace {

// Tracks 0 and 1 of four 128-byte sectors each (1840 bytes in all), sound.
DiskData SmallDisk() {
  // The header takes 688 bytes and each record 16 + 128 = 144, so track 0 starts at 688, track 1
  // at 688 + 576 = 1264, and the file ends at 1840. The offsets in the problem cases rest on these
  // numbers.
  DiskData disk;
  for (int t = 0; t < 2; ++t) {
    TrackData track{t, {}};
    for (int r = 1; r <= 4; ++r) {
      // Both tracks belong to cylinder 0, so the loop variable is the head as well as the track
      // number and every ID fits its track.
      track.records.push_back(SectorRecord{0, t, r, 0, 4, -1, Bytes(128, 0xE5)});
    }
    disk.tracks.push_back(track);
  }
  return disk;
}

// One finding as both reports give it. kind and detail are copied unchanged into the expected text
// line and into the expected JSON, so they must not hold a character that JSON escapes.
struct ExpectedProblem {
  int disk;
  int track;  // -1 for the whole disk
  const char* kind;
  const char* detail;
};

}  // namespace

// Each case changes SmallDisk in one way and gives the complete list of findings in their order.
// Sizes and offsets are altered in the finished bytes, because BuildDisk lays out the tracks;
// whatever concerns records is altered before it.
TEST(D88InfoCommandTest, ListsWhatIsWrongWithAnImage) {
  struct ProblemCase {
    const char* what;
    std::function<void(DiskData&)> damage;    // applied to SmallDisk
    std::function<void(Bytes&)> damageBytes;  // then to its bytes
    std::vector<ExpectedProblem> problems;
  };
  const auto none = [](Bytes&) {};
  const auto noChange = [](DiskData&) {};
  // In the bytes, 0x1C is the disk size and 0x20 + 4 * t the offset of track t. Offset 672 points
  // at the last 16 bytes of the header, all zeros: they read as a record with count 0 and no data,
  // then the listing runs on into track 0 at 688 and ends with the fourth record, as that one
  // claims 4.
  const ProblemCase cases[] = {
      {"a sound disk", noChange, none, {}},
      {"a disk size past the end of the file",
       noChange,
       [](Bytes& b) { PutLe32(b, 0x1C, 2840); },
       {{0, -1, "disk_size_past_end",
         "the disk size 2840 (0xB18) reaches past the end of the file at 1840 (0x730)"}}},
      {"a track offset inside the header: its records are what lies there",
       noChange,
       [](Bytes& b) { PutLe32(b, 0x20 + 4 * 2, 672); },
       {{0, 2, "track_offset_in_header",
         "the track offset 672 (0x2A0) lies inside the disk header"},
        {0, 2, "count_mismatch",
         "the records claim sector counts 0, 4; the listing found 4 records"}}},
      {"a track offset beyond the disk size",
       noChange,
       [](Bytes& b) { PutLe32(b, 0x20 + 4 * 7, 1841); },
       {{0, 7, "track_offset_past_disk",
         "the track offset 1841 (0x731) lies beyond the disk size 1840 (0x730); reads of this "
         "track fail"}}},
      {"the same ID twice, and three times",
       [](DiskData& d) {
         // Record 2 of track 1 now has the ID of record 0. In track 0, record 1 takes the R of
         // record 2 and a copy of it is appended as record 4, which gives "records 1 and 2 and 1
         // more".
         d.tracks[1].records[2].r = 1;
         d.tracks[0].records[1].r = 3;
         d.tracks[0].records.push_back(d.tracks[0].records[1]);
         // Track 0 now has five records, so all of them claim 5; otherwise a count_mismatch would
         // be reported next to the duplicate.
         for (SectorRecord& record : d.tracks[0].records) {
           record.sectorCount = 5;
         }
       },
       none,
       {{0, 0, "duplicate_id", "0/0/3/0 at records 1 and 2 and 1 more; reads take the first"},
        {0, 1, "duplicate_id", "0/1/1/0 at records 0 and 2; reads take the first"}}},
      {"records that disagree on their count",
       [](DiskData& d) { d.tracks[1].records[2].sectorCount = 3; },
       none,
       {{0, 1, "count_mismatch",
         "the records claim sector counts 3, 4; the listing found 3 records"}}},
      {"a count that the file does not hold",
       [](DiskData& d) {
         // Track 1 is the last in the file, so after its four records the bytes end and the fifth
         // cannot be found. In track 0 the listing would have gone on into the records of track 1.
         for (SectorRecord& record : d.tracks[1].records) {
           record.sectorCount = 5;
         }
       },
       none,
       {{0, 1, "count_mismatch",
         "every record claims sector count 5; the listing found 4 records"}}},
      {"records past the end of the disk",
       noChange,
       [](Bytes& b) { PutLe32(b, 0x1C, 1740); },
       {{0, 1, "records_past_disk_end",
         "the records run to offset 1840 (0x730), past the disk's end at 1740 (0x6CC)"}}},
      {"the last record cut short by the end of the file",
       noChange,
       [](Bytes& b) { b.resize(1800); },
       {{0, -1, "disk_size_past_end",
         "the disk size 1840 (0x730) reaches past the end of the file at 1800 (0x708)"},
        {0, 1, "records_past_file_end",
         "the data of the last record is cut short by the end of the file at 1800 (0x708)"}}},
      {"a track that starts at the end of the file",
       noChange,
       [](Bytes& b) { PutLe32(b, 0x20 + 4 * 9, 1840); },
       {{0, 9, "track_unreadable", "no record header can be read at offset 1840 (0x730)"}}},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = SmallDisk();
    c.damage(disk);
    Bytes image = BuildDisk(disk);
    c.damageBytes(image);
    const ProcessResult result = RunInfo(image);
    EXPECT_EQ(result.exitStatus, 0);
    std::string section;
    std::string json;
    // Builds both expected forms in one pass. A track of -1 means the whole disk: the text then
    // leaves the track out and the JSON has null.
    for (const ExpectedProblem& p : c.problems) {
      const std::string track = p.track < 0 ? "" : " track " + std::to_string(p.track);
      section +=
          "  disk " + std::to_string(p.disk) + track + ": " + p.kind + ", " + p.detail + "\n";
      json += std::string(json.empty() ? "" : ", ") + "[" + std::to_string(p.disk) + ", " +
              (p.track < 0 ? "null" : std::to_string(p.track)) + ", \"" + p.kind + "\", \"" +
              p.detail + "\"]";
    }
    const std::size_t at = result.out.find("\nproblems\n");
    // "\nproblems\n" has 10 characters, so the substring starts with the first finding. A sound
    // disk must have no such section, which compares as empty with empty.
    EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at + 10), section);
#if !defined(_WIN32)
    const std::vector<std::string> values = QueryJson(
        RunInfoJson(image).out,
        {R"([[p["disk"], p["track"], p["kind"], p["detail"]] for p in docs[0]["problems"]])"});
    if (HavePython()) {
      EXPECT_EQ(values, std::vector<std::string>{"[" + json + "]"});
    }
#endif
  }
}

// The output for several images must be the outputs of the single runs put together, in text and
// in JSON. A missing image between two good ones gives its message and status 1 but does not keep
// the later image from being reported.
TEST(D88InfoCommandTest, ReportsSeveralImagesInTurn) {
  TempDir dir;
  const Bytes first = FieldsImage();
  const Bytes second = BuildDisk(SmallDisk());
  WriteFile(dir.Path() / "a.d88", first);
  WriteFile(dir.Path() / "b.d88", second);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "text");
    std::vector<std::string> options;
    if (json) {
      options.emplace_back("--json");
    }
    const auto run = [&](std::vector<std::string> images) {
      std::vector<std::string> args = options;
      args.insert(args.end(), images.begin(), images.end());
      return RunProcess(D88INFO_PATH, args, dir.Path());
    };
    const ProcessResult a = run({"a.d88"});
    const ProcessResult b = run({"b.d88"});
    const ProcessResult both = run({"a.d88", "missing.d88", "b.d88"});
    EXPECT_EQ(both.exitStatus, 1);
    // Text reports are separated by a blank line; JSON documents are one a line.
    EXPECT_EQ(both.out, a.out + (json ? "" : StreamText("\n")) + b.out);
    EXPECT_EQ(both.err,
              StreamText("d88info: cannot open missing.d88: No such file or directory\n"));
    // Looks at the very start of the output: the JSON is written without spaces and has "image" as
    // its first key, the text starts with the image name and the number of disks.
    EXPECT_EQ(
        a.out.rfind(StreamText(json ? "{\"image\":\"a.d88\"," : "image: a.d88\ndisks: 1\n"), 0),
        0u);
#if !defined(_WIN32)
    if (json && HavePython()) {
      EXPECT_EQ(QueryJson(PlainText(both.out), {R"([d["image"] for d in docs])"}),
                std::vector<std::string>{R"(["a.d88", "b.d88"])"});
    }
#endif
  }
}

// Damaged offsets can make many entries point at the same place. Each repeat must be a short
// reference instead of the same records or disk again, or a small file could give a very long
// report.
TEST(D88InfoCommandTest, ShowsADiskOrTrackThatStartsWhereAnEarlierOneDoesOnlyOnce) {
  // A disk size of 0 makes all 64 disks start at 0; tracks 2 to 4 start where track 0 does.
  Bytes image = BuildDisk(SmallDisk());
  for (const int t : {2, 3, 4}) {
    // 688 is the offset of track 0, so the table entries of tracks 2 to 4 now lead to its records.
    PutLe32(image, 0x20 + 4 * static_cast<std::size_t>(t), 688);
  }
  const ProcessResult tracks = RunInfo(image);
  // Tracks 3 and 4 have to name track 0, the first that starts there, and not the repeat just
  // before them. Track 1 has its own start and is listed in full.
  EXPECT_NE(tracks.out.find("\n  track 1 (C 0 H 1): 4 records, N 0, R 1-4\n"
                            "  track 2 (C 1 H 0): starts where track 0 of disk 0 starts, at "
                            "offset 688 (0x2B0): the same records\n"
                            "  track 3 (C 1 H 1): starts where track 0 of disk 0 starts, at "
                            "offset 688 (0x2B0): the same records\n"
                            "  track 4 (C 2 H 0): starts where track 0 of disk 0 starts, at "
                            "offset 688 (0x2B0): the same records\n\ncut by"),
            std::string::npos)
      << tracks.out;

  // With size 0 each disk ends where it starts, so the search for the next one stays at offset 0
  // until the count reaches 64.
  PutLe32(image, 0x1C, 0);
  const ProcessResult disks = RunInfo(image);
  std::string repeated;
  for (int d = 1; d < 64; ++d) {
    repeated +=
        "\ndisk " + std::to_string(d) + "\n  start: 0 (0x0), the same as disk 0's: shown there\n";
  }
  // Disk 0 is the one shown in full, here without tracks; disks 1 to 63 follow as references to
  // it, with nothing between the last of them and the cut section.
  EXPECT_NE(disks.out.find("\n  write protect: 0x00 (not protected)\n  tracks: none\n" + repeated +
                           "\ncut by tasvek"),
            std::string::npos)
      << disks.out;
  EXPECT_EQ(disks.out.rfind("image: image.d88\ndisks: 64\n", 0), 0u);
}

#if defined(__GLIBC__)
namespace {

// A stream whose writes fail from the `failFrom`th on, up to but not including the
// `workFrom`th, keeping the bytes of the writes before the first failure.
struct FlakyStream {
  // Writes are counted from 1. With failFrom 2 and workFrom 3 just the second write fails; with a
  // workFrom far above the number of writes, none works after the first failure.
  int failFrom = 0;
  int workFrom = 0;
  int writes = 0;
  std::string taken;
};

ssize_t FlakyWrite(void* cookie, const char* bytes, std::size_t size) {
  auto* stream = static_cast<FlakyStream*>(cookie);
  // Counts the call before it compares, so the first write has number 1. The count goes on through
  // the failed writes, which is how the stream comes to work again.
  const int write = ++stream->writes;
  if (write >= stream->failFrom && write < stream->workFrom) {
    // The expected message ends in "No space left on device", the text for this value, so the
    // program has to keep errno from the write that failed until it prints the message.
    errno = ENOSPC;
    return -1;
  }
  // Writes after the failure are accepted but not kept, so `taken` shows what the program wrote
  // before it.
  if (write < stream->failFrom) {
    stream->taken.append(bytes, size);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

// Calls the command inside the test process, because a stream made with fopencookie cannot be
// given to another program. It checks that a failed write is remembered: a last flush that
// succeeds must not turn the run into a success.
TEST(D88InfoCommandTest, StopsAtTheFirstWriteThatFailsEvenWhenTheLastFlushWorks) {
  TempDir dir;
  WriteFile(dir.Path() / "a.d88", BuildDisk(StandardDisk('A', 80)));
  // The test does not run in the temporary directory, so the images are named with their full
  // paths.
  const std::string image = dir.File("a.d88");
  const std::string missing = dir.File("missing.d88");
  struct FailCase {
    int failFrom;
    int workFrom;
  };
  // The write that fails is the first, the second or the fifth piece of the report; after it
  // either every write fails (the flush at the end has nothing left to write and succeeds) or
  // every write works again.
  const FailCase cases[] = {{1, 2}, {2, 3}, {5, 6}, {1, 1 << 30}, {5, 1 << 30}};
  for (const FailCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.failFrom) + " " + std::to_string(c.workFrom));
    FlakyStream flaky;
    flaky.failFrom = c.failFrom;
    flaky.workFrom = c.workFrom;
    // Just the write function is given; the stream is opened for writing and needs no read, seek
    // or close of its own. `flaky` is declared before the stream is opened and lives until after
    // it is closed.
    const cookie_io_functions_t io{nullptr, FlakyWrite, nullptr, nullptr};
    std::FILE* out = fopencookie(&flaky, "w", io);
    ASSERT_NE(out, nullptr);
    // Unbuffered, every piece of the report is written at once.
    ASSERT_EQ(std::setvbuf(out, nullptr, _IONBF, 0), 0);
    char* errText = nullptr;
    std::size_t errSize = 0;
    // Collects the messages in memory. errText and errSize are set when the stream is flushed or
    // closed, which is why they are read after the fclose below; the buffer then belongs to the
    // test and is freed there.
    std::FILE* err = open_memstream(&errText, &errSize);
    ASSERT_NE(err, nullptr);
    D88Reader reader;
    // The image stands here twice and a missing one last. Had the program gone on after the
    // failure, the missing file would have added its own message to `err`. The count of 4 leaves
    // out the closing null pointer.
    const char* const argv[] = {"d88info", image.c_str(), image.c_str(), missing.c_str(), nullptr};
    EXPECT_EQ(RunD88InfoTo(reader, 4, argv, out, err), 1);
    ASSERT_EQ(std::fclose(err), 0);
    // Nothing more is read after the failure: neither the second copy nor the missing image.
    EXPECT_EQ(std::string(errText, errSize),
              "d88info: cannot write the report: No space left on device\n");
    std::free(errText);
    // "image: " is how the first piece of a report starts. When the first write already fails
    // nothing is kept, and substr of the empty string from 0 is empty.
    EXPECT_EQ(flaky.taken.substr(0, 7), c.failFrom == 1 ? "" : "image: ");
    EXPECT_EQ(flaky.taken.find("disk 1"), std::string::npos);
    // The result does not matter here: the status and the message have been checked, and the call
    // is made to release the stream.
    static_cast<void>(std::fclose(out));
  }
}
#endif

namespace {

// A track of records with these IDs (C, H, R, N), each of the nominal size and claiming the
// number of IDs as the track's count.
TrackData TrackOf(int track, const std::vector<std::array<int, 4>>& ids) {
  // The data has 128 << N bytes, so N 0 gives 128 and N 2 gives 512. As every record claims the
  // true number of records, a track line from it shows neither a data size nor a sector count.
  TrackData t{track, {}};
  for (const std::array<int, 4>& id : ids) {
    t.records.push_back(SectorRecord{id[0], id[1], id[2], id[3], static_cast<int>(ids.size()), -1,
                                     Bytes(static_cast<std::size_t>(128) << id[3], 0xE5)});
  }
  return t;
}

}  // namespace

// The short form with N and R is right just when every record has the cylinder and head of its
// track and all share one N. The cases break these conditions one at a time, in the first, a
// middle or the last record, so that a check of a single record would not pass.
TEST(D88InfoCommandTest, ShowsOnlyTheSectorNumbersWhenEveryIdFitsTheTrack) {
  struct FormCase {
    const char* what;
    std::vector<TrackData> tracks;
    std::string lines;
  };
  // Tracks 4 and 5 are cylinder 2 with head 0 and 1. Sector numbers are folded into a range from
  // three rising numbers on: 1 2 5 6 7 becomes "1 2 5-7", and 3 2 1 stays as it is. In the last
  // case the track with two records follows one with four and must not pick up its 3 and 4.
  const FormCase cases[] = {
      {"every ID fits",
       {TrackOf(4, {{2, 0, 1, 1}, {2, 0, 2, 1}, {2, 0, 3, 1}})},
       "  track 4 (C 2 H 0): 3 records, N 1, R 1-3\n"},
      {"only the first record's C differs",
       {TrackOf(4, {{3, 0, 1, 1}, {2, 0, 2, 1}, {2, 0, 3, 1}})},
       "  track 4 (C 2 H 0): 3 records, C/H/R/N 3/0/1/1 2/0/2/1 2/0/3/1\n"},
      {"only C of one record differs",
       {TrackOf(4, {{2, 0, 1, 1}, {0, 0, 2, 1}, {2, 0, 3, 1}})},
       "  track 4 (C 2 H 0): 3 records, C/H/R/N 2/0/1/1 0/0/2/1 2/0/3/1\n"},
      {"only H of one record differs",
       {TrackOf(4, {{2, 0, 1, 1}, {2, 0, 2, 1}, {2, 1, 3, 1}})},
       "  track 4 (C 2 H 0): 3 records, C/H/R/N 2/0/1/1 2/0/2/1 2/1/3/1\n"},
      {"only N of one record differs; the full form shows R, then N",
       {TrackOf(4, {{2, 0, 7, 1}, {2, 0, 9, 2}, {2, 0, 8, 1}})},
       "  track 4 (C 2 H 0): 3 records, C/H/R/N 2/0/7/1 2/0/9/2 2/0/8/1\n"},
      {"a run of two is no range",
       {TrackOf(5, {{2, 1, 1, 0}, {2, 1, 2, 0}, {2, 1, 5, 0}, {2, 1, 6, 0}, {2, 1, 7, 0}})},
       "  track 5 (C 2 H 1): 5 records, N 0, R 1 2 5-7\n"},
      {"runs only upwards",
       {TrackOf(5, {{2, 1, 3, 0}, {2, 1, 2, 0}, {2, 1, 1, 0}})},
       "  track 5 (C 2 H 1): 3 records, N 0, R 3 2 1\n"},
      {"a run ends at the track's last record, not at an earlier track's",
       {TrackOf(4, {{2, 0, 1, 0}, {2, 0, 2, 0}, {2, 0, 3, 0}, {2, 0, 4, 0}}),
        TrackOf(5, {{2, 1, 1, 0}, {2, 1, 2, 0}})},
       "  track 4 (C 2 H 0): 4 records, N 0, R 1-4\n"
       "  track 5 (C 2 H 1): 2 records, N 0, R 1 2\n"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk;
    disk.tracks = c.tracks;
    const ProcessResult result = RunInfo(BuildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    // Takes the track lines out of the report. The search for the end finds the blank line before
    // the cut section, so the last track line keeps its newline and the text can be compared with
    // c.lines directly.
    const std::size_t from = result.out.find("  track ");
    const std::size_t to = result.out.find("\ncut by tasvek");
    EXPECT_EQ(from == std::string::npos ? "" : result.out.substr(from, to - from), c.lines);
  }
}
