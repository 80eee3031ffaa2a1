#include "survey/disk_variants.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kPaddingByte = 0x1A;

// Tracks by index that the media holds: 2D disks have 40 cylinders and a few spare, as do
// single-sided ones indexed by cylinder; the others use the whole table.
int TracksOfMedia(int mediaType) {
  return mediaType == d88::kMedia2D || mediaType == d88::kMedia1D ? 84 : d88::kTrackCount;
}

void AddNote(std::vector<Note>& notes, int disk, note::Facts facts) {
  notes.push_back(Note{disk, std::move(facts)});
}

// True when every record of every listed track carries head 0 and the track's index as its
// cylinder, and some track tells that reading from the one by cylinder and head.
bool IndexedByCylinder(const DiskFacts& d) {
  bool telling = false;
  for (const TrackFacts& t : d.tracks) {
    for (const RecordHeader& header : t.records) {
      const RecordFields f = FieldsOf(header);
      if (f.h != 0 || f.c != t.track) {
        return false;
      }
      telling = telling || t.track != 0;
    }
  }
  return telling;
}

// True when the bytes of the file from offset `start` up to `end` all hold `value`.
bool HoldsOnly(D88Reader& reader, std::int64_t start, std::int64_t end, int value) {
  unsigned char chunk[1 << 14];
  for (std::int64_t at = start; at < end;) {
    const int want = static_cast<int>(std::min<std::int64_t>(sizeof chunk, end - at));
    const int got = reader.ReadImageBytes(at, chunk, want);
    if (got != want ||
        !std::all_of(chunk, chunk + got, [value](unsigned char b) { return b == value; })) {
      return false;
    }
    at += got;
  }
  return true;
}

// The padding from `from` to the end of the file at `fileEnd`, when it is padding.
bool IsPadding(D88Reader& reader, std::int64_t from, std::int64_t fileEnd,
               TrailingPadding& padding) {
  unsigned char first = 0;
  if (from >= fileEnd || reader.ReadImageBytes(from, &first, 1) != 1 ||
      (first != kPaddingByte && first != 0) || !HoldsOnly(reader, from, fileEnd, first)) {
    return false;
  }
  padding.start = from;
  padding.bytes = fileEnd - from;
  padding.value = first;
  return true;
}

void NoteUnformattedTracks(const DiskFacts& d, std::vector<Note>& notes) {
  std::vector<int> tracks;
  for (const TrackFacts& t : d.tracks) {
    if (t.unformatted) {
      tracks.push_back(t.track);
    }
  }
  if (!tracks.empty()) {
    AddNote(notes, d.index, note::UnformattedTracks{std::move(tracks)});
  }
}

// A low-rate media byte over tracks that hold more data than such a track can: the geometry
// is that of 2HD, which an emulator that trusts the byte reads at the wrong density.
void NoteMediaMismatch(const DiskFacts& d, std::vector<Note>& notes) {
  if (d.mediaType != d88::kMedia2D && d.mediaType != d88::kMedia2DD &&
      d.mediaType != d88::kMedia1D && d.mediaType != d88::kMedia1DD) {
    return;
  }
  int tracks = 0;
  std::int64_t most = 0;
  for (const TrackFacts& t : d.tracks) {
    std::int64_t data = 0;
    for (const RecordHeader& header : t.records) {
      data += FieldsOf(header).dataSize;
    }
    tracks += data > kLowRateTrackBytes ? 1 : 0;
    most = std::max(most, data);
  }
  if (tracks == 0) {
    return;
  }
  AddNote(notes, d.index, note::MediaTypeMismatch{d.mediaType, tracks, most});
}

