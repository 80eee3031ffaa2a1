#include "d88/d88_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "d88/file_identity.h"
#include "d88/file_position.h"
#include "d88/open_image_file.h"
#include "d88/record_match.h"
#include "d88/sector_run.h"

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
    // No disk is current any more: the queries must say so, as after a failed SelectDisk.
    diskCount = 0;
    mediaType = -1;
    writeProtect = -1;
    diskName[0] = '\0';
    return true;
  }
  imageFile = OpenImageFile(path);
  if (imageFile == nullptr) {
    return false;
  }
  // Without the larger buffer the stream still reads correctly, only in smaller pieces.
  static_cast<void>(std::setvbuf(imageFile, streamBuffer, _IOFBF, sizeof streamBuffer));
  std::int64_t position = 0;
  int count = 0;
  while (count < d88::kMaxDisks) {
    diskStartTable[count] = position;
    unsigned char header[d88::kHeaderSize];
    const bool sought = SeekFromStart(imageFile, position);
    if (!sought || ReadBytes(header, sizeof header, imageFile) != sizeof header) {
      // A file that cannot be positioned or read at its very start (a pipe, a directory) is
      // no image, not an empty one; past the first disk an error ends the walk as the end of
      // the file does.
      if (count == 0 && (!sought || std::ferror(imageFile) != 0)) {
        const int error = errno;
        CloseImage();
        errno = error;
        return false;
      }
      break;
    }
    // A disk size of 0 makes the next disk start where this one did: the same header is
    // counted again, up to the limit.
    position += d88::ReadLe32(header + d88::kDiskSizeOffset);
    ++count;
  }
  // The error flag of a read that ended the walk must not stay on the stream for the reads
  // of the disks found before it.
  std::clearerr(imageFile);
  diskCount = count;
  return true;
}

bool D88Reader::IsOpenImage(const char* path) const {
  return imageFile != nullptr && path != nullptr && IsSameFile(imageFile, path);
}

bool D88Reader::SelectDisk(int index) {
  if (imageFile == nullptr) {
    return false;
  }
  diskStart = -1;
  mediaType = -1;
  writeProtect = -1;
  diskSize = 0;
  diskName[0] = '\0';
  if (index < 0 || index >= diskCount) {
    return false;
  }
  unsigned char header[d88::kHeaderSize];
  // Open found this header complete, but the file may have been cut short since.
  if (!SeekFromStart(imageFile, diskStartTable[index]) ||
      ReadBytes(header, sizeof header, imageFile) != sizeof header) {
    return false;
  }
  diskStart = diskStartTable[index];
  for (int t = 0; t < d88::kTrackCount; ++t) {
    trackOffsetTable[t] = d88::ReadLe32(header + d88::kTrackTableOffset + 4 * std::ptrdiff_t{t});
  }
  mediaType = header[d88::kMediaTypeOffset];
  writeProtect = header[d88::kWriteProtectOffset];
  diskSize = d88::ReadLe32(header + d88::kDiskSizeOffset);
  // The name ends at the first zero byte; the rest of the 16 become zeros, and the 17th byte
  // is never written, so the name is always terminated.
  bool ended = false;
  for (int i = 0; i < d88::kDiskNameSize; ++i) {
    ended = ended || header[d88::kDiskNameOffset + i] == 0;
    diskName[i] = ended ? '\0' : static_cast<char>(header[d88::kDiskNameOffset + i]);
  }
  return true;
}

void D88Reader::SetSectorRange(int first, int last) {
  firstSector = first;
  lastSector = last;
}

