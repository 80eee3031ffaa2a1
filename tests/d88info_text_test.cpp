// d88info's text report on images built from bytes: the exact bytes of its disks, tracks,
// records, cut verdicts and problems. Its verdict on each cut entry is checked against what
// tasvek really writes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

// The report's lines for the tracks of CutTracksOnly.
const char kCutTrackLines[] =
    "  tracks 2-13 (C 1-6): 16 records, N 1, R 1-16\n"
    "  tracks 34-36 (C 17-18): 16 records, N 1, R 1-16\n";

struct ExpectedProblem {
  int disk;
  int track;  // -1 for the whole disk
  const char* kind;
  const char* detail;
};

// The name, result, bytes read and the flagged sectors' fields of each cut entry of a JSON
// report, as [["PROG", "whole", 47104, [[3, 1, 1, 5, 1, 176, 0, 0, 256], ...]], ...].
std::string CutEntriesJson(const std::string& json) {
  const std::string cut = json.substr(json.find("\"cut\":["));
  const std::vector<std::string> names = JsonValues(cut, "name");
  const std::vector<std::string> results = JsonValues(cut, "result");
  const std::vector<std::string> bytesRead = JsonValues(cut, "bytes_read");
  const std::vector<std::string> flagged = JsonArrays(cut, "flagged");
  std::string text = "[";
  for (std::size_t i = 0; i < names.size() && i < flagged.size(); ++i) {
    text += std::string(i == 0 ? "" : ", ") + "[\"" + names[i] + "\", \"" + results[i] + "\", " +
            bytesRead[i] + ", [";
    const char* const keys[] = {"track",  "c",       "h",       "r",        "n",
                                "status", "deleted", "density", "data_size"};
    std::vector<std::vector<std::string>> fields;
    for (const char* key : keys) {
      fields.push_back(JsonValues(flagged[i], key));
    }
    for (std::size_t s = 0; s < fields[0].size(); ++s) {
      text += s == 0 ? "[" : ", [";
      for (std::size_t k = 0; k < fields.size(); ++k) {
        text += (k == 0 ? "" : ", ") + (s < fields[k].size() ? fields[k][s] : "?");
      }
      text += ']';
    }
    text += "]]";
  }
  return text + ']';
}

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

int BytesReadByVerdict(const std::string& verdictAndFlags, int length) {
  const std::string verdict = verdictAndFlags.substr(0, verdictAndFlags.find("; "));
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

}  // namespace

TEST(D88InfoTextTest, ReportsAFullImage) {
  DiskData disk = CutTracksOnly('A');
  disk.name = "FULL";
  const Bytes image = BuildDisk(disk);
  const ProcessResult result = RunInfo(image);
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected =
      "image: image.d88\nformat: D88\ndisks: 1\n\ndisk 0\n  start: 0 (0x0)\n  size: " +
      SizeText(image.size()) +
      "\n  name: \"FULL\"\n  media type: 0x00 (2D)\n"
      "  write protect: 0x00 (not protected)\n"
      "  file system: none recognised\n";
  expected += kCutTrackLines;
  expected +=
      "\ncut by tasvek from disk 0\n"
      "  PROG: track 2 sector 1, 47104 bytes: whole run present\n"
      "  OP: track 35 sector 15, 1280 bytes: whole run present\n"
      "  CAST: track 34 sector 8, 1536 bytes: whole run present\n";
  EXPECT_EQ(result.out, expected);
}

