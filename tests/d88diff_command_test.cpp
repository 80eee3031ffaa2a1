// d88diff run as a process on pairs of images built from bytes, each pair with one kind of
// difference: the exact bytes of its report, its exit status, and that what it says of PROG,
// OP and CAST is what tasvek really writes from each image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/json_check.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

const char kImageA[] = "a.d88";
const char kImageB[] = "b.d88";
const char* const kCutNames[] = {"PROG", "OP", "CAST"};

const std::string kUsage =
    "Usage: d88diff [--json] IMAGE_A IMAGE_B\n"
    "Compares two D88 disk images sector by sector, and what tasvek cuts from each.\n"
    "Exit status 0 when the sector data are the same, 1 when they differ, 2 on trouble.\n"
    "\n"
    "  --json     one JSON document instead of the text\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every later argument is an image\n";

// d88diff in a directory holding the two images; checks that it leaves the directory as it
// found it. The result's `out` has "\n" line ends.
ProcessResult RunDiff(const Bytes& a, const Bytes& b, std::vector<std::string> options = {}) {
  TempDir dir;
  WriteFile(dir.Path() / kImageA, a);
  WriteFile(dir.Path() / kImageB, b);
  options.push_back(kImageA);
  options.push_back(kImageB);
  ProcessResult result = RunProcess(D88DIFF_PATH, options, dir.Path());
  EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageA, a}, {kImageB, b}}));
  result.out = PlainText(result.out);
  return result;
}

// The files that tasvek writes from `image`, by name.
std::map<std::string, Bytes> TasvekFiles(const Bytes& image) {
  TempDir dir;
  WriteFile(dir.Path() / kImageA, image);
  const ProcessResult result = RunProcess(TASVEK_PATH, {kImageA}, dir.Path());
  EXPECT_EQ(result.exitStatus, 0);
  std::map<std::string, Bytes> files = FilesIn(dir.Path());
  files.erase(kImageA);
  return files;
}

std::string HexOffset(std::size_t offset) {
  char text[24];
  static_cast<void>(std::snprintf(text, sizeof text, "0x%02zX", offset));
  return text;
}

// How the file `name` that tasvek writes from B compares with the one from A, in the words
// that begin d88diff's line for it.
std::string CutWords(const std::string& name, const std::map<std::string, Bytes>& fromA,
                     const std::map<std::string, Bytes>& fromB) {
  const auto a = fromA.find(name);
  const auto b = fromB.find(name);
  if (a == fromA.end() || b == fromB.end()) {
    return name + ": " +
           (a != fromA.end() ? "only in A" : (b != fromB.end() ? "only in B" : "in neither"));
  }
  const auto first = std::mismatch(a->second.begin(), a->second.end(), b->second.begin());
  if (a->second.size() == b->second.size() && first.first == a->second.end()) {
    return name + ": same";
  }
  return name + ": differs from file offset " +
         HexOffset(static_cast<std::size_t>(first.first - a->second.begin()));
}

// Checks that d88diff's line for each cut file begins with what tasvek's own files say.
void ExpectCutLinesAsTasvekWrites(const std::string& out, const Bytes& a, const Bytes& b) {
  const std::map<std::string, Bytes> fromA = TasvekFiles(a);
  const std::map<std::string, Bytes> fromB = TasvekFiles(b);
  for (const char* name : kCutNames) {
    const std::string words = CutWords(name, fromA, fromB);
    const std::size_t at = out.find("\n" + std::string(name) + ": ");
    ASSERT_NE(at, std::string::npos) << name;
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    EXPECT_EQ(line.substr(0, words.size()), words);
    // Nothing but the sectors or B's verdict follows the words.
    EXPECT_TRUE(line.size() == words.size() || line[words.size()] == ';') << line;
  }
}

DiskData Base() { return CutTracksOnly('A'); }

TrackData& TrackOf(DiskData& disk, int track) {
  for (TrackData& t : disk.tracks) {
    if (t.track == track) {
      return t;
    }
  }
  ADD_FAILURE() << "no track " << track;
  return disk.tracks.front();
}

SectorRecord& RecordOf(DiskData& disk, int track, int r) {
  std::vector<SectorRecord>& records = TrackOf(disk, track).records;
  const auto found = std::find_if(records.begin(), records.end(),
                                  [r](const SectorRecord& record) { return record.r == r; });
  if (found == records.end()) {
    ADD_FAILURE() << "no sector " << r << " on track " << track;
    return records.front();
  }
  return *found;
}

