// Writes the hostile images that bench/d88info-bounds runs d88info and tasvek on, each about
// 1 MB, into the given directory:
//   shared-chain.d88  64 disks of size 688 whose tracks all point at the next disk, so that
//                     every listing runs through the later headers into one chain of 16-byte
//                     records that never end a track
//   zero-count.d88    one disk of 164 standard tracks whose records all carry sector count 0
//   overlapping.d88   one disk whose 164 tracks start at 164 places in one such chain
//   worst-cut.d88     one disk whose tracks all start at one chain of 16-byte records before
//                     the sectors of the cut table, so that each sector read scans the chain
//   worst-cut-4mb.d88 the same, 4 MB
//   random.d88        1 MB of pseudo-random bytes
#include <cstdint>
#include <cstdio>
#include <string>

#include "cut/cut_table.h"
#include "d88/d88_layout.h"
#include "tests/image_builder.h"

namespace {

using tasvek_test::BuildDisk;
using tasvek_test::Bytes;
using tasvek_test::DiskData;
using tasvek_test::PutLe32;
using tasvek_test::RecordBytes;
using tasvek_test::SectorRecord;
using tasvek_test::SectorText;
using tasvek_test::StandardDisk;
using tasvek_test::TrackData;
using tasvek_test::XorshiftBytes;

constexpr std::size_t kImageSize = 1 << 20;

bool WriteImage(const std::string& path, const Bytes& image) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool wrote = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !wrote) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

// Records of 16 bytes, without data, whose ID no read asks for and whose sector count never
// ends a listing or a scan that starts at the first of them: 0, or 65535 but for the record
// whose index would reach it.
void AppendChain(Bytes& image, std::size_t records, int sectorCount) {
  for (std::size_t i = 0; i < records; ++i) {
    const int count = sectorCount == 65535 && i == 65534 ? 1 : sectorCount;
    const Bytes bytes = RecordBytes(SectorRecord{0xFF, 0xFF, 0xFF, 0xFF, count, -1, {}});
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
}

void PointAllTracks(Bytes& image, std::size_t diskStart, std::uint32_t offset) {
  for (int t = 0; t < d88::kTrackCount; ++t) {
    PutLe32(image, diskStart + d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t), offset);
  }
}

Bytes SharedChain() {
  Bytes image;
  for (int disk = 0; disk < d88::kMaxDisks; ++disk) {
    const std::size_t start = image.size();
    image.resize(start + d88::kHeaderSize, 0);
    PutLe32(image, start + d88::kDiskSizeOffset, d88::kHeaderSize);
    PointAllTracks(image, start, d88::kHeaderSize);
  }
  AppendChain(image, (kImageSize - image.size()) / d88::kSectorHeaderSize, 0);
  return image;
}

Bytes ZeroCount() {
  DiskData disk = StandardDisk('Z', d88::kTrackCount);
  for (TrackData& track : disk.tracks) {
    for (SectorRecord& record : track.records) {
      record.sectorCount = 0;
    }
  }
  return BuildDisk(disk);
}

Bytes Overlapping() {
  Bytes image(d88::kHeaderSize, 0);
  for (int t = 0; t < d88::kTrackCount; ++t) {
    PutLe32(image, d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t),
            static_cast<std::uint32_t>(d88::kHeaderSize + d88::kSectorHeaderSize * t));
  }
  AppendChain(image, (kImageSize - image.size()) / d88::kSectorHeaderSize, 0);
  PutLe32(image, d88::kDiskSizeOffset, static_cast<std::uint32_t>(image.size()));
  return image;
}

Bytes WorstCut(std::size_t imageSize) {
  Bytes image(d88::kHeaderSize, 0);
  PointAllTracks(image, 0, d88::kHeaderSize);
  // The cut table's sectors, 195 of 272 bytes, come after the chain, which every scan passes.
  Bytes sectors;
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    int track = entry.track;
    int r = entry.sector;
    for (int read = 0; read < entry.offset + entry.length; read += 128 << kCutSizeCode) {
      SectorRecord record{
          d88::CylinderOfTrack(track), d88::HeadOfTrack(track), r, kCutSizeCode, 65535, -1,
          SectorText('W', track, r)};
      const Bytes bytes = RecordBytes(record);
      sectors.insert(sectors.end(), bytes.begin(), bytes.end());
      if (++r > kCutLastSector) {
        r = kCutFirstSector;
        ++track;
      }
    }
  }
  AppendChain(image, (imageSize - image.size() - sectors.size()) / d88::kSectorHeaderSize, 65535);
  image.insert(image.end(), sectors.begin(), sectors.end());
  PutLe32(image, d88::kDiskSizeOffset, static_cast<std::uint32_t>(image.size()));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: make_hostile_images DIRECTORY\n", stderr));
    return 1;
  }
  const std::string dir = argv[1];
  const bool wrote = WriteImage(dir + "/shared-chain.d88", SharedChain()) &&
                     WriteImage(dir + "/zero-count.d88", ZeroCount()) &&
                     WriteImage(dir + "/overlapping.d88", Overlapping()) &&
                     WriteImage(dir + "/worst-cut.d88", WorstCut(kImageSize)) &&
                     WriteImage(dir + "/worst-cut-4mb.d88", WorstCut(4 * kImageSize)) &&
                     WriteImage(dir + "/random.d88", XorshiftBytes(kImageSize));
  return wrote ? 0 : 1;
}
