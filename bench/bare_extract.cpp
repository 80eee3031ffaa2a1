// The limit that tasvek is measured against: the same three files cut from disk 0 of an image,
// with nothing around the work. It walks the disk headers as the reader's Open must, one pread
// of 688 bytes each, and passes once over the records of each needed track of disk 0, in
// ascending file order, through one large window filled by pread; each wanted sector goes
// straight from the window into the file it belongs to. What tasvek owes its users it does
// too, at the least cost: it opens the image without waiting on a FIFO and refuses one, writes
// each progress line before its file is created, and creates no file whose name leads to the
// image. Each file is written with one write. Plain POSIX calls, no stdio and no allocation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "cut/cut_table.h"
#include "d88/d88_layout.h"

namespace {

constexpr int kSectorSize = 128 << kCutSizeCode;
constexpr int kSectorsPerTrack = kCutLastSector - kCutFirstSector + 1;
constexpr std::int64_t kWindowSize = 1 << 16;

unsigned char window[kWindowSize];
std::int64_t windowStart = 0;
std::int64_t windowLength = 0;
int imageFd = -1;

constexpr int kEntryCount = sizeof kCutTable / sizeof kCutTable[0];
constexpr int kMaxPieces = kCutBufferSize / kSectorSize;

// Each entry's run is cut straight into its own buffer as its sectors are located, so every
// byte is copied once, from the window to the buffer that is written.
unsigned char runData[kEntryCount][kCutBufferSize];
// The bytes of each piece of each run that the image holds; -1 while its sector is not found.
int pieceLength[kEntryCount][kMaxPieces];
bool trackNeeded[d88::kTrackCount];
char progress[300];

int SectorsOf(const CutEntry& entry) {
  return (entry.offset + entry.length + kSectorSize - 1) / kSectorSize;
}

// The piece of the entry's run that sector r of `track` is, or -1. A run goes through the
// sector range of each track, then on to the next track.
int PieceOf(const CutEntry& entry, int track, int r) {
  const int piece = (track - entry.track) * kSectorsPerTrack + (r - entry.sector);
  return entry.track != 0 && piece >= 0 && piece < SectorsOf(entry) ? piece : -1;
}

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

// Copies the data of sector r of `track`, at file position `position`, into every run that
// holds it.
void TakeSector(int track, int r, std::int64_t position, int dataSize) {
  for (int e = 0; e < kEntryCount; ++e) {
    const CutEntry& entry = kCutTable[e];
    const int piece = PieceOf(entry, track, r);
    if (piece < 0) {
      continue;
    }
    const int need = entry.offset + entry.length - piece * kSectorSize;
    const int chunk = need < kSectorSize ? need : kSectorSize;
    const unsigned char* data = nullptr;
    const int got = static_cast<int>(Fetch(position, dataSize < chunk ? dataSize : chunk, &data));
    std::memcpy(runData[e] + std::ptrdiff_t{piece} * kSectorSize, data,
                static_cast<std::size_t>(got));
    // A run takes this piece only if the sector holds all of it.
    pieceLength[e][piece] = got;
  }
}

// One pass over the records of a track: the first record of each wanted sector ID gives its
// data, as far as the file holds it.
void LocateTrack(std::int64_t diskStart, std::uint32_t diskSize, std::uint32_t offset, int track) {
  if (offset == 0 || offset > diskSize) {
    return;
  }
  std::int64_t position = diskStart + offset;
  bool seen[kSectorsPerTrack] = {};  // the first record of an ID is the one that counts
  for (std::int64_t i = 0;; ++i) {
    const unsigned char* header = nullptr;
    if (Fetch(position, d88::kSectorHeaderSize, &header) < d88::kSectorHeaderSize) {
      return;
    }
    const int sectorCount = d88::ReadLe16(header + d88::kRecordSectorCountOffset);
    const int dataSize = d88::ReadLe16(header + d88::kRecordDataSizeOffset);
    if (sectorCount == 0) {
      return;
    }
    const int r = header[d88::kRecordSectorOffset];
    position += d88::kSectorHeaderSize;
    if (header[d88::kRecordCylinderOffset] == d88::CylinderOfTrack(track) &&
        header[d88::kRecordHeadOffset] == d88::HeadOfTrack(track) &&
        header[d88::kRecordSizeCodeOffset] == kCutSizeCode && r >= kCutFirstSector &&
        r <= kCutLastSector && !seen[r - kCutFirstSector]) {
      seen[r - kCutFirstSector] = true;
      TakeSector(track, r, position, dataSize);
    }
    position += dataSize;
    if (i == sectorCount - 1) {
      return;
    }
  }
}

// Steps a run to the next sector: through the sector range, then to the next track.
void NextSector(int& track, int& r) {
  if (++r > kCutLastSector) {
    r = kCutFirstSector;
    ++track;
  }
}

void Append(char* text, std::size_t& length, const char* more) {
  for (; *more != '\0'; ++more) {
    text[length++] = *more;
  }
}

bool WriteAll(int fd, const void* bytes, std::size_t size) {
  return write(fd, bytes, size) == static_cast<ssize_t>(size);
}

}  // namespace

