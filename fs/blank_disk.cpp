#include "fs/blank_disk.h"

#include <algorithm>
#include <cstddef>

#include "d88/d88_layout.h"

namespace {

constexpr int kMaxSectorsPerTrack = 255;  // R is one byte

void PutLe16(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutLe32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

std::int64_t TrackBytes(const BlankGeometry& g) {
  return std::int64_t{g.sectorsPerTrack} * (d88::kSectorHeaderSize + (128 << g.n));
}

}  // namespace

std::int64_t BlankSectorOffset(const BlankGeometry& g, int track, int r) {
  return d88::kHeaderSize + std::int64_t{track} * TrackBytes(g) +
         std::int64_t{r - 1} * (d88::kSectorHeaderSize + (128 << g.n)) + d88::kSectorHeaderSize;
}

bool BlankDisk(const BlankGeometry& g, const std::string& name, unsigned char fill,
               std::vector<unsigned char>& image) {
  image.clear();
  if (name.size() > static_cast<std::size_t>(d88::kDiskNameSize) || g.tracks < 1 ||
      g.tracks > d88::kTrackCount || g.sectorsPerTrack < 1 ||
      g.sectorsPerTrack > kMaxSectorsPerTrack || g.n < 0 || g.n > 3) {
    return false;
  }
  const std::int64_t size = d88::kHeaderSize + std::int64_t{g.tracks} * TrackBytes(g);
  image.assign(static_cast<std::size_t>(size), fill);
  std::fill(image.begin(), image.begin() + d88::kHeaderSize, 0);
  for (std::size_t i = 0; i < name.size(); ++i) {
    image[d88::kDiskNameOffset + i] = static_cast<unsigned char>(name[i]);
  }
  image[d88::kMediaTypeOffset] = static_cast<unsigned char>(g.mediaType);
  PutLe32(image, d88::kDiskSizeOffset, static_cast<std::uint32_t>(size));
  for (int t = 0; t < g.tracks; ++t) {
    const std::int64_t start = d88::kHeaderSize + std::int64_t{t} * TrackBytes(g);
    PutLe32(image,
            static_cast<std::size_t>(d88::kTrackTableOffset) + 4 * static_cast<std::size_t>(t),
            static_cast<std::uint32_t>(start));
    for (int s = 0; s < g.sectorsPerTrack; ++s) {
      const auto at = static_cast<std::size_t>(BlankSectorOffset(g, t, s + 1)) -
                      static_cast<std::size_t>(d88::kSectorHeaderSize);
      std::fill(image.begin() + static_cast<std::ptrdiff_t>(at),
                image.begin() + static_cast<std::ptrdiff_t>(at) + d88::kSectorHeaderSize, 0);
      image[at + d88::kRecordCylinderOffset] = static_cast<unsigned char>(d88::CylinderOfTrack(t));
      image[at + d88::kRecordHeadOffset] = static_cast<unsigned char>(d88::HeadOfTrack(t));
      image[at + d88::kRecordSectorOffset] = static_cast<unsigned char>(s + 1);
      image[at + d88::kRecordSizeCodeOffset] = static_cast<unsigned char>(g.n);
      PutLe16(image, at + d88::kRecordSectorCountOffset,
              static_cast<std::uint32_t>(g.sectorsPerTrack));
      PutLe16(image, at + d88::kRecordDataSizeOffset, static_cast<std::uint32_t>(128 << g.n));
    }
  }
  return true;
}
