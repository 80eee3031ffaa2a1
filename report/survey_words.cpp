#include "report/survey_words.h"

#include <cstddef>
#include <variant>

#include "d88/d88_layout.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "survey/disk_variants.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string Count(std::int64_t n, const char* one, const char* many) {
  return Number(n) + ' ' + (n == 1 ? one : many);
}

std::string Hex(std::int64_t value) { return HexByte(static_cast<unsigned>(value)); }

// The track numbers as runs, "80-83" or "80, 82".
std::string TrackRuns(const std::vector<int>& tracks) {
  std::string text;
  for (std::size_t i = 0; i < tracks.size();) {
    std::size_t end = i + 1;
    while (end < tracks.size() && tracks[end] == tracks[end - 1] + 1) {
      ++end;
    }
    text += (i == 0 ? "" : ", ") + Number(tracks[i]) +
            (end - i > 1 ? '-' + Number(tracks[end - 1]) : std::string());
    i = end;
  }
  return text;
}

// The media's name, "2HD", or "?" for a byte that names no media.
const char* MediaNameOrMark(int mediaType) {
  const char* media = MediaName(mediaType);
  return media != nullptr ? media : "?";
}

// Each kind of problem: its name and its words.

ProblemWords Words(const problem::HeaderUnreadable& /*unused*/) {
  return {"header_unreadable", "the disk header can no longer be read"};
}

ProblemWords Words(const problem::DiskSizePastEnd& p) {
  return {"disk_size_past_end", "the disk size " + SizeText(p.diskSize) +
                                    " reaches past the end of the file at " + SizeText(p.fileSize)};
}

ProblemWords Words(const problem::TrackOffsetInHeader& p) {
  return {"track_offset_in_header",
          "the track offset " + SizeText(p.offset) + " lies inside the disk header"};
}

ProblemWords Words(const problem::TrackOffsetPastDisk& p) {
  return {"track_offset_past_disk", "the track offset " + SizeText(p.offset) +
                                        " lies beyond the disk size " + SizeText(p.diskSize) +
                                        "; reads of this track fail"};
}

ProblemWords Words(const problem::TrackUnreadable& p) {
  return {"track_unreadable", "no record header can be read at offset " + SizeText(p.start)};
}

// The sector counts that the records claim: the first four, then "..." for the rest.
ProblemWords Words(const problem::CountMismatch& p) {
  const std::vector<std::int64_t>& counts = p.claimedCounts;
  std::string claims;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i == 4) {
      claims += ", ...";
      break;
    }
    claims += (i == 0 ? "" : ", ") + Number(counts[i]);
  }
  return {"count_mismatch", (counts.size() == 1 ? "every record claims sector count "
                                                : "the records claim sector counts ") +
                                claims + "; the listing found " + Number(p.listed) +
                                (p.listingStopped ? " or more" : "") +
                                (p.listed == 1 ? " record" : " records")};
}

ProblemWords Words(const problem::DuplicateId& p) {
  RecordFields id{};
  id.c = p.c;
  id.h = p.h;
  id.r = p.r;
  id.n = p.n;
  return {"duplicate_id",
          IdText(id) + " at records " + Number(p.first) + " and " + Number(p.second) +
              (p.more > 0 ? " and " + Number(p.more) + " more" : "") + "; reads take the first"};
}

ProblemWords Words(const problem::RecordsPastDiskEnd& p) {
  return {"records_past_disk_end", "the records run to offset " + SizeText(p.end) +
                                       ", past the disk's end at " + SizeText(p.diskEnd)};
}

ProblemWords Words(const problem::RecordsPastFileEnd& p) {
  return {
      "records_past_file_end",
      "the data of the last record is cut short by the end of the file at " + SizeText(p.fileSize)};
}

ProblemWords Words(const problem::ListingLimit& p) {
  return {"listing_limit", "the listing stops after " + Number(kMaxListedRecords) +
                               " records, at offset " + SizeText(p.stop) + "; the records go on"};
}

ProblemWords Words(const problem::ReportBudgetSpent& p) {
  return {"report_budget_spent", "the report lists at most " + Number(p.budget) +
                                     " records of an image; the listings stop here"};
}

