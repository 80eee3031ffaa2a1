// The survey as a value: images built from bytes, opened from memory, and what SurveyImage
// finds in each, row by row of a table (the format's kind, the kinds and values of the notes
// and problems, whose words survey_words_test.cpp holds); the digest of the sector data
// against its documented framing; and two surveys on two threads at once (run under
// ThreadSanitizer by .ci/hardening).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/digests.h"
#include "survey/survey_image.h"
#include "tests/data_framing.h"
#include "tests/image_builder.h"

// A problem or a note as the number of its kind and its place, for a failure's message; the
// row's description tells the rest.
void PrintTo(const Problem& p, std::ostream* out) {
  *out << "problem of kind " << p.facts.index() << " on disk " << p.disk << " track " << p.track;
}

void PrintTo(const Note& n, std::ostream* out) {
  *out << "note of kind " << n.facts.index() << " on disk " << n.disk;
}

namespace tasvek_test::survey_test {

// The disks of the survey in a line that a table row can state: each listed track as
// T:RECORDS (with "s" when its counts are stored byte-swapped).
std::string Summary(const ImageSurvey& s) {
  std::string text = "disks " + std::to_string(s.disks.size());
  for (const DiskFacts& d : s.disks) {
    text += " |";
    for (const TrackFacts& t : d.tracks) {
      text += ' ' + std::to_string(t.track) + ':' + std::to_string(t.records.size()) +
              (t.countsSwapped ? "s" : "");
    }
  }
  return text;
}

// The whole survey but its cut: its format, Summary, its notes and its problems.
struct Whole {
  FileKind format;
  std::string summary;
  std::vector<Note> notes;
  std::vector<Problem> problems;
};
Whole WholeOf(const ImageSurvey& s) { return {s.format.kind, Summary(s), s.notes, s.problems}; }
bool operator==(const Whole& a, const Whole& b) {
  return a.format == b.format && a.summary == b.summary && a.notes == b.notes &&
         a.problems == b.problems;
}

ImageSurvey SurveyOf(const Bytes& image, D88Reader& reader) {
  EXPECT_TRUE(reader.OpenMemory(image.data(), image.size()));
  return SurveyImage(reader);
}

// One track of `count` 128-byte records of sector count `storedCount`, IDs C 0 H 0 R 1...
TrackData TrackOfRecords(int track, int count, int storedCount) {
  TrackData t{track, {}};
  t.records.reserve(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    t.records.push_back(
        SectorRecord{track >> 1, track & 1, r, 0, storedCount, -1, Bytes(128, 0xE5)});
  }
  return t;
}

// A disk of one track of 4 sound records.
DiskData OneTrackDisk() {
  DiskData disk;
  disk.name = "ONE";
  disk.tracks.push_back(TrackOfRecords(0, 4, 4));
  return disk;
}

Bytes WithTrackOffset(Bytes image, int track, std::uint32_t offset) {
  PutLe32(image, 0x20 + 4 * static_cast<std::size_t>(track), offset);
  return image;
}

Bytes WithDiskSize(Bytes image, std::uint32_t size, bool reservedNonZero) {
  PutLe32(image, 0x1C, size);
  if (reservedNonZero) {
    image[0x11] = 0x55;
  }
  return image;
}

struct SurveyCase {
  const char* what;
  Bytes image;
  FileKind format;
  const char* summary;
  std::vector<Note> notes;
  std::vector<Problem> problems;
};

TEST(SurveyTest, FindsWhatEachImageHolds) {
  DiskData swappedOne;
  swappedOne.tracks.push_back(TrackOfRecords(0, 1, 0x0100));
  DiskData swappedOneThenMore = swappedOne;
  swappedOneThenMore.tracks.push_back(TrackOfRecords(1, 4, 4));
  DiskData sameIds = OneTrackDisk();
  sameIds.tracks[0].records[2].r = 1;
  sameIds.tracks[0].records[3].r = 1;
  DiskData countsDiffer = OneTrackDisk();
  countsDiffer.tracks[0].records[1].sectorCount = 9;
  countsDiffer.tracks[0].records[2].sectorCount = 5;
  const Bytes one = BuildDisk(OneTrackDisk());
  const std::uint32_t oneSize = static_cast<std::uint32_t>(one.size());
  ASSERT_EQ(oneSize, 0x2B0u + 4 * (16 + 128));
  const Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0};
  DiskData headerAlone;
  headerAlone.name = "EMPTY";
  const Bytes header = BuildDisk(headerAlone);
  ASSERT_EQ(header.size(), 688u);
  headerAlone.name = "PK\x03\x04";
  const Bytes zipNamed = WithTrackOffset(BuildDisk(headerAlone), 0, 688);
  const std::vector<SurveyCase> cases = {
      {"a sound disk", one, FileKind::kD88, "disks 1 | 0:4", {}, {}},
      {"a track of one record storing its count 1 byte-swapped, alone",
       BuildDisk(swappedOne),
       FileKind::kD88,
       "disks 1 | 0:1s",
       {{0, note::SwappedSectorCounts{1}}},
       {}},
      {"... and followed by another track",
       BuildDisk(swappedOneThenMore),
       FileKind::kD88,
       "disks 1 | 0:1s 1:4",
       {{0, note::SwappedSectorCounts{1}}},
       {}},
      {"exactly one unused entry holding the disk size",
       WithTrackOffset(one, 5, oneSize),
       FileKind::kD88,
       "disks 1 | 0:4",
       {{0, note::UnusedEntriesAtDiskEnd{1, 1264}}},
       {}},
      {"a disk size over 64 MiB with reserved bytes set",
       WithDiskSize(one, (64u << 20) + 1, true),
       FileKind::kNoDiskHeader,
       "disks 0",
       {},
       {}},
      {"a disk size of 64 MiB with reserved bytes set",
       WithDiskSize(one, 64u << 20, true),
       FileKind::kD88,
       "disks 1 | 0:4",
       {},
       {{0, -1, problem::DiskSizePastEnd{0x4000000, 1264}}}},
      {"a disk size over 64 MiB with the reserved bytes zero",
       WithDiskSize(one, (64u << 20) + 1, false),
       FileKind::kD88,
       "disks 1 | 0:4",
       {},
       {{0, -1, problem::DiskSizePastEnd{0x4000001, 1264}}}},
      {"one ID on three records: the first two and one more",
       BuildDisk(sameIds),
       FileKind::kD88,
       "disks 1 | 0:4",
       {},
       {{0, 0, problem::DuplicateId{0, 0, 1, 0, 0, 2, 1}}}},
      {"records claiming three sector counts: listed, not stopped, then the counts ascending",
       BuildDisk(countsDiffer),
       FileKind::kD88,
       "disks 1 | 0:4",
       {},
       {{0, 0, problem::CountMismatch{4, false, {4, 5, 9}}}}},
      {"a track offset past the disk",
       WithTrackOffset(one, 7, 0x100000),
       FileKind::kD88,
       "disks 1 | 0:4",
       {},
       {{0, 7, problem::TrackOffsetPastDisk{0x100000, 1264}}}},
      {"300 bytes of 0x1A after the disk",
       Concat({one, Bytes(300, 0x1A)}),
       FileKind::kD88,
       "disks 1 | 0:4",
       {{-1, note::TrailingPadding{1264, 300, 0x1A}}},
       {}},
      {"a ZIP archive's first bytes", zip, FileKind::kZip, "disks 0", {}, {}},
      {"exactly one entry past a 2D disk's 84 tracks, pointing into track 0",
       WithTrackOffset(one, 84, 0x2B0 + 16),
       FileKind::kD88,
       "disks 1 | 0:4",
       {{0, note::LeftoverEntries{1, 84}}},
       {}},
      // A disk size of exactly the header's 688 bytes: a disk of no track, one a writer
      // never formatted, whatever else tells the header.
      {"a disk of its header alone",
       header,
       FileKind::kD88,
       "disks 1 |",
       {{0, note::UnformattedDisk{}}},
       {}},
      {"... with reserved bytes set",
       WithDiskSize(header, 688, true),
       FileKind::kD88,
       "disks 1 |",
       {{0, note::UnformattedDisk{}}},
       {}},
      {"... a byte shorter, with reserved bytes set",
       WithDiskSize(header, 687, true),
       FileKind::kNoDiskHeader,
       "disks 0",
       {},
       {}},
      {"... named like a ZIP archive, its one entry the disk size",
       zipNamed,
       FileKind::kD88,
       "disks 1 |",
       {{0, note::UnusedEntriesAtDiskEnd{1, 688}}, {0, note::UnformattedDisk{}}},
       {}},
      {"... and 300 bytes of 0x1A after it",
       Concat({header, Bytes(300, 0x1A)}),
       FileKind::kD88,
       "disks 1 |",
       {{0, note::UnformattedDisk{}}, {-1, note::TrailingPadding{688, 300, 0x1A}}},
       {}},
  };
  D88Reader reader;
  for (const SurveyCase& c : cases) {
    const ImageSurvey s = SurveyOf(c.image, reader);
    EXPECT_EQ(s.format.kind, c.format) << c.what;
    EXPECT_EQ(Summary(s), c.summary) << c.what;
    EXPECT_EQ(s.notes, c.notes) << c.what;
    EXPECT_EQ(s.problems, c.problems) << c.what;
  }
}