TEST(D88InfoTextTest, ReportsSeveralDisksAndTheirTracks) {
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

  // Values without a name are shown in hex alone.
  DiskData fourth;
  fourth.name = "FOURTH";
  fourth.mediaType = 0x41;
  fourth.writeProtect = 0x5A;

  const Bytes firstBytes = BuildDisk(first);
  const Bytes secondBytes = BuildDisk(second);
  const Bytes thirdBytes = BuildDisk(third);
  ASSERT_EQ(firstBytes.size(), 688u + 11 * 16 + 3 * 16 + 16);
  const ProcessResult result =
      RunInfo(Concat({firstBytes, secondBytes, thirdBytes, BuildDisk(fourth)}));
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected =
      "image: image.d88\n"
      "format: D88\n"
      "disks: 4\n"
      "\n"
      "disk 0\n"
      "  start: 0 (0x0)\n"
      "  size: 928 (0x3A0)\n"
      "  name: \"FIRST\"\n"
      "  media type: 0x10 (2DD)\n"
      "  write protect: 0x00 (not protected)\n"
      "  file system: none recognised\n"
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
      "  file system: none recognised\n"
      "  tracks: none, an unformatted disk: the track table names no track\n"
      "\n"
      "disk 2\n"
      "  start: 1616 (0x650)\n"
      "  size: " +
      SizeText(thirdBytes.size()) +
      "\n"
      "  name: \"THIRD\"\n"
      "  media type: 0x30 (1D)\n"
      "  write protect: 0x00 (not protected)\n"
      "  file system: none recognised\n";
  expected += kCutTrackLines;
  expected += "\ndisk 3\n  start: " + SizeText(1616 + thirdBytes.size()) +
              "\n  size: 688 (0x2B0)\n  name: \"FOURTH\"\n  media type: 0x41\n"
              "  write protect: 0x5A\n  file system: none recognised\n"
              "  tracks: none, an unformatted disk: the track table names no track\n";
  expected += std::string("\ncut by tasvek from disk 0\n") + kPassedOverLines;
  expected +=
      "\nnotes\n"
      "  disk 1: unformatted_disk, the track table names no track: a disk never formatted, which "
      "holds no sector\n"
      "  disk 3: unformatted_disk, the track table names no track: a disk never formatted, which "
      "holds no sector\n";
  EXPECT_EQ(result.out, expected);
}