// Sets the sector count of every record of the track to the number of its records.
void Recount(TrackData& t) {
  for (SectorRecord& record : t.records) {
    record.sectorCount = static_cast<int>(t.records.size());
  }
}

DiskData Changed(const std::function<void(DiskData&)>& change) {
  DiskData disk = Base();
  change(disk);
  return disk;
}

// Sectors R 5 to R 12 of track 3 and the run from there to R 8 of track 13: 164 in all.
const std::string kProgFromTrack3R5 =
    "; sectors track 3 R 5, track 3 R 6, track 3 R 7, track 3 R 8, track 3 R 9, track 3 R 10, "
    "track 3 R 11, track 3 R 12 and 156 more\n";

// The header lines of a disk B whose tracks after track 3 start `shift` bytes earlier, for
// the 13 tracks 4..13 and 34..36 of Base().
std::string ShiftedHeaderLines(int shift) {
  const int sizeA = 688 + 15 * 16 * 272;
  const int trackA = 688 + 2 * 16 * 272;
  const auto size = [](int value) {
    char text[48];
    static_cast<void>(std::snprintf(text, sizeof text, "%d (0x%X)", value, value));
    return std::string(text);
  };
  return "header disk 0: disk size " + size(sizeA) + " in A, " + size(sizeA - shift) +
         " in B\nheader disk 0: track offsets differ for 13 tracks, first track 4: " +
         size(trackA) + " in A, " + size(trackA - shift) + " in B\n";
}

struct DiffCase {
  const char* what;
  std::function<Bytes()> a;
  std::function<Bytes()> b;
  int status;
  std::string out;
};