// A track of records of `sizes` bytes of data each, all of density `density`; the sector
// count is the number of records.
TrackData TrackOfData(int track, int density, const std::vector<int>& sizes) {
  TrackData t{track, {}};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SectorRecord record{track >> 1,
                        track & 1,
                        static_cast<int>(i) + 1,
                        1,
                        static_cast<int>(sizes.size()),
                        -1,
                        Bytes(static_cast<std::size_t>(sizes[i]), 0xE5)};
    record.density = density;
    t.records.push_back(record);
  }
  return t;
}

// The records of `a` and then those of `b` as one track, `a`'s, each claiming the count of all.
TrackData Joined(TrackData a, const TrackData& b) {
  a.records.insert(a.records.end(), b.records.begin(), b.records.end());
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    a.records[i].r = static_cast<int>(i) + 1;
    a.records[i].sectorCount = static_cast<int>(a.records.size());
  }
  return a;
}

struct DensityCase {
  const char* what;
  int mediaType;
  std::vector<TrackData> tracks;
  std::vector<Note> notes;
};

// A track holds 6250 bytes in MFM and 3125 in FM at 250 kbit/s and 300 rpm (2D, 2DD, 1D,
// 1DD), 10416 and 5208 at 500 kbit/s and 360 rpm (2HD); records of one density that hold more
// data are noted, but for a low-rate track over 6250 bytes, which the media type's note names.
TEST(SurveyTest, NotesRecordsOfADensityThatHoldMoreDataThanSuchATrackCan) {
  const int fm = 0x40;
  const int mfm = 0x00;
  const std::vector<int> sixteenOf256(16, 256);
  const DensityCase cases[] = {
      {"16 FM records of 256 bytes on 2D",
       0x00,
       {TrackOfData(0, fm, sixteenOf256)},
       {{0, note::DensityMismatch{0x00, 0x40, 1, 4096, 3125}}}},
      {"3125 bytes of FM on 2D: a full track", 0x00, {TrackOfData(0, fm, {3125})}, {}},
      {"3126 bytes of FM on 2DD",
       0x10,
       {TrackOfData(0, fm, {3126})},
       {{0, note::DensityMismatch{0x10, 0x40, 1, 3126, 3125}}}},
      {"16 FM records of 256 bytes on 1D",
       0x30,
       {TrackOfData(0, fm, sixteenOf256)},
       {{0, note::DensityMismatch{0x30, 0x40, 1, 4096, 3125}}}},
      {"two tracks over on 1DD: the most of them",
       0x40,
       {TrackOfData(0, fm, {3500}), TrackOfData(1, fm, sixteenOf256), TrackOfData(2, fm, {2048})},
       {{0, note::DensityMismatch{0x40, 0x40, 2, 4096, 3125}}}},
      {"26 FM records of 128 bytes on 2HD",
       0x20,
       {TrackOfData(0, fm, std::vector<int>(26, 128))},
       {}},
      {"5208 bytes of FM on 2HD", 0x20, {TrackOfData(0, fm, {5208})}, {}},
      {"5209 bytes of FM on 2HD",
       0x20,
       {TrackOfData(0, fm, {5209})},
       {{0, note::DensityMismatch{0x20, 0x40, 1, 5209, 5208}}}},
      {"10416 bytes of MFM on 2HD", 0x20, {TrackOfData(0, mfm, {10416})}, {}},
      {"10417 bytes of MFM on 2HD",
       0x20,
       {TrackOfData(0, mfm, {10417})},
       {{0, note::DensityMismatch{0x20, 0x00, 1, 10417, 10416}}}},
      {"6250 bytes of MFM on 2D", 0x00, {TrackOfData(0, mfm, {6250})}, {}},
      {"7000 bytes of MFM on 2D: the media type's note alone",
       0x00,
       {TrackOfData(0, mfm, {7000})},
       {{0, note::MediaTypeMismatch{0x00, 1, 7000}}}},
      {"7000 bytes of FM on 2D: the media type's note alone",
       0x00,
       {TrackOfData(0, fm, {7000})},
       {{0, note::MediaTypeMismatch{0x00, 1, 7000}}}},
      {"3000 bytes of each density on one 2D track",
       0x00,
       {Joined(TrackOfData(0, fm, {3000}), TrackOfData(0, mfm, {3000}))},
       {}},
      {"FM over on a media type of no known rate", 0x41, {TrackOfData(0, fm, sixteenOf256)}, {}},
  };
  D88Reader reader;
  for (const DensityCase& c : cases) {
    DiskData disk;
    disk.mediaType = c.mediaType;
    disk.tracks = c.tracks;
    const ImageSurvey s = SurveyOf(BuildDisk(disk), reader);
    EXPECT_EQ(s.notes, c.notes) << c.what;
    EXPECT_EQ(s.problems, std::vector<Problem>{}) << c.what;
  }
}

