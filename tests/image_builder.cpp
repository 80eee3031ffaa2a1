/*
 * Turns a description of a disk into the bytes of a D88 image and makes contents that tests can
 * recognise. A DiskData comes from StandardDisk, CutTracksOnly or DiskOfRawImage, or is filled by
 * hand, and BuildDisk lays the RecordBytes of its records end to end behind the header.
 * WithZeroSlots and Concat work on bytes already built, so they come after BuildDisk. No state is
 * kept between calls. Fields are cast to their width unchecked, so a value too large loses its
 * high bits.
 */
#include "tests/image_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "d88/d88_layout.h"

namespace tasvek_test {

// Low byte first: 0x1234 is stored as 34 12. Growth stops at the field's end, and bytes between
// the old end and the field become 0.
void PutLe16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 2) {
    bytes.resize(at + 2);
  }
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

Bytes RecordBytes(const SectorRecord& record) {
  Bytes bytes(d88::kSectorHeaderSize + record.data.size(), 0);
  bytes[d88::kRecordCylinderOffset] = static_cast<unsigned char>(record.c);
  bytes[d88::kRecordHeadOffset] = static_cast<unsigned char>(record.h);
  bytes[d88::kRecordSectorOffset] = static_cast<unsigned char>(record.r);
  bytes[d88::kRecordSizeCodeOffset] = static_cast<unsigned char>(record.n);
  PutLe16(bytes, d88::kRecordSectorCountOffset, static_cast<std::uint32_t>(record.sectorCount));
  bytes[d88::kRecordDensityOffset] = static_cast<unsigned char>(record.density);
  bytes[d88::kRecordDeletedOffset] = static_cast<unsigned char>(record.deleted);
  bytes[d88::kRecordStatusOffset] = static_cast<unsigned char>(record.status);
  // Only the field can lie: the buffer was sized from the data itself. With dataSize 512 and 256
  // bytes of data, the field says 512 and 256 bytes follow.
  const int dataSize = record.dataSize < 0 ? static_cast<int>(record.data.size()) : record.dataSize;
  PutLe16(bytes, d88::kRecordDataSizeOffset, static_cast<std::uint32_t>(dataSize));
  std::copy(record.data.begin(), record.data.end(), bytes.begin() + d88::kSectorHeaderSize);
  return bytes;
}