TEST(D88DiffCommandTest, NamesEachKindOfDifferenceAndWhatItMeansForTheCutFiles) {
  const auto base = [] { return BuildDisk(Base()); };
  const std::string allSame = "PROG: same\nOP: same\nCAST: same\n";
  const DiffCase cases[] = {
      {"the same image", base, base, 0, allSame + "same sector data, 0 header differences\n"},
      {"header fields only", base,
       [] {
         return BuildDisk(Changed([](DiskData& d) {
           d.name = "DISK B\x1B";
           d.writeProtect = 0x10;
           d.mediaType = 0x10;
         }));
       },
       0,
       "header disk 0: name \"DISK A\" in A, \"DISK B\\x1B\" in B\n"
       "header disk 0: write protect 0x00 in A, 0x10 in B\n"
       "header disk 0: media type 0x00 in A, 0x10 in B\n" +
           allSame + "same sector data, 3 header differences\n"},
      {"a padding byte of the header", base,
       [] {
         Bytes image = BuildDisk(Base());
         image[0x12] = 0x55;
         return image;
       },
       0,
       "header disk 0: 1 padding byte differs at header offset 0x12: 0x00 in A, 0x55 in B\n" +
           allSame + "same sector data, 1 header difference\n"},
      {"one data byte in track 3 R 5", base,
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 3, 5).data[0x40] ^= 0x20; })); },
       1,
       "disk 0 track 3 R 5: 1 data byte differs at offset 0x40\n"
       "PROG: differs from file offset 0x1440; sector track 3 R 5\n"
       "OP: same\nCAST: same\nsector data differ: 1 difference, 1 cut file differs, 0 header "
       "differences\n"},
      {"17 data bytes and the status", base,
       [] {
         return BuildDisk(Changed([](DiskData& d) {
           SectorRecord& r = RecordOf(d, 3, 5);
           std::fill(r.data.begin() + 0x40, r.data.begin() + 0x51, 0);
           r.status = 0xB0;
         }));
       },
       1,
       "disk 0 track 3 R 5: 17 data bytes differ from offset 0x40; status 0xB0 in B\n"
       "PROG: differs from file offset 0x1440; sector track 3 R 5\n"
       "OP: same\nCAST: same\nsector data differ: 1 difference, 1 cut file differs, 0 header "
       "differences\n"},
      {"a status in both",
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 35, 16).status = 0x40; })); },
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 35, 16).status = 0xB0; })); }, 1,
       "disk 0 track 35 R 16: status 0x40 in A, 0xB0 in B\n" + allSame +
           "sector data differ: 1 difference, 0 header differences\n"},
      {"a deleted-data mark", base,
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 34, 9).deleted = 0x10; })); }, 1,
       "disk 0 track 34 R 9: mark 0x10 in B\n" + allSame +
           "sector data differ: 1 difference, 0 header differences\n"},
      {"a sector count of 0, which ends a read's scan before the ID is compared", base,
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 34, 15).sectorCount = 0; })); },
       1,
       "disk 0 track 34 R 15: a read of its ID finds it in A only\n"
       "disk 0 track 34 R 16: a read of its ID finds it in A only\n" +
           allSame + "sector data differ: 2 differences, 0 header differences\n"},
      {"a density, in A",
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 2, 1).density = 0x40; })); },
       base, 1,
       "disk 0 track 2 R 1: density 0x40 in A\n" + allSame +
           "sector data differ: 1 difference, 0 header differences\n"},
      {"a data size", base,
       [] { return BuildDisk(Changed([](DiskData& d) { RecordOf(d, 3, 5).data.resize(128); })); },
       1,
       ShiftedHeaderLines(128) +
           "disk 0 track 3 R 5: data size 256 in A, 128 in B\n"
           "PROG: differs from file offset 0x1400" +
           kProgFromTrack3R5 + "OP: same\nCAST: same\n" +
           "sector data differ: 1 difference, 1 cut file differs, 2 header differences\n"},
      {"a missing record", base,
       [] {
         return BuildDisk(Changed([](DiskData& d) {
           TrackData& t = TrackOf(d, 3);
           t.records.erase(t.records.begin() + 4);
           Recount(t);
         }));
       },
       1,
       ShiftedHeaderLines(272) +
           "disk 0 track 3 R 5: only in A\n"
           "PROG: differs from file offset 0x1400" +
           kProgFromTrack3R5 + "OP: same\nCAST: same\n" +
           "sector data differ: 1 difference, 1 cut file differs, 2 header differences\n"},
      {"a record whose cylinder differs, and a duplicate", base,
       [] {
         return BuildDisk(Changed([](DiskData& d) {
           TrackData& t = TrackOf(d, 3);
           t.records[4].c = 9;
           t.records.push_back(t.records[6]);
           t.records.back().data.assign(256, 0xE5);
           Recount(t);
         }));
       },
       1,
       ShiftedHeaderLines(-272) +
           "disk 0 track 3 C 1 H 1 R 5 N 1: only in A\n"
           "disk 0 track 3 C 9 H 1 R 5 N 1: only in B\n"
           "disk 0 track 3 R 7 #2: only in B\n"
           "PROG: differs from file offset 0x1400" +
           kProgFromTrack3R5 + "OP: same\nCAST: same\n" +
           "sector data differ: 3 differences, 1 cut file differs, 2 header differences\n"},
      {"records in another order only", base,
       [] {
         return BuildDisk(Changed([](DiskData& d) {
           std::vector<SectorRecord>& records = TrackOf(d, 3).records;
           std::vector<SectorRecord> interleaved;
           for (int start = 0; start < 3; ++start) {
             for (std::size_t i = static_cast<std::size_t>(start); i < records.size(); i += 3) {
               interleaved.push_back(records[i]);
             }
           }
           records = interleaved;
         }));
       },
       0, allSame + "same sector data, 0 header differences\n"},
      {"track 35 missing in B", base,
       [] { return BuildDisk(Changed([](DiskData& d) { RemoveTrack(d, 35); })); }, 1,
       "header disk 0: disk size 65968 (0x101B0) in A, 61616 (0xF0B0) in B\n"
       "header disk 0: track offsets differ for 2 tracks, first track 35: 57264 (0xDFB0) in A, "
       "0 (0x0) in B\n"
       "disk 0 track 35: only in A, 16 records\n"
       "PROG: same\n"
       "OP: only in A; B: passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, "
       "no file: the disk has no track 35\n"
       "CAST: same\nsector data differ: 1 difference, 1 cut file differs, 2 header differences\n"},
      {"track 36 missing in A",
       [] { return BuildDisk(Changed([](DiskData& d) { RemoveTrack(d, 36); })); }, base, 1,
       "header disk 0: disk size 61616 (0xF0B0) in A, 65968 (0x101B0) in B\n"
       "header disk 0: track offsets differ for 1 track, first track 36: 0 (0x0) in A, "
       "61616 (0xF0B0) in B\n"
       "disk 0 track 36: only in B, 16 records\n"
       "PROG: same\n"
       "OP: differs from file offset 0x200; sectors track 36 R 1, track 36 R 2, track 36 R 3\n"
       "CAST: same\nsector data differ: 1 difference, 1 cut file differs, 2 header differences\n"},
      {"a track stored twice in A, once in B with both offsets on it",
       [] {
         return BuildDisk(
             Changed([](DiskData& d) { TrackOf(d, 36).records = TrackOf(d, 35).records; }));
       },
       [] {
         Bytes image = BuildDisk(
             Changed([](DiskData& d) { TrackOf(d, 36).records = TrackOf(d, 35).records; }));
         PutLe32(image, 0x20 + 4 * 36, 57264);
         return image;
       },
       0,
       "header disk 0: track offsets differ for 1 track, first track 36: 61616 (0xF0B0) in A, "
       "57264 (0xDFB0) in B\n" +
           allSame + "same sector data, 1 header difference\n"},
      {"zero-filled slots for tracks 80-83 in A only",
       [] { return WithZeroSlots(BuildDisk(Base()), 80, 83, 0x1600); }, base, 0,
       "header disk 0: disk size 88496 (0x159B0) in A, 65968 (0x101B0) in B\n"
       "header disk 0: track offsets differ for 4 tracks, first track 80: 65968 (0x101B0) in A, "
       "0 (0x0) in B\n"
       "header disk 0: unformatted tracks, only zero bytes and no sector data: 4 in A, 0 in B, "
       "first track 80\n" +
           allSame + "same sector data, 3 header differences\n"},
      {"zero-filled slots in both", [] { return WithZeroSlots(BuildDisk(Base()), 80, 83, 0x1600); },
       [] { return WithZeroSlots(BuildDisk(Base()), 80, 83, 0x1600); }, 0,
       allSame + "same sector data, 0 header differences\n"},
      {"track 80 formatted in A, a zero-filled slot of its size in B",
       [] {
         return BuildDisk(
             Changed([](DiskData& d) { d.tracks.push_back(StandardDisk('A', 81).tracks[80]); }));
       },
       [] { return WithZeroSlots(BuildDisk(Base()), 80, 80, 4352); }, 1,  // 16 records of 272
       "header disk 0: unformatted tracks, only zero bytes and no sector data: 0 in A, 1 in B, "
       "first track 80\n"
       "disk 0 track 80: only in A, 16 records\n" +
           allSame + "sector data differ: 1 difference, 1 header difference\n"},
      {"a second disk in B only", base,
       [] {
         return Concat({BuildDisk(Base()), BuildDisk(StandardDisk('B', 2))});
       },
       1,
       "disk 1: only in B\n" + allSame +
           "sector data differ: 1 difference, 0 header differences\n"},
      // 2000 bytes of 0x1A hold two disk headers that the reader's walk counts.
      {"end-of-file padding in B only", base,
       [] {
         Bytes image = BuildDisk(Base());
         image.resize(image.size() + 2000, 0x1A);
         return image;
       },
       0, allSame + "same sector data, 0 header differences\n"},
      {"data cut short by the end of B's file", base,
       [] {
         Bytes image = BuildDisk(Base());
         image.resize(image.size() - 100);
         return image;
       },
       1,
       "disk 0 track 36 R 16: data cut short by the end of the file: 256 bytes in A, 156 in B\n" +
           allSame + "sector data differ: 1 difference, 0 header differences\n"},
      {"one byte of data left by the end of A's file",
       [] {
         Bytes image = BuildDisk(Base());
         image.resize(image.size() - 255);
         return image;
       },
       base, 1,
       "disk 0 track 36 R 16: data cut short by the end of the file: 1 byte in A, 256 in B\n" +
           allSame + "sector data differ: 1 difference, 0 header differences\n"},
      // Named, as a header of only zero bytes is no disk at all.
      {"no disk in either: two headers cut short",
       [] {
         return Concat({{'A'}, Bytes(99, 0)});
       },
       [] {
         return Concat({{'B'}, Bytes(299, 0)});
       },
       0,
       "PROG: in neither\nOP: in neither\nCAST: in neither\n"
       "same sector data, 0 header differences\n"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes a = c.a();
    const Bytes b = c.b();
    const ProcessResult text = RunDiff(a, b);
    EXPECT_EQ(text.exitStatus, c.status);
    EXPECT_EQ(text.out, c.out);
    EXPECT_EQ(text.err, "");
    ExpectCutLinesAsTasvekWrites("\n" + text.out, a, b);
    const ProcessResult json = RunDiff(a, b, {"--json"});
    EXPECT_EQ(json.exitStatus, c.status);
    EXPECT_TRUE(IsJsonDocument(json.out)) << json.out;
    EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
    EXPECT_EQ(json.err, "");
  }
}