TEST(SurveyTest, DigestsTheSectorDataOfEveryDiskAsItsFramingSays) {
  if (!HaveSha1()) {
    GTEST_SKIP() << "built without a SHA-1 library";
  }
  DiskData first = OneTrackDisk();
  DiskData second = OneTrackDisk();
  second.name = "TWO";
  second.tracks.push_back(TrackOfRecords(1, 2, 2));
  DiskData changedLast = second;
  changedLast.tracks[1].records[1].data[127] ^= 1;
  D88Reader reader;
  for (const std::vector<DiskData>& disks :
       {std::vector<DiskData>{first}, std::vector<DiskData>{first, second},
        std::vector<DiskData>{first, changedLast}}) {
    std::vector<Bytes> built;
    built.reserve(disks.size());
    for (const DiskData& d : disks) {
      built.push_back(BuildDisk(d));
    }
    const ImageSurvey s = SurveyOf(Concat(built), reader);
    EXPECT_EQ(s.data.sha1, FramedDataSha1(disks)) << disks.size() << " disks";
  }
  // The last disk's data are hashed too: a bit flipped there changes the digest.
  EXPECT_NE(FramedDataSha1({first, second}), FramedDataSha1({first, changedLast}));
}

// Zero-filled slots hold no sector: a dump that keeps one for each track it never formatted
// (one of them also named by a second entry) digests as one that stores no such track, on
// the first disk and on a second one alike.
TEST(SurveyTest, LeavesUnformattedTracksOutOfTheDigest) {
  if (!HaveSha1()) {
    GTEST_SKIP() << "built without a SHA-1 library";
  }
  const DiskData first = OneTrackDisk();
  const Bytes compact = BuildDisk(first);
  const Bytes slotted = WithZeroSlots(compact, 80, 83, 0x1600);
  const Bytes shared = WithTrackOffset(slotted, 81, static_cast<std::uint32_t>(compact.size()));
  const std::string digest = FramedDataSha1({first});
  const std::string twoDisks = FramedDataSha1({first, first});
  D88Reader reader;
  const ImageSurvey s = SurveyOf(slotted, reader);
  EXPECT_EQ(Summary(s), "disks 1 | 0:4 80:0 81:0 82:0 83:0");
  EXPECT_EQ(s.data.sha1, digest);
  EXPECT_EQ(SurveyOf(shared, reader).data.sha1, digest);
  EXPECT_EQ(SurveyOf(Concat({compact, slotted}), reader).data.sha1, twoDisks);
  EXPECT_EQ(SurveyOf(Concat({slotted, shared}), reader).data.sha1, twoDisks);
}

