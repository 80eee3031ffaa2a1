#include "d88/d88_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "d88/file_identity.h"
#include "d88/image_source.h"
#include "d88/open_image_file.h"
#include "d88/record_match.h"
#include "d88/sector_run.h"
#include "d88/track_scan.h"

namespace {

// 128 << 23 is the largest sector size that a signed 32-bit count holds.
constexpr int kMaxSizeCode = 23;

bool IsTrackIndex(int track) { return track >= 0 && track < d88::kTrackCount; }

// The record index as GetLastReadStopRecord gives it: -1 beyond what an int holds.
int RecordIndex(std::int64_t index) { return index <= INT_MAX ? static_cast<int>(index) : -1; }

}  // namespace

D88Reader::~D88Reader() { CloseImage(); }

void D88Reader::CloseImage() { d88::detail::Close(source); }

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
  std::FILE* file = d88::detail::OpenImageFile(path);
  if (file == nullptr) {
    return false;
  }
  // The walk reads each header alone, by a positioned read beside the stream: through the
  // stream, each header would fill the stream's whole buffer. The stream stays unread, so it
  // can still be given its buffer.
  source.file = file;
  if (!WalkDisks()) {
    const int error = errno;
    CloseImage();
    errno = error;
    return false;
  }
  // Without the larger buffer the stream still reads correctly, only in smaller pieces.
  static_cast<void>(std::setvbuf(file, streamBuffer, _IOFBF, sizeof streamBuffer));
  return true;
}

bool D88Reader::OpenMemory(const void* data, std::size_t size) {
  CloseImage();
  if (data == nullptr && size > 0) {
    errno = EINVAL;
    return false;
  }
  source = d88::detail::MemorySource(data, size);
  return WalkDisks();
}

bool D88Reader::WalkDisks() {
  std::int64_t position = 0;
  int count = 0;
  while (count < d88::kMaxDisks) {
    diskStartTable[count] = position;
    unsigned char header[d88::kHeaderSize];
    const std::int64_t got = d88::detail::ReadAt(source, position, header, sizeof header);
    if (got != static_cast<std::int64_t>(sizeof header)) {
      // A file that cannot be positioned or read at its very start (a directory, a device
      // without positions) is no image, not an empty one; past the first disk an error ends
      // the walk as the end of the file does.
      if (count == 0 && got < 0) {
        return false;
      }
      break;
    }
    // A disk size of 0 makes the next disk start where this one did: the same header is
    // counted again, up to the limit.
    position += d88::ReadLe32(header + d88::kDiskSizeOffset);
    ++count;
  }
  diskCount = count;
  return true;
}

bool D88Reader::IsOpenImage(const char* path) const {
  return source.file != nullptr && path != nullptr && d88::detail::IsSameFile(source.file, path);
}

