// Writes the project's sample image: one standard two-sided 40-cylinder disk whose every
// sector holds text naming its track, sector and row.
#include <cstdio>

#include "tests/image_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: make_sample_image OUTPUT\n", stderr));
    return 1;
  }
  tasvek_test::DiskData disk = tasvek_test::StandardDisk('A', 80);
  disk.name = "TASVEK SAMPLE";
  const tasvek_test::Bytes image = tasvek_test::BuildDisk(disk);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool wrote = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !wrote) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
