/*
 * Helpers that build D88 images, run the program at D88INFO_PATH on them and pick parts out of its
 * output. The builders fill a DiskData or TrackData, and BuildDisk turns a DiskData into the bytes
 * that RunInfo and RunInfoJson write to a fresh temporary directory. Both runners check what holds
 * for each run with non-fatal EXPECT macros, then return the result for the caller's own checks.
 * The extractors are plain text searches that rely on the exact spelling of the output, not
 * parsers.
 */
#include "tests/d88info_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "fuzz/json_check.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

// Newline is the only control character let through: a tab or a carriage return fails. Empty text
// passes.
bool IsPlainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    return byte == '\n' || (byte >= 0x20 && byte <= 0x7E);
  });
}

// A record of track 1 (C 0 H 1) of 256 bytes, sector count 8, with the bytes 6..8 given.
SectorRecord MarkedRecord(int r, unsigned char density, unsigned char mark, unsigned char status) {
  return SectorRecord{0, 1, r, 1, 8, -1, Bytes(256, 0xE5), density, mark, status};
}

}  // namespace

// The track numbers follow from C and H as 2 * C + H: C 17 H 1 is track 35, C 17 H 0 is track 34.
const char kPassedOverLines[] =
    "  PROG: track 2 sector 1, 47104 bytes: passed over, sector C 1 H 0 R 1 N 1 of track 2 "
    "cannot be read, no file: the disk has no track 2\n"
    "  OP: track 35 sector 15, 1280 bytes: passed over, sector C 17 H 1 R 15 N 1 of track 35 "
    "cannot be read, no file: the disk has no track 35\n"
    "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track 34 "
    "cannot be read, no file: the disk has no track 34\n";

// Each line must be a whole JSON document by itself. Empty text and an unfinished last line are
// refused.
bool IsJsonLines(const std::string& jsonLines) {
  if (jsonLines.empty() || jsonLines.back() != '\n') {
    return false;
  }
  std::size_t at = 0;
  while (at < jsonLines.size()) {
    // The check for a final newline means this search always finds one, so `end` is never npos.
    const std::size_t end = jsonLines.find('\n', at);
    if (!IsJsonDocument(jsonLines.substr(at, end - at))) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

ProcessResult RunInfoJson(const Bytes& image) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  ProcessResult result = RunProcess(D88INFO_PATH, {"--json", kImageName}, dir.Path());
  result.out = PlainText(result.out);
  EXPECT_TRUE(IsJsonLines(result.out)) << result.out.substr(0, 2000);
  // One newline, together with the check above, means the output is exactly one JSON document.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  EXPECT_TRUE(IsPlainAscii(result.out));
  return result;
}

// Drops whole lines that start with a digest label and cuts digests off the end of other lines, so
// expected texts need no checksums.
std::string WithoutDigests(const std::string& text) {
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    at = end;
    if (line.rfind("crc32: ", 0) == 0 || line.rfind("sha1: ", 0) == 0 ||
        line.rfind("data sha1: ", 0) == 0) {
      continue;
    }
    const std::size_t digests = line.find("; crc32 ");
    if (digests != std::string::npos) {
      line.erase(digests);
      // The erase took the newline too, so it is put back.
      line += '\n';
    }
    kept += line;
  }
  return kept;
}

ProcessResult RunInfo(const Bytes& image) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  // Under a launcher each run is slow, and the JSON tests check the JSON anyway.
  if (std::getenv("TASVEK_TEST_LAUNCHER") == nullptr) {
    // This run has a temporary directory of its own, so it cannot disturb the file check below.
    EXPECT_EQ(RunInfoJson(image).exitStatus, 0);
  }
  ProcessResult result = RunProcess(D88INFO_PATH, {kImageName}, dir.Path());
  // Comparing the whole map shows both that the run left no extra file and that the image is
  // unchanged.
  EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  // Every line ends as the platform's text streams end it; the callers then check the text.
  const std::string text = PlainText(result.out);
  EXPECT_EQ(StreamText(text), result.out);
  EXPECT_TRUE(IsPlainAscii(text));
  // Every image of these tests, damaged or hostile, is a D88 image.
  EXPECT_EQ(text.rfind("image: image.d88\nformat: D88\n", 0), 0u);
  EXPECT_EQ(result.err, "");
  result.out = WithoutDigests(text);
  return result;
}

