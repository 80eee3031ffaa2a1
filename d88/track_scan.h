// The scan of one track's records over an image held in memory: whether the track can be read
// at all, which record holds a wanted ID, and why none does, by the rules that ReadSector
// follows on an image file. The reader's reads of an image in memory and the sector writer
// both scan with it, so the two find the same record. Inline, as record_match.h is: the
// shared reader exports none of it, and the static writer has its own copy.
#ifndef D88_TRACK_SCAN_H_
#define D88_TRACK_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "d88/record_match.h"

namespace d88 {

// An image's bytes as its file holds them.
struct ImageBytes {
  const unsigned char* bytes;
  std::size_t size;
};

// True when the `len` bytes from `position` on lie within the image.
inline bool Holds(ImageBytes image, std::int64_t position, std::int64_t len) {
  const auto size = static_cast<std::uint64_t>(image.size);
  return position >= 0 && len >= 0 && static_cast<std::uint64_t>(position) <= size &&
         static_cast<std::uint64_t>(len) <= size - static_cast<std::uint64_t>(position);
}

// Why the track whose offset table entry is `offset` cannot be read on a disk whose disk size
// field is `diskSize`, or kNone. An offset of 0 marks a missing track, even though offset 0
// lies inside the header; an offset equal to the disk size is accepted.
inline D88ReadStop TrackOffsetStop(std::uint32_t offset, std::uint32_t diskSize) {
  if (offset == 0) {
    return D88ReadStop::kNoTrack;
  }
  return offset > diskSize ? D88ReadStop::kOffsetPastDisk : D88ReadStop::kNone;
}

// Where the scan for one sector ended.
struct SectorPlace {
  // kNone: the record holds the ID, its data perhaps cut short by the image's end. Else why
  // the sector is not there: kNoTrack, kOffsetPastDisk, kTrackUnreadable, kCountZeroEndsScan,
  // kNoSuchId or kEndOfFile (the image ends before the next record header) from the scan, and
  // what a caller adds before it (the sector writer's kNoDisk).
  D88ReadStop stop;
  std::int64_t record;       // index in its track of the record at which the scan ended (for
                             // kEndOfFile the record whose header the image cuts short); -1
                             // when it ended before the first
  std::int64_t headerStart;  // image offset of that record's header; -1 when it has none
  std::uint16_t dataSize;    // kNone: the record's data size field
  std::int64_t dataInImage;  // kNone: the data bytes the image holds, dataSize or fewer
};

inline SectorPlace ScanEnded(D88ReadStop stop, std::int64_t record, std::int64_t headerStart) {
  return SectorPlace{stop, record, headerStart, 0, 0};
}

// Scans the track at `offset` (its offset table entry) of the disk that starts at image offset
// `diskStart` with disk size field `diskSize` for the record with `id`, from the track's first
// record on, as ReadSector scans the file. The caller gives the disk's fields as it holds them,
// so that the reader keeps reading with the fields of the disk it selected.
inline SectorPlace ScanTrack(ImageBytes image, std::int64_t diskStart, std::uint32_t diskSize,
                             std::uint32_t offset, const WantedId& id) {
  const D88ReadStop offsetStop = TrackOffsetStop(offset, diskSize);
  if (offsetStop != D88ReadStop::kNone) {
    return ScanEnded(offsetStop, -1, -1);
  }
  std::int64_t position = diskStart + offset;
  if (!Holds(image, position, kSectorHeaderSize)) {
    return ScanEnded(D88ReadStop::kTrackUnreadable, -1, -1);
  }
  // Every record moves the scan at least 16 bytes on, so it ends at the image's end even when
  // the sector counts disagree with each other.
  for (std::int64_t i = 0;; ++i) {
    const unsigned char* header = image.bytes + position;
    const std::uint16_t dataSize = ReadLe16(header + kRecordDataSizeOffset);
    switch (MatchRecord(header, i, id)) {
      case RecordMatch::kFound: {
        const std::int64_t held =
            static_cast<std::int64_t>(image.size) - position - std::int64_t{kSectorHeaderSize};
        return SectorPlace{D88ReadStop::kNone, i, position, dataSize,
                           held < dataSize ? held : std::int64_t{dataSize}};
      }
      case RecordMatch::kCountZero:
        return ScanEnded(D88ReadStop::kCountZeroEndsScan, i, position);
      case RecordMatch::kLastRecord:
        return ScanEnded(D88ReadStop::kNoSuchId, i, position);
      case RecordMatch::kGoOn:
      default:
        break;
    }
    position += kSectorHeaderSize + std::int64_t{dataSize};
    if (!Holds(image, position, kSectorHeaderSize)) {
      return ScanEnded(D88ReadStop::kEndOfFile, i + 1, -1);
    }
  }
}

// The image offset of the first data byte of a found sector.
inline std::int64_t DataStart(const SectorPlace& place) {
  return place.headerStart + kSectorHeaderSize;
}

}  // namespace d88

#endif  // D88_TRACK_SCAN_H_
