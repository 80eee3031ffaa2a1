// Fuzz target for d88diff: the input is an image and a few changes to make to a copy of it,
// and the command's comparison runs on the two in memory (no file is written), as text and as
// JSON, into streams that keep what is written. Checked: the status is 0, 1 or 2 and no
// message is given; each report stays within its bound; the JSON is one JSON document; an
// image compared with its very copy never differs; "same sector data" means that every sector
// the reader finds in a track of A that d88diff compares reads the same bytes in B (an entry of
// the track table that names no track, such as one past the media's tracks pointing into an
// earlier track's data, is none); and the summary never says "0 differences" with status 1.
//
// Input: one byte, the number of changes (its low two bits), then for each change four bytes
// of offset (little-endian, taken modulo the image's size) and one byte to XOR there; the
// rest is image A.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "diff/d88diff_command.h"
#include "fuzz/capped_stream.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_check.h"
#include "survey/survey_image.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The names that the reports give the two images.
const char kNameA[] = "a.d88";
const char kNameB[] = "b.d88";

// d88diff lists at most 1024 differences and a line a track for those left out and for what
// is left uncompared; none of its lines comes near 1 KiB.
constexpr std::size_t kReportBound = std::size_t{4} << 20;
constexpr std::size_t kMessageLimit = 4096;
constexpr int kChangeSize = 5;
// The IDs of a track as far as d88diff lists it (256 records; past them it says the track is
// not compared in full), and the largest data field of a sector.
constexpr int kMaxIdBytes = 4 * 256;
constexpr int kMaxSectorBytes = 65536;

struct Run {
  int status = 0;
  std::string out;
  std::string err;
};

Run RunDiff(const Bytes& a, const Bytes& b, bool json) {
  CappedText out{{}, kReportBound};
  CappedText err{{}, kMessageLimit};
  std::FILE* outFile = OpenCapped(out);
  std::FILE* errFile = OpenCapped(err);
  D88Reader readerA;
  D88Reader readerB;
  Run run;
  run.status = CompareD88ImagesOnBytes(readerA, readerB, json, {kNameA, a.data(), a.size()},
                                       {kNameB, b.data(), b.size()}, {outFile, errFile});
  static_cast<void>(std::fclose(outFile));
  static_cast<void>(std::fclose(errFile));
  run.out = std::move(out.text);
  run.err = std::move(err.text);
  return run;
}

// The records of `track` that d88diff may compare: all that the reader lists, but for a track
// whose first record stores its count byte-swapped (0x1000 for 16), read as its writer meant:
// only that many, the ones after them belonging to no track.
int RecordsToCheck(D88Reader& reader, int track, int listed) {
  unsigned char first[d88::kSectorHeaderSize];
  if (listed == 0 || reader.ListRecordHeaders(track, first, sizeof first) != sizeof first) {
    return listed;
  }
  const int stored = first[4] | (first[5] << 8);
  const int swapped = stored >> 8;
  return (stored & 0xFF) == 0 && swapped > 0 && swapped < listed ? swapped : listed;
}

// Whether every sector that the reader finds in a track of a disk of A that the survey lists
// reads the same bytes, as many of them, in B.
bool SectorsReadTheSame(const Bytes& a, const Bytes& b) {
  D88Reader readerA;
  D88Reader readerB;
  if (!readerA.OpenMemory(a.data(), a.size()) || !readerB.OpenMemory(b.data(), b.size())) {
    return false;
  }
  std::set<std::pair<int, int>> listed;
  for (const DiskFacts& d : SurveyImage(readerA, SurveyDigest::kWithout).disks) {
    for (const TrackFacts& t : d.tracks) {
      listed.insert({d.index, t.track});
    }
  }
  std::vector<unsigned char> ids(kMaxIdBytes);
  std::vector<unsigned char> dataA(kMaxSectorBytes);
  std::vector<unsigned char> dataB(kMaxSectorBytes);
  for (int disk = 0; disk < readerA.GetDiskCount(); ++disk) {
    if (!readerA.SelectDisk(disk) || !readerB.SelectDisk(disk)) {
      continue;
    }
    for (int track = 0; track < d88::kTrackCount; ++track) {
      if (listed.count({disk, track}) == 0) {
        continue;
      }
      const int got = readerA.ListSectorIds(track, ids.data(), kMaxIdBytes);
      const int records = RecordsToCheck(readerA, track, got / 4);
      for (int at = 0; at + 4 <= records * 4; at += 4) {
        const int c = ids[at];
        const int h = ids[at + 1];
        const int r = ids[at + 2];
        const int n = ids[at + 3];
        const int lengthA = readerA.ReadSector(track, c, h, r, n, dataA.data(), kMaxSectorBytes);
        const int lengthB = readerB.ReadSector(track, c, h, r, n, dataB.data(), kMaxSectorBytes);
        if (lengthA != lengthB ||
            !std::equal(dataA.begin(), dataA.begin() + lengthA, dataB.begin())) {
          return false;
        }
      }
    }
  }
  return true;
}

void CheckRun(const Run& run) {
  Require(run.err.empty() || run.err.find("is not a D88 image") != std::string::npos,
          "no message but for a file that is no D88 image");
  Require(run.status >= 0 && run.status <= 2, "the status is 0, 1 or 2");
  Require(run.status == 2 || run.err.empty(), "a message comes with status 2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const int changes = data[0] & 3;
  const std::size_t head = 1 + static_cast<std::size_t>(changes) * kChangeSize;
  if (size <= head) {
    return 0;
  }
  const Bytes a(data + head, data + size);
  Bytes b = a;
  for (int i = 0; i < changes; ++i) {
    const std::uint8_t* change = data + 1 + static_cast<std::size_t>(i) * kChangeSize;
    const std::uint32_t offset = change[0] | (change[1] << 8) | (change[2] << 16) |
                                 (static_cast<std::uint32_t>(change[3]) << 24);
    b[offset % b.size()] ^= change[4];
  }
  const Run text = RunDiff(a, b, false);
  CheckRun(text);
  const Run json = RunDiff(a, b, true);
  CheckRun(json);
  Require(text.status == json.status, "the text and the JSON agree on the status");
  if (!text.err.empty()) {
    return 0;
  }
  Require(IsJsonDocument(json.out) && json.out.find('\n') == json.out.size() - 1,
          "the JSON report is one JSON document on one line");
  if (a == b) {
    Require(text.status != 1, "an image compared with its very copy never differs");
  }
  if (text.status == 0) {
    Require(SectorsReadTheSame(a, b), "same sector data: every sector reads the same in B");
  }
  const std::size_t last = text.out.rfind('\n', text.out.size() - 2);
  const std::string summary = text.out.substr(last == std::string::npos ? 0 : last + 1);
  Require(text.status != 1 || (summary.rfind("sector data differ: ", 0) == 0 &&
                               summary.find(" 0 differences") == std::string::npos),
          "status 1 comes with a summary that counts what differs");
  return 0;
}