// Tracks whose records of one density (FM 0x40, MFM 0x00) hold more data than a track of
// that density holds at the media's rate: a real track never does, so their density bytes
// are not what the disk was written in (16 FM records of 256 bytes on a 2D disk are an MFM
// track). A track that the media byte's mismatch names already is left to that note.
void NoteDensityMismatch(const DiskFacts& d, std::vector<Note>& notes) {
  const MediaRate rate = RateOfMedia(d.mediaType);
  if (rate.rpm == 0) {
    return;
  }
  const bool lowRate = rate.bitsPerSecond == RateOfMedia(d88::kMedia2D).bitsPerSecond;
  for (const int density : {kDensityFm, kDensityMfm}) {
    const int capacity = TrackBytesAtRate(rate, density == kDensityFm);
    int tracks = 0;
    std::int64_t most = 0;
    for (const TrackFacts& t : d.tracks) {
      std::int64_t all = 0;
      std::int64_t data = 0;
      for (const RecordHeader& header : t.records) {
        const RecordFields f = FieldsOf(header);
        all += f.dataSize;
        data += f.density == density ? f.dataSize : 0;
      }
      if (data > capacity && !(lowRate && all > kLowRateTrackBytes)) {
        ++tracks;
        most = std::max(most, data);
      }
    }
    if (tracks > 0) {
      AddNote(notes, d.index, note::DensityMismatch{d.mediaType, density, tracks, most, capacity});
    }
  }
}

}  // namespace

MediaRate RateOfMedia(int mediaType) {
  switch (mediaType) {
    case d88::kMedia2D:
    case d88::kMedia2DD:
    case d88::kMedia1D:
    case d88::kMedia1DD:
      return MediaRate{250000, 300};
    case d88::kMedia2HD:
      return MediaRate{500000, 360};
    default:
      return MediaRate{};
  }
}

void NoteLongName(D88Reader& reader, const DiskFacts& d, std::vector<Note>& notes) {
  char bytes[d88::kWriteProtectOffset + 1] = {};
  if (reader.ReadImageBytes(d.start, reinterpret_cast<unsigned char*>(bytes),
                            d88::kWriteProtectOffset) != d88::kWriteProtectOffset ||
      std::memchr(bytes, 0, d88::kDiskNameSize + 1) != nullptr) {
    return;
  }
  // The bytes up to the first zero before the write-protect byte; the array's last byte ends
  // them where none is zero.
  AddNote(notes, d.index, note::LongName{bytes});
}

TableVariants RecogniseTable(const D88Reader& reader, const DiskFacts& d,
                             std::vector<Note>& notes) {
  TableVariants table;
  std::uint32_t first = 0;
  for (int t = 0; t < kShortTableEntries; ++t) {
    const std::uint32_t offset = reader.GetTrackOffset(t);
    if (offset != 0 && (first == 0 || offset < first)) {
      first = offset;
    }
  }
  // The first record's sector count lies where entry 161 would be; a track that merely starts
  // inside a full header finds the zeros of the table's unused entries there.
  const bool recordThere = (reader.GetTrackOffset(kShortTableEntries + 1) & 0xFFFF) != 0;
  if (first == kShortHeaderEnd && recordThere) {
    table.headerEnd = kShortHeaderEnd;
    table.entries = kShortTableEntries;
    AddNote(notes, d.index, note::ShortTrackTable{kShortTableEntries});
  }
  for (int t = 0; t < table.entries; ++t) {
    table.unusedEntries += d.size != 0 && reader.GetTrackOffset(t) == d.size ? 1 : 0;
  }
  if (table.unusedEntries > 0) {
    AddNote(notes, d.index, note::UnusedEntriesAtDiskEnd{table.unusedEntries, d.size});
  }
  return table;
}

bool NamesNoTrack(TableVariants& table, const DiskFacts& d, int track, std::uint32_t offset) {
  if (track >= table.entries || offset == 0) {
    return track >= table.entries;
  }
  if (d.size != 0 && offset == d.size) {
    return true;
  }
  if (track < TracksOfMedia(d.mediaType)) {
    return false;
  }
  const bool intoEarlier = std::any_of(d.tracks.begin(), d.tracks.end(), [&](const TrackFacts& t) {
    return offset >= t.offset && std::int64_t{offset} < std::max(t.end, t.start + 1) - d.start;
  });
  table.leftoverEntries += intoEarlier ? 1 : 0;
  return intoEarlier;
}