TEST(D88InfoTextTest, TellsWhatTasvekCutsFromADamagedImage) {
  const CutCase cases[] = {
      {"track 5 missing: PROG breaks off at its first sector",
       [](DiskData& d) { RemoveTrack(d, 5); },
       "breaks off at sector C 2 H 1 R 1 N 1 of track 5, 12288 of 47104 bytes read, zeros after: "
       "the disk has no track 5",
       kWhole, kWhole},
      {"track 35 missing: OP passed over", [](DiskData& d) { RemoveTrack(d, 35); }, kWhole,
       "passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file: the disk has "
       "no track 35",
       kWhole},
      {"track 36 ends after sector 1: OP breaks off on the next cylinder",
       [](DiskData& d) { d.tracks[36].records.resize(1); }, kWhole,
       "breaks off at sector C 18 H 0 R 2 N 1 of track 36, 768 of 1280 bytes read, zeros after: "
       "track 36 holds no such sector",
       kWhole},
      {"a sector with too little data ends the run there",
       [](DiskData& d) { d.tracks[34].records[10].data.resize(255); }, kWhole, kWhole,
       "breaks off at sector C 17 H 0 R 11 N 1 of track 34, 768 of 1536 bytes read, zeros "
       "after: record 10 of track 34 holds less data than a sector"},
      {"a wrong ID: sector 8 of track 34 claims head 1",
       [](DiskData& d) { d.tracks[34].records[7].h = 1; }, kWhole, kWhole,
       "passed over, sector C 17 H 0 R 8 N 1 of track 34 cannot be read, no file: track 34 holds "
       "no such sector"},
      {"the last sector of the PROG run is missing",
       [](DiskData& d) { d.tracks[13].records.resize(7); },
       "breaks off at sector C 6 H 1 R 8 N 1 of track 13, 46848 of 47104 bytes read, zeros "
       "after: track 13 holds no such sector",
       kWhole, kWhole},
      {"flagged sectors of a whole run",
       [](DiskData& d) {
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
         d.tracks[35].records[15].status = 0xF0;
         d.tracks[35].records[15].deleted = 0x10;
         d.tracks[36].records.resize(1);
         d.tracks[36].records[0].status = 0x12;
         d.tracks[34].records[8].data.resize(300);
         d.tracks[34].records[9].deleted = 0x01;
         d.tracks[34].records[13].status = 0xA0;
       },
       kWhole,
       "breaks off at sector C 18 H 0 R 2 N 1 of track 36, 768 of 1280 bytes read, zeros after: "
       "track 36 holds no such sector; "
       "2 sectors flagged: track 35 R 16 no data mark and deleted data, track 36 R 1 status 0x12",
       "whole run present; 2 sectors flagged: track 34 R 9 data size 300, track 34 R 10 mark "
       "0x01",
       R"([["PROG", "whole", 47104, []], ["OP", "broken", 768, )"
       R"([[35, 17, 1, 16, 1, 240, 16, 0, 256], [36, 18, 0, 1, 1, 18, 0, 0, 256]]], )"
       R"(["CAST", "whole", 1536, [[34, 17, 0, 9, 1, 0, 0, 0, 300], )"
       R"([34, 17, 0, 10, 1, 0, 1, 0, 256]]]])"},
      {"one flagged sector", [](DiskData& d) { d.tracks[35].records[14].status = 0xB0; }, kWhole,
       "whole run present; 1 sector flagged: track 35 R 15 data CRC error", kWhole},
      {"none of the runs' tracks: tracks 0 and 1 alone", [](DiskData& d) { d.tracks.resize(2); },
       "passed over, sector C 1 H 0 R 1 N 1 of track 2 cannot be read, no file: the disk has no "
       "track 2",
       "passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no file: the disk has "
       "no track 35",
       "passed over, sector C 17 H 0 R 8 N 1 of track 34 cannot be read, no file: the disk has "
       "no track 34"},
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
    // The JSON carries each verdict in the text report's words, without the flagged sectors.
    const auto verdictOnly = [](const std::string& verdictAndFlags) {
      return verdictAndFlags.substr(0, verdictAndFlags.find("; "));
    };
    const std::string json = RunInfoJson(image).out;
    EXPECT_EQ(
        JsonValues(json, "verdict"),
        (std::vector<std::string>{verdictOnly(c.prog), verdictOnly(c.op), verdictOnly(c.cast)}));
    if (c.cutJson != nullptr) {
      EXPECT_EQ(CutEntriesJson(json), c.cutJson);
    }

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

struct FillCase {
  const char* what;
  std::function<void(DiskData&)> change;
  std::string cut;                     // the cut section's lines after its heading
  std::vector<std::string> fillBytes;  // the JSON's fill_byte of PROG, OP and CAST
};

// A run that is one byte value throughout, as a freshly formatted disk's 0xE5 is, is said to
// be one: it is no program. The bytes are those of the file tasvek writes, zeros after a
// break included.
TEST(D88InfoTextTest, NamesACutFileOfOneByteValueThroughout) {
  const auto fill = [](unsigned char value) {
    return [value](DiskData& d) {
      for (TrackData& t : d.tracks) {
        for (SectorRecord& r : t.records) {
          r.data.assign(r.data.size(), value);
        }
      }
    };
  };
  const std::string prog = "  PROG: track 2 sector 1, 47104 bytes: whole run present";
  const std::string op = "\n  OP: track 35 sector 15, 1280 bytes: ";
  const std::string cast = "\n  CAST: track 34 sector 8, 1536 bytes: whole run present";
  const FillCase cases[] = {
      {"every sector 0xE5",
       fill(0xE5),
       prog + "; every byte 0xE5" + op + "whole run present; every byte 0xE5" + cast +
           "; every byte 0xE5\n",
       {"229", "229", "229"}},
      {"every sector 0xE5 but one byte of PROG's last",
       [&fill](DiskData& d) {
         fill(0xE5)(d);
         d.tracks[11].records[7].data[255] = 0xE6;  // track 13 R 8
       },
       prog + op + "whole run present; every byte 0xE5" + cast + "; every byte 0xE5\n",
       {"null", "229", "229"}},
      {"every sector zero, and OP broken off: zeros after the zeros read",
       [&fill](DiskData& d) {
         fill(0x00)(d);
         RemoveTrack(d, 36);
       },
       prog + "; every byte 0x00" + op +
           "breaks off at sector C 18 H 0 R 1 N 1 of track 36, 512 of 1280 bytes read, zeros "
           "after: the disk has no track 36; every byte 0x00" +
           cast + "; every byte 0x00\n",
       {"0", "0", "0"}},
      {"sectors of 0xE5 and OP broken off: zeros after",
       [&fill](DiskData& d) {
         fill(0xE5)(d);
         RemoveTrack(d, 36);
       },
       prog + "; every byte 0xE5" + op +
           "breaks off at sector C 18 H 0 R 1 N 1 of track 36, 512 of 1280 bytes read, zeros "
           "after: the disk has no track 36" +
           cast + "; every byte 0xE5\n",
       {"229", "null", "229"}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = CutTracksOnly('A');
    c.change(disk);
    const Bytes image = BuildDisk(disk);
    EXPECT_EQ(CutSection(RunInfo(image).out), "cut by tasvek from disk 0\n" + c.cut);
    EXPECT_EQ(JsonValues(RunInfoJson(image).out, "fill_byte"), c.fillBytes);
  }
}

// A disk of its header alone, whose track table names no track, reads as a disk never
// formatted, in the disk's lines and in a note of the text and the JSON.
TEST(D88InfoTextTest, ReadsADiskWhoseTableNamesNoTrackAsUnformatted) {
  DiskData empty;
  empty.name = "BLANK";
  const Bytes image = Concat({BuildDisk(CutTracksOnly('A')), BuildDisk(empty)});
  const ProcessResult text = RunInfo(image);
  EXPECT_NE(text.out.find("  write protect: 0x00 (not protected)\n"
                          "  file system: none recognised\n"
                          "  tracks: none, an unformatted disk: the track table names no track\n"
                          "\ncut by tasvek from disk 0\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.substr(text.out.find("\nnotes\n")),
            "\nnotes\n  disk 1: unformatted_disk, the track table names no track: a disk never "
            "formatted, which holds no sector\n");
  const std::string json = RunInfoJson(image).out;
  EXPECT_NE(json.find(",\"tracks\":[],\"file_system\":{\"kind\":null,\"reason\":\"not_recognised\","
                      "\"files\":null,\"free_bytes\":null}}],\"cut_read\":true,"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(",\"notes\":[{\"kind\":\"unformatted_disk\",\"disk\":1,\"detail\":"
                      "\"the track table names no track: a disk never formatted, which holds no "
                      "sector\"}],\"problems\":[]}\n"),
            std::string::npos)
      << json;
}

TEST(D88InfoTextTest, EscapesEveryByteOfANameThatATerminalCouldTakeAsControl) {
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
    EXPECT_NE(result.out.find("\n  name: \"" + c.shown + "\"\n"), std::string::npos) << result.out;
  }
}

TEST(D88InfoTextTest, ListsWhatIsWrongWithAnImage) {
  struct ProblemCase {
    const char* what;
    std::function<void(DiskData&)> damage;    // applied to SmallDisk
    std::function<void(Bytes&)> damageBytes;  // then to its bytes
    std::vector<ExpectedProblem> problems;
  };
  const auto none = [](Bytes&) {};
  const auto noChange = [](DiskData&) {};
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
         d.tracks[1].records[2].r = 1;
         d.tracks[0].records[1].r = 3;
         d.tracks[0].records.push_back(d.tracks[0].records[1]);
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
      // An offset equal to the disk size marks an unused track; one short of it, none.
      {"a track that starts at the end of the file",
       noChange,
       [](Bytes& b) {
         PutLe32(b, 0x1C, 1850);
         PutLe32(b, 0x20 + 4 * 9, 1840);
       },
       {{0, -1, "disk_size_past_end",
         "the disk size 1850 (0x73A) reaches past the end of the file at 1840 (0x730)"},
        {0, 9, "track_unreadable", "no record header can be read at offset 1840 (0x730)"}}},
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
    for (const ExpectedProblem& p : c.problems) {
      const std::string track = p.track < 0 ? "" : " track " + std::to_string(p.track);
      section +=
          "  disk " + std::to_string(p.disk) + track + ": " + p.kind + ", " + p.detail + "\n";
      json += std::string(json.empty() ? "" : ",") + "{\"disk\":" + std::to_string(p.disk) +
              ",\"track\":" + (p.track < 0 ? "null" : std::to_string(p.track)) + ",\"kind\":\"" +
              p.kind + "\",\"detail\":\"" + p.detail + "\"}";
    }
    const std::size_t at = result.out.find("\nproblems\n");
    EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at + 10), section);
    EXPECT_EQ(JsonArrays(RunInfoJson(image).out, "problems"), std::vector<std::string>{json});
  }
}

TEST(D88InfoTextTest, ShowsOnlyTheSectorNumbersWhenEveryIdFitsTheTrack) {
  struct FormCase {
    const char* what;
    std::vector<TrackData> tracks;
    std::string lines;
  };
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
      {"size codes of 9 and more: 128 << 9 has no room in a data size field",
       {TrackData{0,
                  {SectorRecord{0, 0, 1, 1, 4, -1, Bytes(256, 0xE5)},
                   SectorRecord{0, 0, 2, 9, 4, -1, Bytes(100, 0xE5)},
                   SectorRecord{0, 0, 3, 10, 4, -1, Bytes(100, 0xE5)},
                   SectorRecord{0, 0, 4, 255, 4, -1, Bytes(100, 0xE5)}}}},
       "  track 0 (C 0 H 0): 4 records, C/H/R/N 0/0/1/1 0/0/2/9 0/0/3/10 0/0/4/255\n"
       "    record 1 (0/0/2/9): data size 100, nominal 65536\n"
       "    record 2 (0/0/3/10): data size 100, no nominal size\n"
       "    record 3 (0/0/4/255): data size 100, no nominal size\n"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk;
    disk.tracks = c.tracks;
    const ProcessResult result = RunInfo(BuildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    const std::size_t from = result.out.find("  track ");
    const std::size_t to = result.out.find("\ncut by tasvek");
    EXPECT_EQ(from == std::string::npos ? "" : result.out.substr(from, to - from), c.lines);
  }
}

TEST(D88InfoTextTest, ShowsAlikeConsecutiveTracksOnOneLine) {
  const auto standard = [](int track) {
    std::vector<std::array<int, 4>> ids;
    for (int r = 1; r <= 16; ++r) {
      ids.push_back({track >> 1, track & 1, r, 1});
    }
    return TrackOf(track, ids);
  };
  const auto tracks = [&standard](int first, int last) {
    std::vector<TrackData> list;
    for (int t = first; t <= last; ++t) {
      list.push_back(standard(t));
    }
    return list;
  };
  struct GroupCase {
    const char* what;
    std::vector<TrackData> tracks;
    std::string lines;
  };
  std::vector<TrackData> noted = tracks(0, 5);
  noted[3].records[4].status = 0xB0;
  std::vector<TrackData> gap = tracks(2, 3);
  gap.push_back(standard(5));
  std::vector<TrackData> unlike = tracks(0, 2);
  unlike[1].records.pop_back();
  for (SectorRecord& record : unlike[1].records) {
    record.sectorCount = 15;
  }
  const GroupCase cases[] = {
      {"a whole disk", tracks(0, 79), "  tracks 0-79 (C 0-39): 16 records, N 1, R 1-16\n"},
      {"the two sides of one cylinder", tracks(2, 3),
       "  tracks 2-3 (C 1 H 0-1): 16 records, N 1, R 1-16\n"},
      {"from head 1 to head 0", tracks(1, 4), "  tracks 1-4 (C 0-2): 16 records, N 1, R 1-16\n"},
      {"a track with record notes stands on its own, with its notes", noted,
       "  tracks 0-2 (C 0-1): 16 records, N 1, R 1-16\n"
       "  track 3 (C 1 H 1): 16 records, N 1, R 1-16\n"
       "    record 4 (1/1/5/1): status 0xB0 (data CRC error)\n"
       "  tracks 4-5 (C 2 H 0-1): 16 records, N 1, R 1-16\n"},
      {"a missing track ends the line", gap,
       "  tracks 2-3 (C 1 H 0-1): 16 records, N 1, R 1-16\n"
       "  track 5 (C 2 H 1): 16 records, N 1, R 1-16\n"},
      {"a track that reads otherwise", unlike,
       "  track 0 (C 0 H 0): 16 records, N 1, R 1-16\n"
       "  track 1 (C 0 H 1): 15 records, N 1, R 1-15\n"
       "  track 2 (C 1 H 0): 16 records, N 1, R 1-16\n"},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk;
    disk.tracks = c.tracks;
    const Bytes image = BuildDisk(disk);
    const ProcessResult result = RunInfo(image);
    EXPECT_EQ(result.exitStatus, 0);
    const std::size_t from = result.out.find("  track");
    const std::size_t to = result.out.find("\ncut by tasvek");
    EXPECT_EQ(from == std::string::npos ? "" : result.out.substr(from, to - from), c.lines);
    // The JSON keeps one object a track, and tells which line shows it.
    const std::string disks = JsonDisks(RunInfoJson(image).out);
    EXPECT_EQ(JsonValues(disks, "track").size(), c.tracks.size());
  }
}

}  // namespace tasvek_test