ProblemWords Words(const problem::DiskLimit& p) {
  return {"disk_limit", "the walk over the disks stops after " + Number(d88::kMaxDisks) +
                            " disks at offset " + SizeText(p.offset) +
                            "; a further disk header lies there and is not shown"};
}

// Each kind of note: its name, its words, and its facts as members of its JSON object.

NoteWords Words(const note::ShortTrackTable& n) {
  return {"short_track_table",
          "the first track starts at " + SizeText(kShortHeaderEnd) +
              ", so the track table holds 160 entries and entries 160 to 163 are the first "
              "track's bytes",
          {{"entries", n.entries}},
          {}};
}

NoteWords Words(const note::UnusedEntriesAtDiskEnd& n) {
  return {"unused_entries_at_disk_end",
          Count(n.entries, "entry holds", "entries hold") + " the disk size " +
              SizeText(n.diskSize) + ", marking unused tracks",
          {{"entries", n.entries}},
          {}};
}

NoteWords Words(const note::LeftoverEntries& n) {
  return {"leftover_entries",
          Count(n.entries, "entry", "entries") + " past the " + Number(n.mediaTracks) +
              " tracks of the media " + (n.entries == 1 ? "repeats or points" : "repeat or point") +
              " into earlier tracks' data",
          {{"entries", n.entries}, {"media_tracks", n.mediaTracks}},
          {}};
}

NoteWords Words(const note::SwappedSectorCounts& n) {
  return {"swapped_sector_counts",
          Count(n.tracks, "track stores its", "tracks store their") +
              " sector count byte-swapped (0x1000 for 16); the records are listed by it",
          {{"tracks", n.tracks}},
          {}};
}

NoteWords Words(const note::SingleSidedByCylinder& /*unused*/) {
  return {"single_sided_by_cylinder",
          "the single-sided disk's table is indexed by cylinder: each track holds head 0 of the "
          "cylinder of its index",
          {},
          {}};
}

NoteWords Words(const note::UnformattedTracks& n) {
  const auto count = static_cast<std::int64_t>(n.tracks.size());
  return {"unformatted_tracks",
          Count(count, "track holds", "tracks hold") +
              " only zero bytes, a slot its writer never formatted: " +
              (count == 1 ? "track " : "tracks ") + TrackRuns(n.tracks),
          {{"tracks", count}},
          {}};
}

NoteWords Words(const note::UnformattedDisk& /*unused*/) {
  return {"unformatted_disk",
          "the track table names no track: a disk never formatted, which holds no sector",
          {},
          {}};
}

NoteWords Words(const note::MediaTypeMismatch& n) {
  return {"media_type_mismatch",
          "the media type " + Hex(n.mediaType) + " (" + MediaNameOrMark(n.mediaType) +
              ") names a track of at most " + Number(kLowRateTrackBytes) + " bytes, but " +
              Count(n.tracks, "track holds", "tracks hold") + " more data, up to " +
              Number(n.mostTrackData) + " bytes: the geometry is 2HD's (" + Hex(d88::kMedia2HD) +
              ")",
          {{"media_type", n.mediaType}, {"tracks", n.tracks}, {"most_track_data", n.mostTrackData}},
          {{"geometry_media", MediaName(d88::kMedia2HD)}}};
}

NoteWords Words(const note::DensityMismatch& n) {
  const MediaRate rate = RateOfMedia(n.mediaType);
  return {"density_mismatch",
          "the records of " + Count(n.tracks, "track", "tracks") + " marked " +
              DensityText(n.density) + " hold up to " + Number(n.mostTrackData) +
              " bytes of data a track, more than the " + Number(n.trackCapacity) + " bytes " +
              (n.density == kDensityFm ? "an FM" : "an MFM") + " track holds at " +
              Number(rate.bitsPerSecond / 1000) + " kbit/s and " + Number(rate.rpm) +
              " rpm, the rate of the media type " + Hex(n.mediaType) + " (" +
              MediaNameOrMark(n.mediaType) +
              "): the density byte is not the one the track was written in",
          {{"media_type", n.mediaType},
           {"density", n.density},
           {"tracks", n.tracks},
           {"most_track_data", n.mostTrackData},
           {"track_capacity", n.trackCapacity}},
          {}};
}

