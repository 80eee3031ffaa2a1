// The survey as a value: images built from bytes, opened from memory, and what SurveyImage
// finds in each, row by row of a table; the digest of the sector data against its documented
// framing; and two surveys on two threads at once (run under ThreadSanitizer by
// .ci/hardening).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/digests.h"
#include "survey/survey_image.h"
#include "tests/data_framing.h"
#include "tests/image_builder.h"

namespace tasvek_test::survey_test {

// The survey in a line that a table row can state: the format, the disks, each listed track
// as T:RECORDS (with "s" when its counts are stored byte-swapped), the notes with their facts
// and the problems' kinds.
std::string Summary(const ImageSurvey& s) {
  std::string text = s.format.d88 ? "d88" : "not_d88";
  text += " disks " + std::to_string(s.disks.size());
  for (const DiskFacts& d : s.disks) {
    text += " |";
    for (const TrackFacts& t : d.tracks) {
      text += ' ' + std::to_string(t.track) + ':' + std::to_string(t.records.size()) +
              (t.countsSwapped ? "s" : "");
    }
  }
  for (const Note& n : s.notes) {
    text += " note " + n.kind;
    for (const auto& [key, value] : n.facts) {
      text += ' ' + key + '=' + std::to_string(value);
    }
  }
  for (const Problem& p : s.problems) {
    text += " problem " + p.kind;
  }
  return text;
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
  const char* summary;
};

TEST(SurveyTest, FindsWhatEachImageHolds) {
  DiskData swappedOne;
  swappedOne.tracks.push_back(TrackOfRecords(0, 1, 0x0100));
  DiskData swappedOneThenMore = swappedOne;
  swappedOneThenMore.tracks.push_back(TrackOfRecords(1, 4, 4));
  const Bytes one = BuildDisk(OneTrackDisk());
  const std::uint32_t oneSize = static_cast<std::uint32_t>(one.size());
  const std::vector<SurveyCase> cases = {
      {"a sound disk", one, "d88 disks 1 | 0:4"},
      {"a track of one record storing its count 1 byte-swapped, alone", BuildDisk(swappedOne),
       "d88 disks 1 | 0:1s note swapped_sector_counts tracks=1"},
      {"... and followed by another track", BuildDisk(swappedOneThenMore),
       "d88 disks 1 | 0:1s 1:4 note swapped_sector_counts tracks=1"},
      {"exactly one unused entry holding the disk size", WithTrackOffset(one, 5, oneSize),
       "d88 disks 1 | 0:4 note unused_entries_at_disk_end entries=1"},
      {"a disk size over 64 MiB with reserved bytes set", WithDiskSize(one, (64u << 20) + 1, true),
       "not_d88 disks 0"},
      {"a disk size of 64 MiB with reserved bytes set", WithDiskSize(one, 64u << 20, true),
       "d88 disks 1 | 0:4 problem disk_size_past_end"},
      {"a disk size over 64 MiB with the reserved bytes zero",
       WithDiskSize(one, (64u << 20) + 1, false), "d88 disks 1 | 0:4 problem disk_size_past_end"},
  };
  D88Reader reader;
  for (const SurveyCase& c : cases) {
    EXPECT_EQ(Summary(SurveyOf(c.image, reader)), c.summary) << c.what;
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

// Two readers on two threads, each surveying its own image again and again, find what each
// finds alone: the survey keeps nothing of its own between calls.
TEST(SurveyThreadsTest, TwoSurveysOnTwoThreadsGiveWhatEachGivesAlone) {
  DiskData damaged = CutTracksOnly('A');
  RemoveTrack(damaged, 36);
  damaged.tracks[3].records[4].status = 0xB0;
  const std::vector<Bytes> images = {BuildDisk(CutTracksOnly('B')), BuildDisk(damaged)};
  std::vector<std::string> alone;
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
    alone.push_back(Summary(s));
    cutAlone.push_back(cutText(s));
  }
  ASSERT_NE(cutAlone[0], cutAlone[1]);
  std::vector<std::string> together[2];
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      // A reader is too large for a thread's stack.
      const auto reader = std::make_unique<D88Reader>();
      for (int round = 0; round < 20; ++round) {
        const ImageSurvey s = SurveyOf(images[static_cast<std::size_t>(k)], *reader);
        together[k].push_back(Summary(s) + '#' + cutText(s));
      }
    });
  }
  for (std::thread& t : threads) {
    t.join();
  }
  for (int k = 0; k < 2; ++k) {
    for (const std::string& got : together[k]) {
      EXPECT_EQ(got,
                alone[static_cast<std::size_t>(k)] + '#' + cutAlone[static_cast<std::size_t>(k)]);
    }
  }
}

}  // namespace tasvek_test::survey_test