// Track 0 with 300 records of 16 bytes, IDs 0/0/R/0 with R = 0..255 and then 0..43 again;
// each record's data filled with `fill`.
Bytes LongTrack(unsigned char fill) {
  DiskData disk;
  TrackData t{0, {}};
  for (int i = 0; i < 300; ++i) {
    t.records.push_back(SectorRecord{0, 0, i & 0xFF, 0, 300, -1, Bytes(16, fill)});
  }
  disk.tracks.push_back(t);
  return BuildDisk(disk);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A sound image whose name spells another format's magic bytes is compared as the D88 image
// that tasvek cuts from; a header of only zero bytes is no image.
TEST(D88DiffCommandTest, TellsAD88ImageByItsStructure) {
  const auto named = [](const char* name) {
    DiskData disk = Base();
    disk.name = name;
    return BuildDisk(disk);
  };
  const struct {
    const char* what;
    Bytes image;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"named BZh", named("BZh91AY&SY"), 0,
       "PROG: same\nOP: same\nCAST: same\nsame sector data, 0 header differences\n", ""},
      {"named PK\\3\\4", named("PK\x03\x04"), 0,
       "PROG: same\nOP: same\nCAST: same\nsame sector data, 0 header differences\n", ""},
      {"zero bytes", Bytes(4096, 0), 2, "", "d88diff: a.d88 is not a D88 image (zero bytes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = RunDiff(c.image, c.image);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, StreamText(c.err));
  }
}

TEST(D88DiffCommandTest, ListsAtMost64DifferencesATrackAndSaysWhatItLeftUncompared) {
  const std::string inNeither = "PROG: in neither\nOP: in neither\nCAST: in neither\n";
  // The track's listing stops after 256 records; the 64 first of them are listed.
  std::string expected;
  for (int r = 0; r < 64; ++r) {
    expected +=
        "disk 0 track 0 R " + std::to_string(r) + ": 16 data bytes differ from offset 0x00\n";
  }
  expected +=
      "disk 0 track 0: not compared in full: the listing of A and B stop before the records do\n"
      "disk 0 track 0: 192 more differences not listed: at most 64 are listed a track\n" +
      inNeither +
      "sector data differ: 256 differences, 0 header differences, 1 part not compared in full\n";
  const ProcessResult differ = RunDiff(LongTrack(0xE5), LongTrack(0x00));
  EXPECT_EQ(differ.exitStatus, 1);
  EXPECT_EQ(differ.out, expected);

  // The same image twice: nothing differs as far as it is compared, which is not all.
  const ProcessResult same = RunDiff(LongTrack(0xE5), LongTrack(0xE5));
  EXPECT_EQ(same.exitStatus, 2);
  EXPECT_EQ(same.out,
            "disk 0 track 0: not compared in full: the listing of A and B stop before the records "
            "do\n" +
                inNeither +
                "not compared in full: no difference found, 0 header differences, 1 part not "
                "compared in full\n");
  const ProcessResult json = RunDiff(LongTrack(0xE5), LongTrack(0xE5), {"--json"});
  EXPECT_EQ(json.exitStatus, 2);
  const std::string head =
      "{\"image_a\":\"a.d88\",\"image_a_hex\":null,\"image_b\":\"b.d88\",\"image_b_hex\":null,"
      "\"same_sector_data\":false,"
      "\"compared_in_full\":false,\"difference_count\":0,\"differences_listed\":0,\"cut_difference_"
      "count\":0,\"uncompared_count\":1,"
      "\"differences\":[{\"disk\":0,\"track\":0,\"id\":null,\"copy\":null,"
      "\"what\":\"listing_stops\",\"a\":true,\"b\":true,\"text\":";
  EXPECT_EQ(json.out.substr(0, head.size()), head);
  EXPECT_TRUE(IsJsonDocument(json.out));
}

TEST(D88DiffCommandTest, ListsAtMost1024DifferencesAnImageAndCountsTheRest) {
  // Every one of the 1280 sectors differs in the first byte of each of its 8 rows.
  const Bytes a = BuildDisk(StandardDisk('A', 80));
  const Bytes b = BuildDisk(StandardDisk('B', 80));
  const ProcessResult text = RunDiff(a, b);
  EXPECT_EQ(text.exitStatus, 1);
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 1u + 1024u + 1u + 3u + 1u);
  EXPECT_EQ(lines[0], "header disk 0: name \"DISK A\" in A, \"DISK B\" in B");
  EXPECT_EQ(lines[1], "disk 0 track 0 R 1: 8 data bytes differ from offset 0x00");
  EXPECT_EQ(lines[1024], "disk 0 track 63 R 16: 8 data bytes differ from offset 0x00");
  EXPECT_EQ(lines[1025], "256 more differences not listed: at most 1024 are listed");
  EXPECT_EQ(lines[1026],
            "PROG: differs from file offset 0x00; sectors track 2 R 1, track 2 R 2, track 2 R 3, "
            "track 2 R 4, track 2 R 5, track 2 R 6, track 2 R 7, track 2 R 8 and 176 more");
  EXPECT_EQ(lines[1029],
            "sector data differ: 1280 differences, 3 cut files differ, 1 header difference");
  ExpectCutLinesAsTasvekWrites("\n" + text.out, a, b);

  const ProcessResult json = RunDiff(a, b, {"--json"});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_TRUE(IsJsonDocument(json.out));
  EXPECT_NE(json.out.find(",\"difference_count\":1280,\"differences_listed\":1024,"),
            std::string::npos);
  EXPECT_NE(
      json.out.find("{\"disk\":null,\"track\":null,\"id\":null,\"copy\":null,"
                    "\"what\":\"unlisted\",\"a\":null,\"b\":null,\"count\":256,"
                    "\"text\":\"256 more differences not listed: at most 1024 are listed\"}],"),
      std::string::npos);
}

