// The bounds of d88info's report on images built to reach them: a track's listing limit, the
// image's record budget, disks and tracks that repeat earlier ones, cut sectors too far into
// their track to be checked, and an image whose size cannot be found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

// For each track of the JSON report's first disk from track `from` on: its track,
// listing_complete, listing_stop, number of records listed, start and end, as
// "[63, true, null, 256, 258736, 262832]", separated by spaces.
std::string TrackListings(const std::string& json, int from) {
  const std::string disks = JsonDisks(json);
  const std::vector<std::string> tracks = JsonValues(disks, "track");
  const std::vector<std::string> complete = JsonValues(disks, "listing_complete");
  const std::vector<std::string> stops = JsonValues(disks, "listing_stop");
  const std::vector<std::string> records = JsonArrays(disks, "records");
  const std::vector<std::string> starts = JsonValues(disks, "start");
  const std::vector<std::string> ends = JsonValues(disks, "end");
  std::string text;
  // The disk's own start comes first.
  for (std::size_t i = 0; i < tracks.size() && i < ends.size(); ++i) {
    if (std::stoi(tracks[i]) < from) {
      continue;
    }
    const std::string& listed = records[i];
    const long count = listed.empty() ? 0 : std::count(listed.begin(), listed.end(), '{');
    text += std::string(text.empty() ? "" : " ") + "[" + tracks[i] + ", " + complete[i] + ", " +
            stops[i] + ", " + std::to_string(count) + ", " + starts[i + 1] + ", " + ends[i] + "]";
  }
  return text;
}

}  // namespace

TEST(D88InfoBoundsTest, ListsATrackUpToItsLimitAndSaysWhereTheListingStopped) {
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

TEST(D88InfoBoundsTest, StopsListingOnceTheImagesRecordBudgetIsSpent) {
  // Tracks 0 to 65 of 16-byte records, about 270 KB: the budget is 16384 records. With 256
  // records in track 0, tracks 0 to 63 spend it exactly; with 100, it runs out in track 64.
  struct BudgetCase {
    int firstTrackRecords;
    std::string lines;  // from the line of track 63 to the end of the disk
    // For tracks 63 to 65 of the JSON: track, listing_complete, listing_stop, the records
    // listed, start and end. A track not listed ends where it starts.
    const char* json;
  };
  const BudgetCase cases[] = {
      {256,
       "  tracks 0-63 (C 0-31): 256 records, N 1, R 0-255, data size 0\n"
       "  tracks 64-65 (C 32 H 0-1): not listed, the report's record budget is spent\n",
       "[63, true, null, 256, 258736, 262832] [64, false, budget, 0, 262832, 262832] "
       "[65, false, budget, 0, 266928, 266928]"},
      {100,
       "  tracks 1-63 (C 0-31): 256 records, N 1, R 0-255, data size 0\n"
       "  track 64 (C 32 H 0): 156 records or more, the listing stops there (the report's record "
       "budget is spent), N 1, R 0-155, data size 0, sector count 256\n"
       "  track 65 (C 32 H 1): not listed, the report's record budget is spent\n",
       "[63, true, null, 256, 256240, 260336] [64, false, budget, 156, 260336, 262832] "
       "[65, false, budget, 0, 264432, 264432]"},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.firstTrackRecords);
    DiskData disk;
    for (int t = 0; t < 66; ++t) {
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
    EXPECT_NE(result.out.find(c.lines + "\ncut by"), std::string::npos) << result.out;
    const std::size_t at = result.out.find("\nproblems\n");
    EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at),
              "\nproblems\n  disk 0 track 64: report_budget_spent, the report lists at most 16384 "
              "records of an image; the listings stop here\n");
    EXPECT_EQ(TrackListings(RunInfoJson(image).out, 63), c.json);
  }
}

TEST(D88InfoBoundsTest, ShowsADiskOrTrackThatStartsWhereAnEarlierOneDoesOnlyOnce) {
  // A disk size of 0 makes all 64 disks start at 0; tracks 2 to 4 start where track 0 does.
  Bytes image = BuildDisk(SmallDisk());
  for (const int t : {2, 3, 4}) {
    PutLe32(image, 0x20 + 4 * static_cast<std::size_t>(t), 688);
  }
  const ProcessResult tracks = RunInfo(image);
  EXPECT_NE(tracks.out.find("\n  tracks 0-1 (C 0 H 0-1): 4 records, N 0, R 1-4\n"
                            "  tracks 2-4 (C 1-2): starts where track 0 of disk 0 starts, at "
                            "offset 688 (0x2B0): the same records\n\ncut by"),
            std::string::npos)
      << tracks.out;
  // The JSON keeps one object a track, each with the track it repeats.
  const std::string json = RunInfoJson(image).out;
  for (const char* const track : {
           R"({"track":2,"c":1,"h":0,"unformatted":false,"offset":688,"start":688,)",
           R"({"track":3,"c":1,"h":1,"unformatted":false,"offset":688,"start":688,)",
           R"({"track":4,"c":2,"h":0,"unformatted":false,"offset":688,"start":688,)",
       }) {
    EXPECT_NE(json.find(std::string(track) +
                        R"("listing":"starts where track 0 of disk 0 starts, at offset 688 )"
                        R"((0x2B0): the same records","record_notes":[],"grouped_from":2,)"
                        R"j("line_head":"tracks 2-4 (C 1-2)",)j"
                        R"("same_as":{"disk":0,"track":0},"listing_complete":false,)"
                        R"("listing_stop":"same_as","records":[]})"),
              std::string::npos)
        << track << '\n'
        << json;
  }

  PutLe32(image, 0x1C, 0);
  const ProcessResult disks = RunInfo(image);
  std::string repeated;
  for (int d = 1; d < 64; ++d) {
    repeated +=
        "\ndisk " + std::to_string(d) + "\n  start: 0 (0x0), the same as disk 0's: shown there\n";
  }
  EXPECT_NE(
      disks.out.find("\n  write protect: 0x00 (not protected)\n  file system: none recognised\n"
                     "  tracks: none\n" +
                     repeated + "\ncut by tasvek"),
      std::string::npos)
      << disks.out;
  EXPECT_EQ(disks.out.rfind("image: image.d88\nformat: D88\ndisks: 64\n", 0), 0u);
}