bool D88Reader::SeekToTrack(int track) {
  if (imageFile == nullptr || track < 0 || track >= d88::kTrackCount) {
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
  return ReadBytes(header, d88::kSectorHeaderSize, imageFile) ==
         static_cast<std::size_t>(d88::kSectorHeaderSize);
}

const unsigned char* D88Reader::ReadNextRecordHeader(std::uint16_t dataSize, unsigned char* bytes) {
  if (dataSize > kSkipByReading) {
    return SkipForward(imageFile, dataSize) && ReadRecordHeader(bytes) ? bytes : nullptr;
  }
  const std::size_t size = std::size_t{dataSize} + d88::kSectorHeaderSize;
  return ReadBytes(bytes, size, imageFile) == size ? bytes + dataSize : nullptr;
}

int D88Reader::ReadSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) {
  if (!SeekToTrack(track)) {
    return 0;
  }
  unsigned char bytes[kSkipByReading + d88::kSectorHeaderSize];
  const unsigned char* header = bytes;
  if (!ReadRecordHeader(bytes)) {
    return 0;
  }
  const d88::WantedId id = d88::MakeWantedId(c, h, r, n);
  // Every record moves the stream at least 16 bytes on, so the scan ends at the end of the
  // file even when the sector counts disagree with each other.
  for (std::int64_t i = 0;; ++i) {
    const std::uint16_t dataSize = d88::ReadLe16(header + d88::kRecordDataSizeOffset);
    const d88::RecordMatch match = d88::MatchRecord(header, i, id);
    if (match == d88::RecordMatch::kFound) {
      const int wanted = std::min<int>(dataSize, std::max(maxLen, 0));
      return static_cast<int>(ReadBytes(dest, static_cast<std::size_t>(wanted), imageFile));
    }
    if (match != d88::RecordMatch::kGoOn) {
      return 0;
    }
    header = ReadNextRecordHeader(dataSize, bytes);
    if (header == nullptr) {
      return 0;
    }
  }
}

int D88Reader::ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest, int length) {
  if (n < 0 || n > kMaxSizeCode) {
    return 0;
  }
  int total = 0;
  int chunk = 128 << n;
  RunPosition at{track, c, h, r};
  while (total < length) {
    chunk = std::min(chunk, length - total);
    if (ReadSector(at.track, at.c, at.h, at.r, n, dest, chunk) < chunk) {
      return total;
    }
    dest += chunk;
    total += chunk;
    at = NextSectorInRun(at, firstSector, lastSector);
  }
  return total;
}

int D88Reader::ListSectorIds(int track, unsigned char* dest, int len) {
  return ListRecords(track, dest, len, 4);
}

int D88Reader::ListRecordHeaders(int track, unsigned char* dest, int len) {
  return ListRecords(track, dest, len, d88::kSectorHeaderSize);
}

int D88Reader::ListRecords(int track, unsigned char* dest, int len, int entrySize) {
  static_assert(d88::kRecordCylinderOffset == 0 && d88::kRecordHeadOffset == 1 &&
                    d88::kRecordSectorOffset == 2 && d88::kRecordSizeCodeOffset == 3,
                "the ID leads the record header in the order C, H, R, N");
  if (!SeekToTrack(track)) {
    return 0;
  }
  int written = 0;
  for (std::int64_t i = 0; std::int64_t{written} + entrySize <= len; ++i) {
    unsigned char header[d88::kSectorHeaderSize];
    if (!ReadRecordHeader(header)) {
      break;
    }
    std::memcpy(dest + written, header, static_cast<std::size_t>(entrySize));
    written += entrySize;
    // A sector count of 0 never equals i + 1, so such a record does not end the listing.
    const int sectorCount = d88::ReadLe16(header + d88::kRecordSectorCountOffset);
    if (!SkipForward(imageFile, d88::ReadLe16(header + d88::kRecordDataSizeOffset)) ||
        i == sectorCount - 1) {
      break;
    }
  }
  return written;
}

std::int64_t D88Reader::GetImageSize() { return imageFile == nullptr ? -1 : FileSize(imageFile); }

int D88Reader::ReadImageBytes(std::int64_t position, unsigned char* dest, int len) {
  if (imageFile == nullptr || position < 0 || len <= 0 || !SeekFromStart(imageFile, position)) {
    return 0;
  }
  return static_cast<int>(ReadBytes(dest, static_cast<std::size_t>(len), imageFile));
}