// Collects the values in text order at any depth, strings without their quotes: {"n":12,"n":"a"}
// gives 12 and a for key n. A string ends at the next quote, so escaped quotes are not understood.
std::vector<std::string> JsonValues(const std::string& json, const std::string& key) {
  std::vector<std::string> values;
  const std::string mark = '"' + key + "\":";
  for (std::size_t at = json.find(mark); at != std::string::npos; at = json.find(mark, at)) {
    at += mark.size();
    if (at < json.size() && json[at] == '"') {
      const std::size_t end = json.find('"', at + 1);
      values.push_back(json.substr(at + 1, end - at - 1));
    } else {
      const std::size_t end = json.find_first_of(",}]", at);
      values.push_back(json.substr(at, end - at));
    }
  }
  return values;
}

// Returns the raw text between the brackets, empty for an empty array. It stops at the first ']',
// so a nested array would cut it short.
std::vector<std::string> JsonArrays(const std::string& json, const std::string& key) {
  std::vector<std::string> arrays;
  const std::string mark = '"' + key + "\":[";
  for (std::size_t at = json.find(mark); at != std::string::npos; at = json.find(mark, at)) {
    at += mark.size();
    const std::size_t end = json.find(']', at);
    arrays.push_back(json.substr(at, end - at));
  }
  return arrays;
}

std::string JsonDisks(const std::string& json) {
  const std::size_t from = json.find("\"disks\":[");
  const std::size_t to = json.find("\"cut_read\":");
  return from == std::string::npos || to == std::string::npos ? "" : json.substr(from, to - from);
}

// The leading newline in the search ties the heading to the start of a line; the + 1 then leaves
// it out of the result.
std::string CutSection(const std::string& out) {
  const std::size_t at = out.find("\ncut by tasvek from disk 0\n");
  return at == std::string::npos ? "" : out.substr(at + 1);
}

// For example, 1280 gives "1280 (0x500)".
std::string SizeText(std::size_t size) {
  char hex[24];
  static_cast<void>(std::snprintf(hex, sizeof hex, "%zX", size));
  return std::to_string(size) + " (0x" + hex + ")";
}

DiskData SmallDisk() {
  DiskData disk;
  for (int t = 0; t < 2; ++t) {
    TrackData track{t, {}};
    for (int r = 1; r <= 4; ++r) {
      track.records.push_back(SectorRecord{0, t, r, 0, 4, -1, Bytes(128, 0xE5)});
    }
    disk.tracks.push_back(track);
  }
  return disk;
}

Bytes FieldsImage() {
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
  // Index 4 is the record with R 5: it keeps its ID but has no data.
  marked.records[4].data.clear();
  // R 8 holds 300 bytes where its N of 1 stands for 256, and its sector count of 9 disagrees with
  // the 8 records of the track.
  marked.records[7].data.resize(300, 0xE5);
  marked.records[7].sectorCount = 9;
  disk.tracks = {fm, marked};
  return BuildDisk(disk);
}

// Each ID is C, H, R, N, and records keep the order given, duplicates included. The data size
// follows from N as 128 << N, so N 3 gives 1024 bytes; N must not be negative.
TrackData TrackOf(int track, const std::vector<std::array<int, 4>>& ids) {
  TrackData t{track, {}};
  for (const std::array<int, 4>& id : ids) {
    t.records.push_back(SectorRecord{id[0], id[1], id[2], id[3], static_cast<int>(ids.size()), -1,
                                     Bytes(static_cast<std::size_t>(128) << id[3], 0xE5)});
  }
  return t;
}

}  // namespace tasvek_test