// Walks the disk headers as the reader's Open must, reading each header alone (688 bytes at
// its place, nothing around it) until one is cut short or the limit is reached, and keeps the
// first in `first`. False when the image holds no complete header.
bool WalkDiskHeaders(unsigned char* first) {
  std::int64_t position = 0;
  int count = 0;
  unsigned char header[d88::kHeaderSize];
  while (count < d88::kMaxDisks) {
    if (pread(imageFd, header, sizeof header, static_cast<off_t>(position)) !=
        static_cast<ssize_t>(sizeof header)) {
      break;
    }
    if (count == 0) {
      std::memcpy(first, header, sizeof header);
    }
    position += d88::ReadLe32(header + d88::kDiskSizeOffset);
    ++count;
  }
  return count > 0;
}

// Marks the tracks that the runs pass through, then locates their sectors in ascending file
// order, so that each window is read once.
void LocateNeededTracks() {
  unsigned char header[d88::kHeaderSize];
  if (!WalkDiskHeaders(header)) {
    return;
  }
  std::uint32_t trackOffset[d88::kTrackCount];
  for (int t = 0; t < d88::kTrackCount; ++t) {
    trackOffset[t] = d88::ReadLe32(header + d88::kTrackTableOffset + 4 * std::ptrdiff_t{t});
  }
  const std::uint32_t diskSize = d88::ReadLe32(header + d88::kDiskSizeOffset);
  for (const CutEntry& entry : kCutTable) {
    int track = entry.track;
    int r = entry.sector;
    for (int i = 0; entry.track != 0 && i < SectorsOf(entry) && track < d88::kTrackCount; ++i) {
      trackNeeded[track] = true;
      NextSector(track, r);
    }
  }
  bool located[d88::kTrackCount] = {};
  for (;;) {
    int next = -1;
    for (int t = 0; t < d88::kTrackCount; ++t) {
      if (trackNeeded[t] && !located[t] && (next < 0 || trackOffset[t] < trackOffset[next])) {
        next = t;
      }
    }
    if (next < 0) {
      return;
    }
    located[next] = true;
    LocateTrack(0, diskSize, trackOffset[next], next);
  }
}

// The bytes of entry e's run that tasvek would count: whole pieces up to the first short one.
int RunLength(int e) {
  const int need = kCutTable[e].offset + kCutTable[e].length;
  int total = 0;
  for (int piece = 0; total < need; ++piece) {
    const int chunk = need - total < kSectorSize ? need - total : kSectorSize;
    if (pieceLength[e][piece] < chunk) {
      break;
    }
    total += chunk;
  }
  return total;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    static const char kUsage[] = "Usage: bare_extract [d88file]\n";
    WriteAll(2, kUsage, sizeof kUsage - 1);
    return 1;
  }
  // As the reader's Open: a FIFO without a writer must not hold the open, and is no image.
  imageFd = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat image {};
  if (imageFd < 0 || fstat(imageFd, &image) != 0 || S_ISFIFO(image.st_mode) ||
      S_ISSOCK(image.st_mode)) {
    return 1;
  }
  const int flags = fcntl(imageFd, F_GETFL);
  if (flags < 0 || fcntl(imageFd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return 1;
  }
  for (int e = 0; e < kEntryCount; ++e) {
    std::memset(pieceLength[e], -1,
                sizeof(int) * static_cast<std::size_t>(SectorsOf(kCutTable[e])));
  }
  LocateNeededTracks();

  int status = 0;
  for (int e = 0; e < kEntryCount && kCutTable[e].track != 0; ++e) {
    const CutEntry& entry = kCutTable[e];
    const int need = entry.offset + entry.length;
    const int total = RunLength(e);
    if (total == 0) {
      continue;
    }
    std::memset(runData[e] + total, 0, static_cast<std::size_t>(need - total));
    // The line goes out before the file exists, as tasvek's does.
    std::size_t progressLength = 0;
    Append(progress, progressLength, "cutting ... ");
    Append(progress, progressLength, entry.name);
    Append(progress, progressLength, "\n");
    if (!WriteAll(1, progress, progressLength)) {
      status = 1;
    }
    // As tasvek, it checks each name against the image before it creates the file; the
    // image's identity is the one its open found.
    struct stat named {};
    if (stat(entry.name, &named) == 0 && image.st_dev == named.st_dev &&
        image.st_ino == named.st_ino) {
      status = 1;
      continue;
    }
    const int out = open(entry.name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 ||
        !WriteAll(out, runData[e] + entry.offset, static_cast<std::size_t>(entry.length)) ||
        close(out) != 0) {
      status = 1;
    }
  }
  close(imageFd);
  return status;
}
