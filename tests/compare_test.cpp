// The comparison as a value: two images built from bytes, opened from memory and surveyed,
// compared, and the differences found in each case of a table, with the line that d88diff's
// text gives for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/image_compare.h"
#include "d88/d88_reader.h"
#include "report/diff_report.h"
#include "survey/survey_image.h"
#include "tests/image_builder.h"

namespace tasvek_test::compare_test {

// A track of `count` 128-byte records R 1..count, each claiming `count` as the track's count.
TrackData Track(int track, int count) {
  TrackData t{track, {}};
  t.records.reserve(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    Bytes data(128);
    for (std::size_t i = 0; i < data.size(); ++i) {
      data[i] = static_cast<unsigned char>(track * 31 + r * 7 + static_cast<int>(i));
    }
    t.records.push_back(SectorRecord{track >> 1, track & 1, r, 0, count, -1, data});
  }
  return t;
}

DiskData Disk(const std::vector<TrackData>& tracks) {
  DiskData d;
  d.name = "CMP";
  d.tracks = tracks;
  return d;
}

Bytes Image(const std::vector<DiskData>& disks) {
  std::vector<Bytes> built;
  built.reserve(disks.size());
  for (const DiskData& d : disks) {
    built.push_back(BuildDisk(d));
  }
  return Concat(built);
}

struct CompareCase {
  const char* what;
  Bytes a;
  Bytes b;
  int disk;          // the disk of the one difference listed
  const char* line;  // its line in the text
};

TEST(CompareTest, FindsEachDifferenceOnItsDiskAndTrack) {
  const DiskData first = Disk({Track(0, 4)});
  const DiskData second = Disk({Track(0, 4), Track(1, 2)});
  DiskData secondChanged = second;
  secondChanged.tracks[0].records[1].data[5] ^= 0xFF;
  DiskData oneRecordLess = first;
  oneRecordLess.tracks[0].records.pop_back();
  for (SectorRecord& r : oneRecordLess.tracks[0].records) {
    r.sectorCount = 3;
  }
  const std::vector<CompareCase> cases = {
      {"a data byte on the second disk", Image({first, second}), Image({first, secondChanged}), 1,
       "disk 1 track 0 R 2: 1 data byte differs at offset 0x05"},
      {"a track of one record only in A", Image({Disk({Track(0, 4), Track(1, 1)})}), Image({first}),
       0, "disk 0 track 1: only in A, 1 record"},
      {"a track of two records only in B", Image({first}), Image({second}), 0,
       "disk 0 track 1: only in B, 2 records"},
      {"a record only in A", Image({first}), Image({oneRecordLess}), 0,
       "disk 0 track 0 R 4: only in A"},
  };
  for (const CompareCase& c : cases) {
    D88Reader readerA;
    D88Reader readerB;
    ASSERT_TRUE(readerA.OpenMemory(c.a.data(), c.a.size()));
    ASSERT_TRUE(readerB.OpenMemory(c.b.data(), c.b.size()));
    const ImageSurvey a = SurveyImage(readerA, SurveyDigest::kWithout);
    const ImageSurvey b = SurveyImage(readerB, SurveyDigest::kWithout);
    const Comparison comparison = CompareImages(readerA, a, readerB, b);
    EXPECT_EQ(comparison.differenceCount, 1) << c.what;
    ASSERT_EQ(comparison.differences.size(), 1u) << c.what;
    EXPECT_EQ(comparison.differences[0].disk, c.disk) << c.what;
    EXPECT_EQ(ComparisonStatus(comparison), 1) << c.what;
    const std::string text = "\n" + DiffText(comparison);
    EXPECT_NE(text.find(std::string("\n") + c.line + '\n'), std::string::npos) << c.what << ":\n"
                                                                               << text;
  }
}

}  // namespace tasvek_test::compare_test