void NoteListedTracks(const TableVariants& table, DiskFacts& d, std::vector<Note>& notes) {
  if (d.unformatted) {
    AddNote(notes, d.index, note::UnformattedDisk{});
  }
  if (table.leftoverEntries > 0) {
    AddNote(notes, d.index,
            note::LeftoverEntries{table.leftoverEntries, TracksOfMedia(d.mediaType)});
  }
  int swapped = 0;
  int deletedStatus = 0;
  for (const TrackFacts& t : d.tracks) {
    swapped += t.countsSwapped ? 1 : 0;
    for (const RecordHeader& header : t.records) {
      deletedStatus += FieldsOf(header).status == d88::kDeletedDataStatus ? 1 : 0;
    }
  }
  if (swapped > 0) {
    AddNote(notes, d.index, note::SwappedSectorCounts{swapped});
  }
  if ((d.mediaType == d88::kMedia1D || d.mediaType == d88::kMedia1DD) && IndexedByCylinder(d)) {
    for (TrackFacts& t : d.tracks) {
      t.c = t.track;
      t.h = 0;
    }
    AddNote(notes, d.index, note::SingleSidedByCylinder{});
  }
  NoteUnformattedTracks(d, notes);
  NoteMediaMismatch(d, notes);
  NoteDensityMismatch(d, notes);
  if (deletedStatus > 0) {
    AddNote(notes, d.index, note::DeletedDataStatus{deletedStatus});
  }
}

int SwappedSectorCount(const unsigned char* headers, int count) {
  if (count == 0) {
    return 0;
  }
  const int stored = d88::ReadLe16(headers + d88::kRecordSectorCountOffset);
  const int swapped = stored >> 8;
  if ((stored & 0xFF) != 0 || swapped == 0 || swapped > count) {
    return 0;
  }
  // The records of the track share its C and H and the stored count; the record after them, if
  // listed, begins the next track: another C or H, or the first record's R again. A track that
  // really holds 256 records or more goes on with the same C and H and new sector numbers.
  const auto at = [headers](int i) { return headers + i * std::ptrdiff_t{d88::kSectorHeaderSize}; };
  for (int i = 0; i < swapped; ++i) {
    if (d88::ReadLe16(at(i) + d88::kRecordSectorCountOffset) != stored ||
        std::memcmp(at(i), at(0), 2) != 0) {
      return 0;
    }
  }
  return swapped == count || std::memcmp(at(swapped), at(0), 2) != 0 ||
                 at(swapped)[d88::kRecordSectorOffset] == at(0)[d88::kRecordSectorOffset]
             ? swapped
             : 0;
}

TrailingPadding FindTrailingPadding(D88Reader& reader, std::int64_t imageSize) {
  TrailingPadding padding;
  const int count = reader.GetDiskCount();
  padding.disks = count;
  if (imageSize < 0 || count == 0) {
    return padding;
  }
  // A disk that starts in the padding is no disk, but the first disk always is one.
  for (int i = 1; i < count; ++i) {
    const std::int64_t start = reader.GetDiskStart(i);
    if (start >= reader.GetDiskStart(i - 1) + d88::kHeaderSize &&
        IsPadding(reader, start, imageSize, padding)) {
      padding.disks = i;
      return padding;
    }
  }
  unsigned char size[4];
  const std::int64_t last = reader.GetDiskStart(count - 1);
  if (reader.ReadImageBytes(last + d88::kDiskSizeOffset, size, 4) == 4) {
    const std::int64_t lastEnd = last + d88::ReadLe32(size);
    if (lastEnd >= last + d88::kHeaderSize) {
      static_cast<void>(IsPadding(reader, lastEnd, imageSize, padding));
    }
  }
  return padding;
}
