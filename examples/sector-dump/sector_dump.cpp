// sector-dump IMAGE TRACK R: a hex dump of sector R of track TRACK on the first disk of a D88
// image. The sector is found by its ID as the track lists it, so its C, H and N need not be
// known. A small program on the installed D88Reader library.
#include <d88/d88_reader.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A record's data size is a 16-bit field, and so is a track's sector count.
constexpr int kMaxData = 0xFFFF;
constexpr int kMaxRecords = 0xFFFF;
// Four ID bytes a record.
constexpr int kMaxIdBytes = 4 * kMaxRecords;

// A decimal number from `min` to `max` in `text`; false for anything else.
bool ParseNumber(const char* text, long min, long max, int* value) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || number < min || number > max) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

// Sixteen bytes a line: the offset, the bytes in hex, then as text with a dot for each byte
// that is not printable ASCII.
void PrintHexDump(const unsigned char* bytes, int length) {
  for (int offset = 0; offset < length; offset += 16) {
    std::printf("%08x ", static_cast<unsigned>(offset));
    for (int i = offset; i < offset + 16; ++i) {
      if (i < length) {
        std::printf(" %02x", bytes[i]);
      } else {
        std::printf("   ");
      }
    }
    std::printf("  |");
    for (int i = offset; i < offset + 16 && i < length; ++i) {
      std::putchar(bytes[i] >= 0x20 && bytes[i] < 0x7F ? bytes[i] : '.');
    }
    std::printf("|\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int track = 0;
  int r = 0;
  if (argc != 4 || !ParseNumber(argv[2], 0, 163, &track) || !ParseNumber(argv[3], 0, 255, &r)) {
    static_cast<void>(
        std::fputs("Usage: sector-dump IMAGE TRACK R  (TRACK 0-163, R 0-255)\n", stderr));
    return 1;
  }
  const char* image = argv[1];
  D88Reader reader;
  if (!reader.Open(image)) {
    static_cast<void>(std::fprintf(stderr, "sector-dump: cannot open %s\n", image));
    return 1;
  }
  if (!reader.SelectDisk(0)) {
    static_cast<void>(std::fprintf(stderr, "sector-dump: %s holds no complete disk\n", image));
    return 1;
  }

  // The IDs (C, H, R, N) of the track's records in file order; the first with number R wins.
  std::vector<unsigned char> ids(kMaxIdBytes);
  const int listed = reader.ListSectorIds(track, ids.data(), kMaxIdBytes);
  if (listed == 0) {
    static_cast<void>(std::fprintf(stderr, "sector-dump: track %d holds no sectors\n", track));
    return 1;
  }
  int found = 0;
  while (found < listed && ids[found + 2] != r) {
    found += 4;
  }
  if (found == listed) {
    static_cast<void>(std::fprintf(stderr, "sector-dump: track %d has no sector %d\n", track, r));
    return 1;
  }
  const int c = ids[found];
  const int h = ids[found + 1];
  const int n = ids[found + 3];

  std::vector<unsigned char> data(kMaxData);
  const int length = reader.ReadSector(track, c, h, r, n, data.data(), kMaxData);
  std::printf("track %d, sector ID C %d H %d R %d N %d: %d bytes", track, c, h, r, n, length);
  // Size codes above 7 are beyond any real floppy and beyond a 16-bit data size.
  if (n <= 7 && length < (128 << n)) {
    std::printf(", %d short of its size %d", (128 << n) - length, 128 << n);
  }
  std::printf("\n");
  PrintHexDump(data.data(), length);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
