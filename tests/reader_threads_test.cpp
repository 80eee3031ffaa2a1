// Readers on threads of their own at once give what each gives alone: the library keeps no
// state outside its readers. Run under ThreadSanitizer by .ci/hardening, which makes any shared
// state that two readers touch a failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/reader_transcript.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

using Transcript = std::vector<std::string>;

// How one reader opens its image: the file at `path`, or `bytes` in memory.
struct Opening {
  std::string path;
  const Bytes* bytes;
};

Transcript Alone(const Opening& opening) {
  // A reader is too large for a thread's stack.
  const auto reader = std::make_unique<D88Reader>();
  const bool opened = opening.bytes != nullptr
                          ? reader->OpenMemory(opening.bytes->data(), opening.bytes->size())
                          : reader->Open(opening.path.c_str());
  return opened ? reader_transcript::Transcript(*reader) : Transcript{"not opened"};
}

TEST(ReaderThreadsTest, TwoReadersAtOnceGiveWhatEachGivesAlone) {
  const TempDir dir;
  DiskData damaged = CutTracksOnly('B');
  damaged.tracks[3].records[4].sectorCount = 0;
  damaged.tracks[5].records[2].data.resize(100);
  const Bytes first = Concat({BuildDisk(CutTracksOnly('A')), BuildDisk(damaged)});
  const Bytes second = BuildDisk(StandardDisk('C', 6));
  WriteFile(dir.File("first.d88"), first);
  WriteFile(dir.File("second.d88"), second);
  const Opening firstFile{dir.File("first.d88"), nullptr};
  const Opening secondFile{dir.File("second.d88"), nullptr};
  const Opening firstMemory{"", &first};
  const Opening secondMemory{"", &second};
  // Two files, two images in memory, one file and its bytes in memory, one file twice, the
  // same bytes twice.
  const std::pair<Opening, Opening> pairs[] = {
      {firstFile, secondFile}, {firstMemory, secondMemory}, {firstFile, firstMemory},
      {firstFile, firstFile},  {firstMemory, firstMemory},
  };
  for (const auto& pair : pairs) {
    const Opening& a = pair.first;
    const Opening& b = pair.second;
    const Transcript aloneA = Alone(a);
    const Transcript aloneB = Alone(b);
    Transcript atOnceA;
    Transcript atOnceB;
    std::thread threadA([&] { atOnceA = Alone(a); });
    std::thread threadB([&] { atOnceB = Alone(b); });
    threadA.join();
    threadB.join();
    EXPECT_EQ(reader_transcript::FirstDifference(aloneA, atOnceA), "");
    EXPECT_EQ(reader_transcript::FirstDifference(aloneB, atOnceB), "");
  }
}

}  // namespace

}  // namespace tasvek_test
