// The reader's own stop cause after each of tasvek's runs agrees with the cause that the cut
// survey finds by replaying the scan, on a table of damaged images.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "cut/cut_run.h"
#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "survey/cut_survey.h"
#include "tests/image_builder.h"

namespace tasvek_test {

namespace {

struct SurveyStopCase {
  const char* what;
  std::function<void(DiskData&)> change;
  std::function<void(Bytes&)> cut;
  D88ReadStop prog, op, cast;  // what the survey says of each entry
};

TEST(SurveyReadStopTest, TheReadersCauseIsTheSurveys) {
  const auto none = [](DiskData&) {};
  const auto keep = [](Bytes&) {};
  // The disk's tracks lie in the order 2..13, 34, 35, 36: these cut into track 36, OP's last.
  const auto dropFromEnd = [](std::size_t drop) {
    return [drop](Bytes& b) { b.resize(b.size() - drop); };
  };
  const auto record = [](int track, int index) {
    return [track, index](DiskData& d) -> SectorRecord& {
      for (TrackData& t : d.tracks) {
        if (t.track == track) {
          return t.records[static_cast<std::size_t>(index)];
        }
      }
      return d.tracks.front().records.front();
    };
  };
  const D88ReadStop whole = D88ReadStop::kNone;
  const SurveyStopCase cases[] = {
      {"a sound disk", none, keep, whole, whole, whole},
      {"no disk at all", none, [](Bytes& b) { b.clear(); }, D88ReadStop::kNoDisk,
       D88ReadStop::kNoDisk, D88ReadStop::kNoDisk},
      {"a missing track", [](DiskData& d) { RemoveTrack(d, 35); }, keep, whole,
       D88ReadStop::kNoTrack, whole},
      {"an offset past the disk", none,
       [](Bytes& b) { PutLe32(b, d88::kTrackTableOffset + 4 * 5, 0x7FFFFFF0u); },
       D88ReadStop::kOffsetPastDisk, whole, whole},
      {"a track at the end of the image", none,
       [](Bytes& b) {
         PutLe32(b, d88::kTrackTableOffset + 4 * 34, static_cast<std::uint32_t>(b.size()));
       },
       whole, whole, D88ReadStop::kTrackUnreadable},
      {"sector count 0", [&](DiskData& d) { record(3, 4)(d).sectorCount = 0; }, keep,
       D88ReadStop::kCountZeroEndsScan, whole, whole},
      {"no such sector", [&](DiskData& d) { record(34, 9)(d).r = 20; }, keep, whole, whole,
       D88ReadStop::kNoSuchId},
      {"the sector count ends the scan", [&](DiskData& d) { record(34, 3)(d).sectorCount = 4; },
       keep, whole, whole, D88ReadStop::kNoSuchId},
      {"short data", [&](DiskData& d) { record(12, 5)(d).data.resize(100); }, keep,
       D88ReadStop::kDataShort, whole, whole},
      {"data cut by the end of the image", none, dropFromEnd(13 * 272 + 100), whole,
       D88ReadStop::kEndOfFile, whole},
      {"a record header cut by the end of the image", none, dropFromEnd(14 * 272 + 256 + 8), whole,
       D88ReadStop::kEndOfFile, whole},
      {"a data size past the end of the image",
       [&](DiskData& d) { record(36, 1)(d).dataSize = 60000; }, keep, whole,
       D88ReadStop::kEndOfFile, whole},
  };
  for (const SurveyStopCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = CutTracksOnly('A');
    c.change(disk);
    Bytes image = BuildDisk(disk);
    c.cut(image);
    D88Reader surveyed;
    ASSERT_TRUE(surveyed.OpenMemory(image.data(), image.size()));
    const std::vector<CutFacts> facts = SurveyCut(surveyed);
    D88Reader read;
    ASSERT_TRUE(read.OpenMemory(image.data(), image.size()));
    PrepareCut(read);
    std::vector<unsigned char> buffer(kCutBufferSize);
    ASSERT_EQ(kCutEntryCount, 3) << "PROG, OP and CAST";
    ASSERT_EQ(facts.size(), std::size_t{3});
    for (int e = 0; e < kCutEntryCount; ++e) {
      const CutEntry& entry = kCutTable[e];
      SCOPED_TRACE(entry.name);
      const int got = ReadCutRun(read, entry, buffer.data());
      const CutFacts& f = facts[static_cast<std::size_t>(e)];
      const D88ReadStop expected[] = {c.prog, c.op, c.cast};
      ASSERT_EQ(f.cause, expected[e]) << "the row damages what it says";
      EXPECT_EQ(got == entry.offset + entry.length, f.result == RunResult::kWhole);
      EXPECT_EQ(read.GetLastReadStop(), f.cause);
      EXPECT_EQ(read.GetLastReadStopRecord(), f.causeRecord);
    }
  }
}

}  // namespace

}  // namespace tasvek_test