NoteWords Words(const note::DeletedDataStatus& n) {
  return {"deleted_data_status",
          Count(n.records, "record carries", "records carry") + " status " +
              Hex(d88::kDeletedDataStatus) + ", deleted data",
          {{"records", n.records}},
          {}};
}

NoteWords Words(const note::LongName& n) {
  const auto bytes = static_cast<std::int64_t>(n.name.size());
  return {"long_name",
          "the name runs on past its 16 bytes into the reserved bytes: \"" +
              EscapedText(n.name.c_str()) + "\", " + Number(bytes) +
              " bytes; the disk's name is its first 16",
          {{"bytes", bytes}},
          {{"name", EscapedText(n.name.c_str())}}};
}

NoteWords Words(const note::TrailingPadding& n) {
  return {"trailing_padding",
          ByteCountText(n.bytes) + " of " + Hex(n.value) + " from offset " + SizeText(n.offset) +
              " to the end of the file " + (n.bytes == 1 ? "is" : "are") + " padding, no disk",
          {{"offset", n.offset}, {"bytes", n.bytes}, {"value", n.value}},
          {}};
}

}  // namespace

const char* ContainerName(FileKind kind) {
  switch (kind) {
    case FileKind::kZip:
      return "zip";
    case FileKind::kGzip:
      return "gzip";
    case FileKind::kBzip2:
      return "bzip2";
    case FileKind::kXz:
      return "xz";
    case FileKind::k7z:
      return "7z";
    case FileKind::kLzh:
      return "lzh";
    case FileKind::kRar:
      return "rar";
    case FileKind::kPng:
      return "png";
    case FileKind::kJpeg:
      return "jpeg";
    case FileKind::kGif:
      return "gif";
    case FileKind::kPdf:
      return "pdf";
    case FileKind::kText:
      return "text";
    case FileKind::kRawSectors:
      return "raw";
    case FileKind::kD88:
    case FileKind::kEmpty:
    case FileKind::kZeroBytes:
    case FileKind::kNoDiskHeader:
    default:
      return nullptr;
  }
}

std::string FormatReasonText(const FileFormat& format) {
  switch (format.kind) {
    case FileKind::kEmpty:
      return "empty file";
    case FileKind::kZeroBytes:
      return "zero bytes";
    case FileKind::kNoDiskHeader:
      return "its first bytes are no disk header";
    case FileKind::kZip:
      return "a ZIP archive";
    case FileKind::kGzip:
      return "gzip-compressed data";
    case FileKind::kBzip2:
      return "bzip2-compressed data";
    case FileKind::kXz:
      return "xz-compressed data";
    case FileKind::k7z:
      return "a 7z archive";
    case FileKind::kLzh:
      return "an LZH archive";
    case FileKind::kRar:
      return "a RAR archive";
    case FileKind::kPng:
      return "a PNG image";
    case FileKind::kJpeg:
      return "a JPEG image";
    case FileKind::kGif:
      return "a GIF image";
    case FileKind::kPdf:
      return "a PDF document";
    case FileKind::kText:
      return "a text file";
    case FileKind::kRawSectors: {
      const FileFormat::RawGeometry& g = format.raw;
      return "a raw sector image: " + Count(g.cylinders, "cylinder", "cylinders") + ", " +
             Count(g.heads, "head", "heads") + ", " + Count(g.sectors, "sector", "sectors") +
             " of " + Number(g.sectorSize) + " bytes";
    }
    case FileKind::kD88:
    default:
      return "";
  }
}

ProblemWords WordsOf(const Problem& p) {
  return std::visit([](const auto& facts) { return Words(facts); }, p.facts);
}

NoteWords WordsOf(const Note& n) {
  return std::visit([](const auto& facts) { return Words(facts); }, n.facts);
}

std::string IdText(const RecordFields& f) {
  return Number(f.c) + '/' + Number(f.h) + '/' + Number(f.r) + '/' + Number(f.n);
}