TEST(D88DiffCommandTest, WritesOneJsonDocumentWithEveryValueOfAAndB) {
  // One data byte of track 3 R 5 and its status; the disk name; track 35 missing in B.
  const Bytes a = BuildDisk(Base());
  const Bytes b = BuildDisk(Changed([](DiskData& d) {
    d.name = "DISK \"B\"";
    SectorRecord& r = RecordOf(d, 3, 5);
    r.data[0x40] = 0;
    r.status = 0xB0;
    RemoveTrack(d, 35);
  }));
  const ProcessResult json = RunDiff(a, b, {"--json"});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(
      json.out,
      "{\"image_a\":\"a.d88\",\"image_a_hex\":null,\"image_b\":\"b.d88\",\"image_b_hex\":null,"
      "\"same_sector_data\":false,"
      "\"compared_in_full\":true,\"difference_count\":2,\"differences_listed\":2,\"cut_difference_"
      "count\":2,\"uncompared_count\":0,"
      "\"differences\":["
      "{\"disk\":0,\"track\":3,\"id\":\"1/1/5/1\",\"copy\":1,\"what\":\"data\",\"a\":65,"
      "\"b\":0,\"count\":1,\"offset\":64,\"text\":\"1 data byte differs at offset 0x40\"},"
      "{\"disk\":0,\"track\":3,\"id\":\"1/1/5/1\",\"copy\":1,\"what\":\"status\",\"a\":0,"
      "\"b\":176,\"text\":\"status 0xB0 in B\"},"
      "{\"disk\":0,\"track\":35,\"id\":null,\"copy\":null,\"what\":\"track\",\"a\":16,"
      "\"b\":null,\"text\":\"only in A, 16 records\"}],"
      "\"header_differences\":["
      "{\"disk\":0,\"what\":\"name\",\"a\":\"DISK A\",\"b\":\"DISK \\\\x22B\\\\x22\","
      "\"text\":\"name \\\"DISK A\\\" in A, \\\"DISK \\\\x22B\\\\x22\\\" in B\"},"
      "{\"disk\":0,\"what\":\"disk_size\",\"a\":65968,\"b\":61616,"
      "\"text\":\"disk size 65968 (0x101B0) in A, 61616 (0xF0B0) in B\"},"
      "{\"disk\":0,\"what\":\"track_offsets\",\"a\":57264,\"b\":0,\"count\":2,\"track\":35,"
      "\"text\":\"track offsets differ for 2 tracks, first track 35: 57264 (0xDFB0) in A, 0 (0x0) "
      "in B\"}],"
      "\"cut\":["
      "{\"name\":\"PROG\",\"result\":\"differs\",\"first_difference\":5184,"
      "\"sectors_differing\":1,\"sectors\":[{\"track\":3,\"id\":\"1/1/5/1\"}],"
      "\"a\":\"whole run present\",\"b\":\"whole run present\"},"
      "{\"name\":\"OP\",\"result\":\"only in A\",\"first_difference\":null,"
      "\"sectors_differing\":0,\"sectors\":[],\"a\":\"whole run present\","
      "\"b\":\"passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file: the "
      "disk has no track 35\"},"
      "{\"name\":\"CAST\",\"result\":\"same\",\"first_difference\":null,"
      "\"sectors_differing\":0,\"sectors\":[],\"a\":\"whole run present\","
      "\"b\":\"whole run present\"}]}\n");
  EXPECT_TRUE(IsJsonDocument(json.out));
  // Zero-filled slots in A alone: the same sector data, the slots among the header's fields.
  const ProcessResult slots = RunDiff(WithZeroSlots(a, 80, 83, 0x1600), a, {"--json"});
  EXPECT_EQ(slots.exitStatus, 0);
  EXPECT_NE(slots.out.find("\"same_sector_data\":true,\"compared_in_full\":true,"
                           "\"difference_count\":0,"),
            std::string::npos)
      << slots.out;
  EXPECT_NE(slots.out.find("{\"disk\":0,\"what\":\"unformatted_tracks\",\"a\":4,\"b\":0,"
                           "\"count\":4,\"track\":80,\"text\":\"unformatted tracks, only zero "
                           "bytes and no sector data: 4 in A, 0 in B, first track 80\"}],"),
            std::string::npos)
      << slots.out;
}

