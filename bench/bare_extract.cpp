// The limit that tasvek is measured against: the same three files cut from disk 0 of an image,
// with nothing around the work. It reads the disk header once, locates the records of each
// needed track once, in ascending file order, through one large window filled by pread, and
// writes each file with one write and the progress lines with one write at the end.
// Plain POSIX calls, no stdio and no allocation.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "d88/d88_layout.h"
#include "extract/cut_table.h"

namespace {

constexpr int kSectorSize = 128 << kCutSizeCode;
constexpr int kSectorsPerTrack = kCutLastSector - kCutFirstSector + 1;
constexpr std::int64_t kWindowSize = 1 << 16;

unsigned char window[kWindowSize];
std::int64_t windowStart = 0;
std::int64_t windowLength = 0;
int imageFd = -1;

// The data of the wanted sectors of every needed track, read while its records are located.
unsigned char sectorData[kTrackCount][kSectorsPerTrack][kSectorSize];
int sectorLength[kTrackCount][kSectorsPerTrack];  // -1: the track holds no such sector
bool trackNeeded[kTrackCount];

unsigned char cutBuffer[kCutBufferSize];
char progress[sizeof kCutTable / sizeof kCutTable[0] * 300];

// Makes `length` bytes at file position `position` available from the window; returns how many
// of them the file holds (fewer at the end of the file), the bytes at *bytes.
std::int64_t Fetch(std::int64_t position, std::int64_t length, const unsigned char** bytes) {
  if (position < windowStart || position + length > windowStart + windowLength) {
    windowStart = position;
    const ssize_t got = pread(imageFd, window, kWindowSize, static_cast<off_t>(position));
    windowLength = got < 0 ? 0 : got;
  }
  *bytes = window + (position - windowStart);
  const std::int64_t available = windowStart + windowLength - position;
  return available < length ? (available < 0 ? 0 : available) : length;
}

// One pass over the records of a track: the first record of each wanted sector ID gives its
// data, as far as the file holds it.
void LocateTrack(std::int64_t diskStart, std::uint32_t diskSize, std::uint32_t offset, int track) {
  if (offset == 0 || offset > diskSize) {
    return;
  }
  std::int64_t position = diskStart + offset;
  for (std::int64_t i = 0;; ++i) {
    const unsigned char* header = nullptr;
    if (Fetch(position, kSectorHeaderSize, &header) < kSectorHeaderSize) {
      return;
    }
    const int sectorCount = ReadLe16(header + kRecordSectorCountOffset);
    const int dataSize = ReadLe16(header + kRecordDataSizeOffset);
    if (sectorCount == 0) {
      return;
    }
    const int r = header[kRecordSectorOffset];
    position += kSectorHeaderSize;
    if (header[kRecordCylinderOffset] == (track >> 1) && header[kRecordHeadOffset] == (track & 1) &&
        header[kRecordSizeCodeOffset] == kCutSizeCode && r >= kCutFirstSector &&
        r <= kCutLastSector && sectorLength[track][r - kCutFirstSector] < 0) {
      const int wanted = dataSize < kSectorSize ? dataSize : kSectorSize;
      const unsigned char* data = nullptr;
      const int got = static_cast<int>(Fetch(position, wanted, &data));
      std::memcpy(sectorData[track][r - kCutFirstSector], data, static_cast<std::size_t>(got));
      // A run takes a piece from this sector only if it holds the whole piece.
      sectorLength[track][r - kCutFirstSector] = got;
    }
    position += dataSize;
    if (i == sectorCount - 1) {
      return;
    }
  }
}

int SectorsOf(const CutEntry& entry) {
  return (entry.offset + entry.length + kSectorSize - 1) / kSectorSize;
}

// Steps a run to the next sector: through the sector range, then to the next track.
void NextSector(int& track, int& r) {
  if (++r > kCutLastSector) {
    r = kCutFirstSector;
    ++track;
  }
}

void Append(char* text, std::size_t& length, const char* more) {
  const std::size_t size = std::strlen(more);
  std::memcpy(text + length, more, size);
  length += size;
}

bool WriteAll(int fd, const void* bytes, std::size_t size) {
  return write(fd, bytes, size) == static_cast<ssize_t>(size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    static const char kUsage[] = "Usage: bare_extract [d88file]\n";
    WriteAll(2, kUsage, sizeof kUsage - 1);
    return 1;
  }
  imageFd = open(argv[1], O_RDONLY);
  if (imageFd < 0) {
    return 1;
  }
  std::memset(sectorLength, -1, sizeof sectorLength);
  const unsigned char* header = nullptr;
  if (Fetch(0, kHeaderSize, &header) == kHeaderSize) {
    std::uint32_t trackOffset[kTrackCount];
    for (int t = 0; t < kTrackCount; ++t) {
      trackOffset[t] = ReadLe32(header + kTrackTableOffset + 4 * t);
    }
    const std::uint32_t diskSize = ReadLe32(header + kDiskSizeOffset);
    for (const CutEntry& entry : kCutTable) {
      int track = entry.track;
      int r = entry.sector;
      for (int i = 0; entry.track != 0 && i < SectorsOf(entry) && track < kTrackCount; ++i) {
        trackNeeded[track] = true;
        NextSector(track, r);
      }
    }
    // Ascending file order, so that each window is read once.
    bool located[kTrackCount] = {};
    for (;;) {
      int next = -1;
      for (int t = 0; t < kTrackCount; ++t) {
        if (trackNeeded[t] && !located[t] && (next < 0 || trackOffset[t] < trackOffset[next])) {
          next = t;
        }
      }
      if (next < 0) {
        break;
      }
      located[next] = true;
      LocateTrack(0, diskSize, trackOffset[next], next);
    }
  }
  close(imageFd);

  std::size_t progressLength = 0;
  int status = 0;
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    const int need = entry.offset + entry.length;
    int total = 0;
    int track = entry.track;
    int r = entry.sector;
    while (total < need && track < kTrackCount) {
      const int chunk = need - total < kSectorSize ? need - total : kSectorSize;
      if (r < kCutFirstSector || r > kCutLastSector ||
          sectorLength[track][r - kCutFirstSector] < chunk) {
        break;
      }
      std::memcpy(cutBuffer + total, sectorData[track][r - kCutFirstSector],
                  static_cast<std::size_t>(chunk));
      total += chunk;
      NextSector(track, r);
    }
    if (total == 0) {
      continue;
    }
    std::memset(cutBuffer + total, 0, static_cast<std::size_t>(need - total));
    Append(progress, progressLength, "cutting ... ");
    Append(progress, progressLength, entry.name);
    Append(progress, progressLength, "\n");
    const int out = open(entry.name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 ||
        !WriteAll(out, cutBuffer + entry.offset, static_cast<std::size_t>(entry.length)) ||
        close(out) != 0) {
      status = 1;
    }
  }
  if (progressLength > 0 && !WriteAll(1, progress, progressLength)) {
    status = 1;
  }
  return status;
}
