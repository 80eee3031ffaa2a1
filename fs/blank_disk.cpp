#include "fs/blank_disk.h"

#include <algorithm>
#include <cstdint>

#include "d88/d88_layout.h"

namespace {

void PutLe(std::vector<unsigned char>& image, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    image[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
  }
}

std::size_t SectorBytes(const BlankGeometry& geometry) { return std::size_t{128} << geometry.n; }

std::size_t TrackBytes(const BlankGeometry& geometry) {
  return static_cast<std::size_t>(geometry.sectorsPerTrack) *
         (d88::kSectorHeaderSize + SectorBytes(geometry));
}

}  // namespace

std::size_t BlankSectorOffset(const BlankGeometry& geometry, int track, int r) {
  return d88::kHeaderSize + static_cast<std::size_t>(track) * TrackBytes(geometry) +
         static_cast<std::size_t>(r - 1) * (d88::kSectorHeaderSize + SectorBytes(geometry)) +
         d88::kSectorHeaderSize;
}

bool BuildBlankDisk(const BlankGeometry& geometry, const std::string& name, unsigned char fill,
                    std::vector<unsigned char>& image) {
  const int tracks = geometry.cylinders * geometry.heads;
  if (name.size() > static_cast<std::size_t>(d88::kDiskNameSize) || tracks <= 0 ||
      tracks > d88::kTrackCount || geometry.sectorsPerTrack <= 0 || geometry.n < 0 ||
      geometry.n > 3) {
    return false;
  }
  const std::size_t size =
      d88::kHeaderSize + static_cast<std::size_t>(tracks) * TrackBytes(geometry);
  image.assign(size, 0);
  std::copy(name.begin(), name.end(), image.begin() + d88::kDiskNameOffset);
  image[d88::kMediaTypeOffset] = static_cast<unsigned char>(geometry.mediaType);
  PutLe(image, d88::kDiskSizeOffset, static_cast<std::uint32_t>(size), 4);
  for (int t = 0; t < tracks; ++t) {
    const std::size_t start = d88::kHeaderSize + static_cast<std::size_t>(t) * TrackBytes(geometry);
    PutLe(image, d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t),
          static_cast<std::uint32_t>(start), 4);
    for (int r = 1; r <= geometry.sectorsPerTrack; ++r) {
      const std::size_t data = BlankSectorOffset(geometry, t, r);
      const std::size_t header = data - d88::kSectorHeaderSize;
      image[header + d88::kRecordCylinderOffset] = static_cast<unsigned char>(t / geometry.heads);
      image[header + d88::kRecordHeadOffset] = static_cast<unsigned char>(t % geometry.heads);
      image[header + d88::kRecordSectorOffset] = static_cast<unsigned char>(r);
      image[header + d88::kRecordSizeCodeOffset] = static_cast<unsigned char>(geometry.n);
      PutLe(image, header + d88::kRecordSectorCountOffset,
            static_cast<std::uint32_t>(geometry.sectorsPerTrack), 2);
      PutLe(image, header + d88::kRecordDataSizeOffset,
            static_cast<std::uint32_t>(SectorBytes(geometry)), 2);
      std::fill(image.begin() + static_cast<std::ptrdiff_t>(data),
                image.begin() + static_cast<std::ptrdiff_t>(data + SectorBytes(geometry)), fill);
    }
  }
  return true;
}