struct LineCase {
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

// Track 2 with 300 records claiming a count of 300: fillers, and PROG's first sector (C 1 H 0
// R 1 N 1, filled with `fill`) as record 280, past the listing's stop after 256 records.
Bytes ProgPastTheListing(unsigned char fill) {
  DiskData disk;
  TrackData t{2, {}};
  for (int i = 0; i < 300; ++i) {
    t.records.push_back(i == 280 ? SectorRecord{1, 0, 1, 1, 300, -1, Bytes(256, fill)}
                                 : SectorRecord{9, 9, i & 0xFF, 0, 300, -1, Bytes(16, 0xE5)});
  }
  disk.tracks.push_back(t);
  return BuildDisk(disk);
}

TEST(D88DiffCommandTest, TheSummaryCountsEveryKindOfLineItLists) {
  struct SummaryCase {
    const char* what;
    Bytes a, b;
    int status;
    std::string summary;  // the last line
    std::string counts;   // the JSON's counts
  };
  const std::vector<SummaryCase> cases = {
      {"only a cut file differs, past the listing's stop", ProgPastTheListing(0x11),
       ProgPastTheListing(0x22), 1,
       "sector data differ: 1 cut file differs, 0 header differences, 1 part not compared in full",
       "\"difference_count\":0,\"differences_listed\":0,\"cut_difference_count\":1,"
       "\"uncompared_count\":1,"},
      {"records and cut files differ, and a listing stops", LongTrack(0xE5), LongTrack(0x00), 1,
       "sector data differ: 256 differences, 0 header differences, 1 part not compared in full",
       "\"difference_count\":256,\"differences_listed\":64,\"cut_difference_count\":0,"
       "\"uncompared_count\":1,"},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunDiff(c.a, c.b);
    EXPECT_EQ(text.exitStatus, c.status);
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.summary);
    const ProcessResult json = RunDiff(c.a, c.b, {"--json"});
    EXPECT_NE(json.out.find(c.counts), std::string::npos) << json.out.substr(0, 400);
  }
}