// Two readers on two threads, each surveying its own image again and again, find what each
// finds alone: the survey keeps nothing of its own between calls.
TEST(SurveyThreadsTest, TwoSurveysOnTwoThreadsGiveWhatEachGivesAlone) {
  DiskData damaged = CutTracksOnly('A');
  RemoveTrack(damaged, 36);
  damaged.tracks[3].records[4].status = 0xB0;
  const std::vector<Bytes> images = {BuildDisk(CutTracksOnly('B')), BuildDisk(damaged)};
  std::vector<Whole> alone;
  std::vector<std::string> cutAlone;
  const auto cutText = [](const ImageSurvey& s) {
    std::string text;
    for (const CutFacts& c : s.cut) {
      text += std::to_string(static_cast<int>(c.result)) + ' ' + std::to_string(c.bytesRead) + ' ' +
              std::to_string(static_cast<int>(c.cause)) + ' ' + std::to_string(c.flagged.size()) +
              ';';
    }
    return text + s.data.sha1;
  };
  for (const Bytes& image : images) {
    D88Reader reader;
    const ImageSurvey s = SurveyOf(image, reader);
    alone.push_back(WholeOf(s));
    cutAlone.push_back(cutText(s));
  }
  ASSERT_NE(cutAlone[0], cutAlone[1]);
  std::vector<std::pair<Whole, std::string>> together[2];
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      // A reader is too large for a thread's stack.
      const auto reader = std::make_unique<D88Reader>();
      for (int round = 0; round < 20; ++round) {
        const ImageSurvey s = SurveyOf(images[static_cast<std::size_t>(k)], *reader);
        together[k].emplace_back(WholeOf(s), cutText(s));
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (int k = 0; k < 2; ++k) {
    for (const auto& [whole, cut] : together[k]) {
      EXPECT_TRUE(whole == alone[static_cast<std::size_t>(k)]) << whole.summary;
      EXPECT_EQ(cut, cutAlone[static_cast<std::size_t>(k)]);
    }
  }
}

}  // namespace tasvek_test::survey_test