TEST(D88InfoBoundsTest, BudgetsARecordForEvery128BytesOfALargeImage) {
  // 164 tracks of 256 records of 16 bytes, 41984 records, in a disk padded to 2,200,000
  // bytes: the budget is 2200000 / 128 = 17187 records, which runs out after 35 records of
  // track 67.
  DiskData disk;
  for (int t = 0; t < 164; ++t) {
    TrackData track{t, {}};
    for (int i = 0; i < 256; ++i) {
      track.records.push_back(SectorRecord{t >> 1, t & 1, i, 1, 256, -1, {}});
    }
    disk.tracks.push_back(track);
  }
  Bytes image = BuildDisk(disk);
  image.resize(2200000, 0xE5);
  PutLe32(image, 0x1C, 2200000);
  const ProcessResult result = RunInfo(image);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("\n  tracks 0-66 (C 0-33): 256 records, N 1, R 0-255, data size 0\n"
                            "  track 67 (C 33 H 1): 35 records or more, the listing stops there "
                            "(the report's record budget is spent), N 1, R 0-34, data size 0, "
                            "sector count 256\n"
                            "  tracks 68-163 (C 34-81): not listed, the report's record budget is "
                            "spent\n"),
            std::string::npos)
      << result.out;
  const std::size_t at = result.out.find("\nproblems\n");
  EXPECT_EQ(at == std::string::npos ? "" : result.out.substr(at),
            "\nproblems\n  disk 0 track 67: report_budget_spent, the report lists at most 17187 "
            "records of an image; the listings stop here\n");
}

TEST(D88InfoBoundsTest, CountsTheCutSectorsTooFarIntoTheirTrackAsUnchecked) {
  // Track 2 holds its first `before` sectors, then `filler` records of another ID, then the
  // rest: a sector whose record lies more than 65536 records into the track is read by
  // tasvek but not checked for flags.
  struct FarCase {
    int before;
    int filler;
    const char* prog;
  };
  const FarCase cases[] = {
      {15, 65520, "whole run present"},
      {15, 65521,
       "whole run present; 1 sector not checked for flags, its record lies too far into its "
       "track"},
      {1, 65535,
       "whole run present; 15 sectors not checked for flags, their records lie too far into "
       "their tracks"},
  };
  for (const FarCase& c : cases) {
    SCOPED_TRACE(c.filler);
    DiskData disk = CutTracksOnly('A');
    std::vector<SectorRecord>& records = disk.tracks[0].records;
    ASSERT_EQ(disk.tracks[0].track, 2);
    // A sector count of 1 ends no scan past the first record.
    records.insert(records.begin() + c.before, static_cast<std::size_t>(c.filler),
                   SectorRecord{0, 0, 0, 0, 1, -1, {}});
    const ProcessResult result = RunInfo(BuildDisk(disk));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(
        result.out.find("\n  PROG: track 2 sector 1, 47104 bytes: " + std::string(c.prog) + "\n"),
        std::string::npos)
        << CutSection(result.out);
  }
}

#if defined(__linux__)
TEST(D88InfoBoundsTest, DoesNotReadTheRunsOfAnImageWhoseSizeCannotBeFound) {
  // /dev/zero has no end, and reads as one header of zeros after another: no disk, so that
  // nothing of it is read past its first header and the report ends.
  TempDir dir;
  const ProcessResult text = RunProcess(D88INFO_PATH, {"/dev/zero"}, dir.Path());
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(
      WithoutDigests(text.out).rfind("image: /dev/zero\nformat: not a D88 image (zero bytes)\n", 0),
      0u)
      << text.out;
  EXPECT_EQ(CutSection(text.out), "");
  const ProcessResult json = RunProcess(D88INFO_PATH, {"--json", "/dev/zero"}, dir.Path());
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_TRUE(IsJsonLines(json.out));
  EXPECT_NE(
      json.out.find(R"(,"disks":[],"cut_read":false,"cut_note":null,"cut_needs_unpacking":false,)"
                    R"("cut":[],"notes":[],)"
                    R"("problems":[]})"),
      std::string::npos)
      << json.out;
}
#endif

}  // namespace tasvek_test