Bytes BuildDisk(const DiskData& disk) {
  Bytes bytes(d88::kHeaderSize, 0);
  std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), d88::kDiskNameSize),
              bytes.begin() + d88::kDiskNameOffset);
  bytes[d88::kMediaTypeOffset] = static_cast<unsigned char>(disk.mediaType);
  bytes[d88::kWriteProtectOffset] = static_cast<unsigned char>(disk.writeProtect);
  for (const TrackData& track : disk.tracks) {
    // Taken before the records are appended, the size is the offset at which this track will
    // start. Table entries of tracks not listed stay 0. The track number must lie within the
    // table, as nothing here checks it.
    PutLe32(bytes, d88::kTrackTableOffset + 4 * static_cast<std::size_t>(track.track),
            static_cast<std::uint32_t>(bytes.size()));
    for (const SectorRecord& record : track.records) {
      const Bytes recordBytes = RecordBytes(record);
      bytes.insert(bytes.end(), recordBytes.begin(), recordBytes.end());
    }
  }
  // Written last, since the size is known only once the last record is in.
  PutLe32(bytes, d88::kDiskSizeOffset, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

Bytes SectorText(char diskTag, int track, int r) {
  Bytes bytes;
  for (int row = 0; row < 8; ++row) {
    char line[40];
    // The row always fits the line, so the length that snprintf returns tells nothing.
    static_cast<void>(std::snprintf(line, sizeof line, "%c track %03d sector %02d row %d", diskTag,
                                    track, r, row));
    std::string text(line);
    // Padding to 31 characters plus the newline makes each row 32 bytes, so 8 rows fill 256.
    text.resize(31, ' ');
    text += '\n';
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return bytes;
}

Bytes RunText(char diskTag, int track, int r, int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) {
    const Bytes sector = SectorText(diskTag, track, r);
    bytes.insert(bytes.end(), sector.begin(), sector.end());
    // Carries into the next track: four sectors from track 2, sector 15 are 2/15, 2/16, 3/1 and
    // 3/2.
    if (++r > 16) {
      r = 1;
      ++track;
    }
  }
  return bytes;
}

DiskData StandardDisk(char diskTag, int trackCount) {
  DiskData disk;
  disk.name = std::string("DISK ") + diskTag;
  for (int t = 0; t < trackCount; ++t) {
    TrackData track;
    track.track = t;
    for (int r = 1; r <= 16; ++r) {
      SectorRecord record;
      // Track 35 gives C 17, H 1. The record's default size code 1 and count 16 already match the
      // data and the loop.
      record.c = t >> 1;
      record.h = t & 1;
      record.r = r;
      record.data = SectorText(diskTag, t, r);
      track.records.push_back(record);
    }
    disk.tracks.push_back(track);
  }
  return disk;
}

DiskData CutTracksOnly(char diskTag) {
  DiskData disk = StandardDisk(diskTag, 37);
  for (int t = 0; t < 37; ++t) {
    if (t < 2 || (t > 13 && t < 34)) {
      RemoveTrack(disk, t);
    }
  }
  return disk;
}

// Matches by number, not position, so callers may remove tracks while counting through them. The
// rest keep their order, which is the order BuildDisk stores them in.
void RemoveTrack(DiskData& disk, int track) {
  disk.tracks.erase(std::remove_if(disk.tracks.begin(), disk.tracks.end(),
                                   [track](const TrackData& t) { return t.track == track; }),
                    disk.tracks.end());
}

Bytes WithZeroSlots(Bytes disk, int first, int last, std::size_t slotSize) {
  for (int t = first; t <= last; ++t) {
    // The offset is set before the resize so that it points at the slot's first byte. It counts
    // from the start of the vector, which must therefore hold one disk alone.
    PutLe32(disk, 0x20 + 4 * static_cast<std::size_t>(t), static_cast<std::uint32_t>(disk.size()));
    disk.resize(disk.size() + slotSize, 0);
  }
  PutLe32(disk, 0x1C, static_cast<std::uint32_t>(disk.size()));
  return disk;
}

// Offsets within a built disk count from its own start, so joining needs no adjustment.
Bytes Concat(const std::vector<Bytes>& disks) {
  Bytes bytes;
  for (const Bytes& disk : disks) {
    bytes.insert(bytes.end(), disk.begin(), disk.end());
  }
  return bytes;
}

Bytes XorshiftBytes(std::size_t size) {
  Bytes bytes(size);
  // The seed must not be 0: shifts and xors would then yield 0 for every byte.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (unsigned char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<unsigned char>(state >> 56);
  }
  return bytes;
}

DiskData DiskOfRawImage(const Bytes& raw, const RawGeometry& geometry) {
  DiskData disk;
  disk.mediaType = geometry.mediaType;
  const std::size_t sectorSize = std::size_t{128} << geometry.n;
  std::size_t at = 0;
  for (int c = 0; c < geometry.cylinders; ++c) {
    for (int h = 0; h < geometry.heads; ++h) {
      TrackData track;
      track.track = c * geometry.heads + h;
      for (int s = 0; s < geometry.sectorsPerTrack; ++s) {
        SectorRecord record;
        record.c = c;
        record.h = h;
        record.r = geometry.firstR + s;
        record.n = geometry.n;
        record.sectorCount = geometry.sectorsPerTrack;
        record.data.assign(sectorSize, 0);
        // A short raw image leaves zeros: with 300 bytes and 256-byte sectors, the second takes 44
        // and keeps 212 zeros. The check also stops the unsigned subtraction from wrapping once
        // `at` is past the end. Bytes beyond the geometry are ignored.
        if (at < raw.size()) {
          const std::size_t take = std::min(sectorSize, raw.size() - at);
          std::copy(raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + take), record.data.begin());
        }
        at += sectorSize;
        track.records.push_back(std::move(record));
      }
      disk.tracks.push_back(std::move(track));
    }
  }
  return disk;
}

}  // namespace tasvek_test