bool D88Reader::SelectDisk(int index) {
  if (!d88::detail::IsOpen(source)) {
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
  if (!d88::detail::Seek(source, diskStartTable[index]) ||
      d88::detail::Read(source, header, sizeof header) != sizeof header) {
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

D88ReadStop D88Reader::SeekToTrack(int track) {
  if (!d88::detail::IsOpen(source)) {
    return D88ReadStop::kNoImage;
  }
  if (!IsTrackIndex(track)) {
    return D88ReadStop::kBadArgument;
  }
  // The track's offset is tested as the scan in memory tests it (track_scan.h). With no disk
  // current the disk size is 0, so no track can be read; but Open keeps the fields of a disk
  // selected before it (Open without a path all but its media type), and reads then go on using
  // them.
  const std::uint32_t offset = trackOffsetTable[track];
  const D88ReadStop offsetStop = d88::TrackOffsetStop(offset, diskSize);
  if (offsetStop != D88ReadStop::kNone) {
    return mediaType < 0 ? D88ReadStop::kNoDisk : offsetStop;
  }
  return d88::detail::Seek(source, diskStart + offset) ? D88ReadStop::kNone
                                                       : D88ReadStop::kTrackUnreadable;
}

bool D88Reader::ReadRecordHeader(unsigned char* header) {
  return d88::detail::Read(source, header, d88::kSectorHeaderSize) ==
         static_cast<std::size_t>(d88::kSectorHeaderSize);
}

const unsigned char* D88Reader::ReadNextRecordHeader(std::uint16_t dataSize, unsigned char* bytes) {
  // Only a file's scan comes here (an image in memory is scanned where it lies): short data is
  // read with the next header rather than sought over, as every seek of the stream costs a
  // system call.
  if (dataSize > d88::detail::kSkipByReading) {
    return d88::detail::Skip(source, dataSize) && ReadRecordHeader(bytes) ? bytes : nullptr;
  }
  const std::size_t size = std::size_t{dataSize} + d88::kSectorHeaderSize;
  return d88::detail::ReadBytes(bytes, size, source.file) == size ? bytes + dataSize : nullptr;
}

int D88Reader::ReadSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) {
  lastStopRecord = -1;
  lastStop = maxLen < 0 ? D88ReadStop::kBadArgument : SeekToTrack(track);
  if (lastStop != D88ReadStop::kNone) {
    return 0;
  }
  if (!source.inMemory) {
    return ScanForSector(c, h, r, n, dest, maxLen);
  }
  // In memory the track is scanned where it lies, by the sector writer's own scan, with the
  // fields of the disk this reader selected.
  const d88::SectorPlace place =
      d88::ScanTrack(d88::ImageBytes{source.bytes, source.size}, diskStart, diskSize,
                     trackOffsetTable[track], d88::MakeWantedId(c, h, r, n));
  if (place.stop != D88ReadStop::kNone) {
    lastStop = place.stop;
    // Of the scan's ends before the sector, only a record of sector count 0 is named.
    lastStopRecord = place.stop == D88ReadStop::kCountZeroEndsScan ? RecordIndex(place.record) : -1;
    return 0;
  }
  const int got = static_cast<int>(
      std::min<std::int64_t>(std::min<int>(place.dataSize, maxLen), place.dataInImage));
  if (got > 0) {
    std::memcpy(dest, source.bytes + d88::DataStart(place), static_cast<std::size_t>(got));
  }
  if (got < maxLen) {
    lastStop = place.dataSize < maxLen ? D88ReadStop::kDataShort : D88ReadStop::kEndOfFile;
    lastStopRecord = RecordIndex(place.record);
  }
  return got;
}

int D88Reader::ScanForSector(int c, int h, int r, int n, unsigned char* dest, int maxLen) {
  unsigned char bytes[d88::detail::kSkipByReading + d88::kSectorHeaderSize];
  const unsigned char* header = bytes;
  if (!ReadRecordHeader(bytes)) {
    lastStop = D88ReadStop::kTrackUnreadable;
    return 0;
  }
  const d88::WantedId id = d88::MakeWantedId(c, h, r, n);
  // Every record moves the stream at least 16 bytes on, so the scan ends at the end of the
  // file even when the sector counts disagree with each other.
  for (std::int64_t i = 0;; ++i) {
    const std::uint16_t dataSize = d88::ReadLe16(header + d88::kRecordDataSizeOffset);
    const d88::RecordMatch match = d88::MatchRecord(header, i, id);
    if (match == d88::RecordMatch::kFound) {
      const int wanted = std::min<int>(dataSize, maxLen);
      const int got =
          static_cast<int>(d88::detail::Read(source, dest, static_cast<std::size_t>(wanted)));
      if (got < maxLen) {
        lastStop = dataSize < maxLen ? D88ReadStop::kDataShort : D88ReadStop::kEndOfFile;
        lastStopRecord = RecordIndex(i);
      }
      return got;
    }
    if (match == d88::RecordMatch::kCountZero) {
      lastStop = D88ReadStop::kCountZeroEndsScan;
      lastStopRecord = RecordIndex(i);
      return 0;
    }
    if (match == d88::RecordMatch::kLastRecord) {
      lastStop = D88ReadStop::kNoSuchId;
      return 0;
    }
    header = ReadNextRecordHeader(dataSize, bytes);
    if (header == nullptr) {
      lastStop = D88ReadStop::kEndOfFile;
      return 0;
    }
  }
}

int D88Reader::ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest, int length) {
  lastStopRecord = -1;
  if (n < 0 || n > kMaxSizeCode || length < 0 || !IsTrackIndex(track)) {
    lastStop = D88ReadStop::kBadArgument;
    return 0;
  }
  lastStop = D88ReadStop::kNone;
  int total = 0;
  int chunk = 128 << n;
  d88::RunPosition at{track, c, h, r};
  while (total < length) {
    chunk = std::min(chunk, length - total);
    if (ReadSector(at.track, at.c, at.h, at.r, n, dest, chunk) < chunk) {
      // Only a run that stepped there reaches a track past the last one.
      if (!IsTrackIndex(at.track)) {
        lastStop = D88ReadStop::kNoTrack;
      }
      return total;
    }
    dest += chunk;
    total += chunk;
    at = d88::NextSectorInRun(at, firstSector, lastSector);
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
  if (SeekToTrack(track) != D88ReadStop::kNone) {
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
    if (!d88::detail::Skip(source, d88::ReadLe16(header + d88::kRecordDataSizeOffset)) ||
        i == sectorCount - 1) {
      break;
    }
  }
  return written;
}

std::int64_t D88Reader::GetImageSize() {
  return d88::detail::IsOpen(source) ? d88::detail::Size(source) : -1;
}

int D88Reader::ReadImageBytes(std::int64_t position, unsigned char* dest, int len) {
  if (!d88::detail::IsOpen(source) || position < 0 || len <= 0 ||
      !d88::detail::Seek(source, position)) {
    return 0;
  }
  return static_cast<int>(d88::detail::Read(source, dest, static_cast<std::size_t>(len)));
}