// Windows keeps file names in UTF-16, and its command line in the code page: a name of bytes
// that are not UTF-8 cannot be made or given there, as for d88info's exact paths.
#if !defined(_WIN32)
TEST(D88DiffCommandTest, GivesThePathsExactlyInJson) {
  const Bytes image = LongTrack(0xE5);
  TempDir dir;
  const std::string utf8 = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";
  const std::string latin1 = "caf\xE9.d88";
  WriteFile(dir.Path() / utf8, image);
  WriteFile(dir.Path() / latin1, image);
  const ProcessResult json = RunProcess(D88DIFF_PATH, {"--json", utf8, latin1}, dir.Path());
  EXPECT_EQ(json.out.substr(0, json.out.find(",\"same_sector_data\"")),
            "{\"image_a\":\"\\u30C7\\u30A3\\u30B9\\u30AF.d88\",\"image_a_hex\":null,"
            "\"image_b\":\"caf\\uFFFD.d88\",\"image_b_hex\":\"636166E92E643838\"");
}
#endif

TEST(D88DiffCommandTest, ReadsItsOptionsAndRefusesAWrongCommandLine) {
  const std::string same =
      "PROG: same\nOP: same\nCAST: same\nsame sector data, 0 header differences\n";
  const LineCase cases[] = {
    {{}, 2, "", kUsage},
    {{kImageA}, 2, "", kUsage},
    {{kImageA, kImageB, kImageA}, 2, "", kUsage},
    {{"--bogus", kImageA, kImageB}, 2, "", "d88diff: unknown option --bogus\n" + kUsage},
    {{"--help"}, 0, kUsage, ""},
    {{"--version"}, 0, std::string("d88diff ") + TASVEK_VERSION + "\n", ""},
    {{kImageA, kImageB}, 0, same, ""},
    {{"--", kImageA, kImageB}, 0, same, ""},
    {{"missing.d88", kImageB},
     2,
     "",
     "d88diff: cannot open missing.d88: No such file or directory\n"},
#if !defined(_WIN32)
    // A control byte, escaped; Windows allows none in a file name.
    {{kImageA, "missing\x01.d88"},
     2,
     "",
     "d88diff: cannot open missing\\x01.d88: No such file or directory\n"},
#endif
    {{"gone.d88", "missing.d88"},
     2,
     "",
     "d88diff: cannot open gone.d88: No such file or directory\n"},
    // A file that is no D88 image is named for what it is, not compared.
    {{kImageA, "notes.txt"}, 2, "", "d88diff: notes.txt is not a D88 image (a text file)\n"},
    {{"empty.d88", kImageB}, 2, "", "d88diff: empty.d88 is not a D88 image (empty file)\n"},
  };
  const Bytes image = BuildDisk(Base());
  for (const LineCase& c : cases) {
    TempDir dir;
    WriteFile(dir.Path() / kImageA, image);
    WriteFile(dir.Path() / kImageB, image);
    const std::string text = "side A of the disk, in a file of its own\n";
    WriteFile(dir.Path() / "notes.txt", Bytes(text.begin(), text.end()));
    WriteFile(dir.Path() / "empty.d88", {});
    const ProcessResult result = RunProcess(D88DIFF_PATH, c.args, dir.Path());
    std::string trace;
    for (const std::string& arg : c.args) {
      trace += arg + ' ';
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(PlainText(result.out), c.out);
    EXPECT_EQ(PlainText(result.err), c.err);
  }
}

#if !defined(_WIN32)
TEST(D88DiffCommandTest, AReportThatCannotBeWrittenIsTrouble) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the shell that redirects the output cannot run under the launcher";
  }
  TempDir dir;
  const Bytes image = BuildDisk(Base());
  WriteFile(dir.Path() / kImageA, image);
  WriteFile(dir.Path() / kImageB, image);
  for (const char* option : {"--json", "--"}) {
    const ProcessResult result = RunProcess("/bin/sh",
                                            {"-c", "exec \"$0\" \"$1\" \"$2\" \"$3\" >/dev/full",
                                             D88DIFF_PATH, option, kImageA, kImageB},
                                            dir.Path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "d88diff: cannot write the report: No space left on device\n");
  }
}
#endif

}  // namespace

}  // namespace tasvek_test
