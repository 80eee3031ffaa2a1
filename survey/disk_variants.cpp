#include "survey/disk_variants.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "report/escaped_text.h"
#include "report/field_names.h"

namespace {

constexpr int kPaddingByte = 0x1A;

// Tracks by index that the media holds: 2D disks have 40 cylinders and a few spare, as do
// single-sided ones indexed by cylinder; the others use the whole table.
int TracksOfMedia(int mediaType) {
  return mediaType == d88::kMedia2D || mediaType == d88::kMedia1D ? 84 : d88::kTrackCount;
}

// What a track holds at 250 kbit/s and 300 rpm, the rate of 2D and 2DD media: its records'
// data alone can never be more.
constexpr int kLowRateTrackBytes = 6250;

void AddNote(std::vector<Note>& notes, int disk, const char* kind,
             std::vector<std::pair<std::string, std::int64_t>> facts, std::string detail,
             std::vector<std::pair<std::string, std::string>> texts = {}) {
  notes.push_back(Note{disk, kind, std::move(facts), std::move(detail), std::move(texts)});
}

std::string Count(int n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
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

// The track numbers as runs, "80-83" or "80, 82".
std::string TrackRuns(const std::vector<int>& tracks) {
  std::string text;
  for (std::size_t i = 0; i < tracks.size();) {
    std::size_t end = i + 1;
    while (end < tracks.size() && tracks[end] == tracks[end - 1] + 1) {
      ++end;
    }
    text += (i == 0 ? "" : ", ") + std::to_string(tracks[i]) +
            (end - i > 1 ? '-' + std::to_string(tracks[end - 1]) : std::string());
    i = end;
  }
  return text;
}

void NoteUnformattedTracks(const DiskFacts& d, std::vector<Note>& notes) {
  std::vector<int> tracks;
  for (const TrackFacts& t : d.tracks) {
    if (t.unformatted) {
      tracks.push_back(t.track);
    }
  }
  if (!tracks.empty()) {
    const int count = static_cast<int>(tracks.size());
    AddNote(notes, d.index, "unformatted_tracks", {{"tracks", count}},
            Count(count, "track holds", "tracks hold") +
                " only zero bytes, a slot its writer never formatted: " +
                (count == 1 ? "track " : "tracks ") + TrackRuns(tracks));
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
  const char* media = MediaName(d.mediaType);
  AddNote(notes, d.index, "media_type_mismatch",
          {{"media_type", d.mediaType}, {"tracks", tracks}, {"most_track_data", most}},
          "the media type " + HexByte(static_cast<unsigned>(d.mediaType)) + " (" + media +
              ") names a track of at most " + std::to_string(kLowRateTrackBytes) + " bytes, but " +
              Count(tracks, "track holds", "tracks hold") + " more data, up to " +
              std::to_string(most) + " bytes: the geometry is 2HD's (" +
              HexByte(static_cast<unsigned>(d88::kMedia2HD)) + ")",
          {{"geometry_media", MediaName(d88::kMedia2HD)}});
}

}  // namespace

void NoteLongName(D88Reader& reader, const DiskFacts& d, std::vector<Note>& notes) {
  char bytes[d88::kWriteProtectOffset + 1] = {};
  if (reader.ReadImageBytes(d.start, reinterpret_cast<unsigned char*>(bytes),
                            d88::kWriteProtectOffset) != d88::kWriteProtectOffset ||
      std::memchr(bytes, 0, d88::kDiskNameSize + 1) != nullptr) {
    return;
  }
  // The bytes up to the first zero before the write-protect byte; the array's last byte ends
  // them where none is zero.
  const std::size_t length = std::strlen(bytes);
  AddNote(notes, d.index, "long_name", {{"bytes", static_cast<std::int64_t>(length)}},
          "the name runs on past its 16 bytes into the reserved bytes: \"" + EscapedText(bytes) +
              "\", " + std::to_string(length) + " bytes; the disk's name is its first 16",
          {{"name", EscapedText(bytes)}});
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
    AddNote(notes, d.index, "short_track_table", {{"entries", kShortTableEntries}},
            "the first track starts at " + SizeText(kShortHeaderEnd) +
                ", so the track table holds 160 entries and entries 160 to 163 are the first "
                "track's bytes");
  }
  for (int t = 0; t < table.entries; ++t) {
    table.unusedEntries += d.size != 0 && reader.GetTrackOffset(t) == d.size ? 1 : 0;
  }
  if (table.unusedEntries > 0) {
    AddNote(notes, d.index, "unused_entries_at_disk_end", {{"entries", table.unusedEntries}},
            Count(table.unusedEntries, "entry holds", "entries hold") + " the disk size " +
                SizeText(d.size) + ", marking unused tracks");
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
  if (table.leftoverEntries > 0) {
    AddNote(notes, d.index, "leftover_entries",
            {{"entries", table.leftoverEntries}, {"media_tracks", TracksOfMedia(d.mediaType)}},
            Count(table.leftoverEntries, "entry", "entries") + " past the " +
                std::to_string(TracksOfMedia(d.mediaType)) +
                " tracks of the media repeat or point into earlier tracks' data");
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
    AddNote(notes, d.index, "swapped_sector_counts", {{"tracks", swapped}},
            Count(swapped, "track stores its", "tracks store their") +
                " sector count byte-swapped (0x1000 for 16); the records are listed by it");
  }
  if ((d.mediaType == d88::kMedia1D || d.mediaType == d88::kMedia1DD) && IndexedByCylinder(d)) {
    for (TrackFacts& t : d.tracks) {
      t.c = t.track;
      t.h = 0;
    }
    AddNote(notes, d.index, "single_sided_by_cylinder", {},
            "the single-sided disk's table is indexed by cylinder: each track holds head 0 of "
            "the cylinder of its index");
  }
  NoteUnformattedTracks(d, notes);
  NoteMediaMismatch(d, notes);
  if (deletedStatus > 0) {
    AddNote(notes, d.index, "deleted_data_status", {{"records", deletedStatus}},
            Count(deletedStatus, "record carries", "records carry") + " status " +
                HexByte(static_cast<unsigned>(d88::kDeletedDataStatus)) + ", deleted data");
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
