// Writes the images that bench/compare runs both extractors on, into the given directory:
//   std40.d88           one standard two-sided disk of 40 cylinders
//   std80.d88           one standard two-sided disk of 80 cylinders
//   disks64.d88         64 standard 40-cylinder disks back to back
//   std40-672.d88       std40.d88 as older writers store it: a header of 672 bytes whose track
//                       table ends after 160 entries, 348,832 bytes in all
//   hostile-K.d88       a standard 40-cylinder disk whose every track that the cut table needs
//                       holds K small records before its 16 sectors
//   hostile-K.records   two numbers: the records that a reader which seeks to the track and
//                       scans from its first record examines for the whole cut table, and the
//                       records in the needed tracks (what one pass over each of them examines)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_layout.h"
#include "tests/image_builder.h"

namespace {

using tasvek_test::BuildDisk;
using tasvek_test::Bytes;
using tasvek_test::Concat;
using tasvek_test::DiskData;
using tasvek_test::PutLe32;
using tasvek_test::SectorRecord;
using tasvek_test::StandardDisk;
using tasvek_test::TrackData;

constexpr int kStandardTracks = 80;
constexpr int kSectorsPerTrack = kCutLastSector - kCutFirstSector + 1;
constexpr int kSectorSize = 128 << kCutSizeCode;
constexpr int kHostileSizes[] = {2000, 4000, 8000};
constexpr int kFillerDataSize = 16;

bool Write(const std::string& path, const void* bytes, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool wrote = std::fwrite(bytes, 1, size, out) == size;
  if (std::fclose(out) != 0 || !wrote) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

bool WriteImage(const std::string& path, const Bytes& image) {
  return Write(path, image.data(), image.size());
}

// Calls visit(track, r) for each sector that the cut table reads, in the order it reads them.
template <typename Visit>
void ForEachCutSector(Visit visit) {
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    int track = entry.track;
    int r = entry.sector;
    const int sectors = (entry.offset + entry.length + kSectorSize - 1) / kSectorSize;
    for (int i = 0; i < sectors; ++i) {
      visit(track, r);
      if (++r > kCutLastSector) {
        r = kCutFirstSector;
        ++track;
      }
    }
  }
}

// Puts `fillers` records of an ID that nobody asks for (R = 0) before the sectors of every
// needed track; all records of such a track claim the new count.
bool WriteHostile(const std::string& dir, int fillers) {
  DiskData disk = StandardDisk('A', kStandardTracks);
  std::vector<bool> needed(d88::kTrackCount, false);
  std::int64_t scanned = 0;
  ForEachCutSector([&](int track, int r) {
    needed[static_cast<std::size_t>(track)] = true;
    scanned += fillers + (r - kCutFirstSector + 1);
  });
  std::int64_t inNeededTracks = 0;
  for (TrackData& track : disk.tracks) {
    if (!needed[static_cast<std::size_t>(track.track)]) {
      continue;
    }
    SectorRecord filler;
    filler.c = d88::CylinderOfTrack(track.track);
    filler.h = d88::HeadOfTrack(track.track);
    filler.r = 0;
    filler.data.assign(kFillerDataSize, 0xE5);
    std::vector<SectorRecord> records(static_cast<std::size_t>(fillers), filler);
    records.insert(records.end(), track.records.begin(), track.records.end());
    for (SectorRecord& record : records) {
      record.sectorCount = fillers + kSectorsPerTrack;
    }
    track.records = records;
    inNeededTracks += fillers + kSectorsPerTrack;
  }
  const std::string stem = dir + "/hostile-" + std::to_string(fillers);
  const std::string counts = std::to_string(scanned) + " " + std::to_string(inNeededTracks) + "\n";
  return WriteImage(stem + ".d88", BuildDisk(disk)) &&
         Write(stem + ".records", counts.data(), counts.size());
}

// The disk with its header cut to 0x2A0 bytes, so that entries 160 to 163 of a full table
// are the first record's bytes; the offsets of entries 0 to 159 and the disk size move with it.
Bytes ShortTable(Bytes image) {
  constexpr std::size_t kShortHeader = 0x2A0;
  constexpr std::size_t kShortEntries = 160;
  const auto moveBack = [&image](std::size_t at) {
    const std::uint32_t value = d88::ReadLe32(&image[at]);
    if (value != 0) {
      PutLe32(image, at, value - (d88::kHeaderSize - kShortHeader));
    }
  };
  moveBack(d88::kDiskSizeOffset);
  for (std::size_t t = 0; t < kShortEntries; ++t) {
    moveBack(d88::kTrackTableOffset + 4 * t);
  }
  image.erase(image.begin() + kShortHeader, image.begin() + d88::kHeaderSize);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: make_bench_images DIRECTORY\n", stderr));
    return 1;
  }
  const std::string dir = argv[1];
  std::vector<Bytes> disks;
  disks.reserve(d88::kMaxDisks);
  for (int i = 0; i < d88::kMaxDisks; ++i) {
    disks.push_back(BuildDisk(StandardDisk(static_cast<char>('A' + i % 26), kStandardTracks)));
  }
  bool ok = WriteImage(dir + "/std40.d88", disks[0]) &&
            WriteImage(dir + "/std80.d88", BuildDisk(StandardDisk('A', 2 * kStandardTracks))) &&
            WriteImage(dir + "/disks64.d88", Concat(disks)) &&
            WriteImage(dir + "/std40-672.d88", ShortTable(disks[0]));
  for (const int fillers : kHostileSizes) {
    ok = ok && WriteHostile(dir, fillers);
  }
  return ok ? 0 : 1;
}
