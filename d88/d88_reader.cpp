#include "d88/d88_reader.h"

#include <algorithm>
#include <cstddef>

#include "d88/file_position.h"

namespace {

// 128 << 23 is the largest sector size that a signed 32-bit count holds.
constexpr int kMaxSizeCode = 23;

}  // namespace

D88Reader::~D88Reader() { CloseImage(); }

void D88Reader::CloseImage() {
  if (imageFile != nullptr) {
    // A stream that was only read loses nothing when its close fails.
    static_cast<void>(std::fclose(imageFile));
    imageFile = nullptr;
  }
}

bool D88Reader::Open(const char* path) {
  CloseImage();
  if (path == nullptr) {
    diskCount = 0;
    mediaType = -1;
    return true;
  }
  imageFile = std::fopen(path, "rb");
  if (imageFile == nullptr) {
    return false;
  }
  std::int64_t position = 0;
  diskCount = 0;
  while (diskCount < kMaxDisks) {
    diskStartTable[diskCount] = position;
    unsigned char header[kHeaderSize];
    if (!SeekFromStart(imageFile, position) ||
        std::fread(header, 1, sizeof header, imageFile) != sizeof header) {
      break;
    }
    // A disk size of 0 makes the next disk start where this one did: the same header is
    // counted again, up to the limit.
    position += ReadLe32(header + kDiskSizeOffset);
    ++diskCount;
  }
  return true;
}

bool D88Reader::SelectDisk(int index) {
  if (imageFile == nullptr) {
    return false;
  }
  diskStart = -1;
  mediaType = -1;
  diskSize = 0;
  diskName[0] = '\0';
  if (index < 0 || index >= diskCount) {
    return false;
  }
  unsigned char header[kHeaderSize];
  // Open found this header complete, but the file may have been cut short since.
  if (!SeekFromStart(imageFile, diskStartTable[index]) ||
      std::fread(header, 1, sizeof header, imageFile) != sizeof header) {
    return false;
  }
  diskStart = diskStartTable[index];
  for (int t = 0; t < kTrackCount; ++t) {
    trackOffsetTable[t] = ReadLe32(header + kTrackTableOffset + 4 * std::ptrdiff_t{t});
  }
  mediaType = header[kMediaTypeOffset];
  diskSize = ReadLe32(header + kDiskSizeOffset);
  // The name ends at the first zero byte; the rest of the 16 become zeros, and the 17th byte
  // is never written, so the name is always terminated.
  bool ended = false;
  for (int i = 0; i < kDiskNameSize; ++i) {
    ended = ended || header[kDiskNameOffset + i] == 0;
    diskName[i] = ended ? '\0' : static_cast<char>(header[kDiskNameOffset + i]);
  }
  return true;
}

void D88Reader::SetSectorRange(int first, int last) {
  firstSector = first;
  lastSector = last;
}

bool D88Reader::SeekToTrack(int track) {
  if (imageFile == nullptr || track < 0 || track >= kTrackCount) {
    return false;
  }
  // A track offset of 0 marks a missing track, even though offset 0 lies inside the header;
  // an offset equal to the disk size is accepted.
  const std::uint32_t offset = trackOffsetTable[track];
  if (offset == 0 || offset > diskSize) {
    return false;
  }
  return SeekFromStart(imageFile, diskStart + offset);
}

bool D88Reader::ReadRecordHeader(unsigned char* header) {
  return std::fread(header, 1, kSectorHeaderSize, imageFile) ==
         static_cast<std::size_t>(kSectorHeaderSize);
}

int D88Reader::ReadSector(int track, int c, int h, int r, int n, unsigned char* dest,
                          int maxLen) {
  if (!SeekToTrack(track)) {
    return 0;
  }
  // Every record moves the stream at least 16 bytes on, so the scan ends at the end of the
  // file even when the sector counts disagree with each other.
  for (std::int64_t i = 0;; ++i) {
    unsigned char header[kSectorHeaderSize];
    if (!ReadRecordHeader(header)) {
      return 0;
    }
    const int sectorCount = ReadLe16(header + kRecordSectorCountOffset);
    const std::uint16_t dataSize = ReadLe16(header + kRecordDataSizeOffset);
    if (sectorCount == 0) {
      return 0;
    }
    if (header[kRecordCylinderOffset] == c && header[kRecordHeadOffset] == h &&
        header[kRecordSectorOffset] == r && header[kRecordSizeCodeOffset] == n) {
      const int wanted = std::min<int>(dataSize, std::max(maxLen, 0));
      return static_cast<int>(std::fread(dest, 1, static_cast<std::size_t>(wanted), imageFile));
    }
    if (!SeekForward(imageFile, dataSize) || i == sectorCount - 1) {
      return 0;
    }
  }
}

int D88Reader::ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest,
                           int length) {
  if (n < 0 || n > kMaxSizeCode) {
    return 0;
  }
  int total = 0;
  int chunk = 128 << n;
  while (total < length) {
    chunk = std::min(chunk, length - total);
    if (ReadSector(track, c, h, r, n, dest, chunk) < chunk) {
      return total;
    }
    dest += chunk;
    total += chunk;
    // A successful read matched an ID of bytes 0..255 on a track 0..163, so none of these
    // steps can overflow.
    if (r == lastSector) {
      ++track;
      if (h == 0) {
        h = 1;
      } else {
        h = 0;
        ++c;
      }
      r = firstSector;
    } else {
      ++r;
    }
  }
  return total;
}

int D88Reader::ListSectorIds(int track, unsigned char* dest, int len) {
  if (!SeekToTrack(track)) {
    return 0;
  }
  int written = 0;
  for (std::int64_t i = 0; 4 * i + 4 <= len; ++i) {
    unsigned char header[kSectorHeaderSize];
    if (!ReadRecordHeader(header)) {
      break;
    }
    dest[written] = header[kRecordCylinderOffset];
    dest[written + 1] = header[kRecordHeadOffset];
    dest[written + 2] = header[kRecordSectorOffset];
    dest[written + 3] = header[kRecordSizeCodeOffset];
    written += 4;
    // A sector count of 0 never equals i + 1, so such a record does not end the listing.
    const int sectorCount = ReadLe16(header + kRecordSectorCountOffset);
    if (!SeekForward(imageFile, ReadLe16(header + kRecordDataSizeOffset)) ||
        i == sectorCount - 1) {
      break;
    }
  }
  return written;
}
