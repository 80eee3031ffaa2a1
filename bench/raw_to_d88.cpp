// Wraps a raw sector image, as mformat writes one, into a D88 image of one disk, with the
// tests' image builder: track index c * heads + h, sectors R 1 on.
//
//   raw_to_d88 RAW CYLINDERS HEADS SECTORS N MEDIA OUT      (MEDIA in hex: 20 for 2HD)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/image_builder.h"
#include "tests/temp_dir.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    static_cast<void>(
        std::fputs("Usage: raw_to_d88 RAW CYLINDERS HEADS SECTORS N MEDIA OUT\n", stderr));
    return 1;
  }
  const tasvek_test::Bytes raw = tasvek_test::ReadFile(argv[1]);
  tasvek_test::RawGeometry g;
  g.cylinders = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  g.heads = static_cast<int>(std::strtol(argv[3], nullptr, 10));
  g.sectorsPerTrack = static_cast<int>(std::strtol(argv[4], nullptr, 10));
  g.n = static_cast<int>(std::strtol(argv[5], nullptr, 10));
  g.mediaType = static_cast<int>(std::strtol(argv[6], nullptr, 16));
  const std::size_t expected = static_cast<std::size_t>(g.cylinders) *
                               static_cast<std::size_t>(g.heads) *
                               static_cast<std::size_t>(g.sectorsPerTrack) * (128u << g.n);
  if (raw.size() != expected) {
    static_cast<void>(std::fprintf(stderr, "raw_to_d88: %s holds %zu bytes, not %zu\n", argv[1],
                                   raw.size(), expected));
    return 1;
  }
  tasvek_test::WriteFile(argv[7], tasvek_test::BuildDisk(tasvek_test::DiskOfRawImage(raw, g)));
  return 0;
}
