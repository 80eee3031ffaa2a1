#include "report/survey_words.h"

#include <cstddef>

#include "d88/d88_layout.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "survey/disk_variants.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

// Value `i` of a problem or a note; 0 where the kind carries fewer.
std::int64_t At(const std::vector<std::int64_t>& values, std::size_t i) {
  return i < values.size() ? values[i] : 0;
}

std::string Count(std::int64_t n, const char* one, const char* many) {
  return Number(n) + ' ' + (n == 1 ? one : many);
}

std::string Hex(std::int64_t value) { return HexByte(static_cast<unsigned>(value)); }

// The track numbers as runs, "80-83" or "80, 82".
std::string TrackRuns(const std::vector<std::int64_t>& tracks) {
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

// The sector counts that the records of a track claim, from value 2 on: the first four, then
// "..." for the rest.
std::string CountMismatchText(const std::vector<std::int64_t>& v) {
  const std::int64_t listed = At(v, 0);
  std::string claims;
  for (std::size_t i = 2; i < v.size(); ++i) {
    if (i == 6) {
      claims += ", ...";
      break;
    }
    claims += (i == 2 ? "" : ", ") + Number(v[i]);
  }
  return (v.size() == 3 ? "every record claims sector count "
                        : "the records claim sector counts ") +
         claims + "; the listing found " + Number(listed) + (At(v, 1) != 0 ? " or more" : "") +
         (listed == 1 ? " record" : " records");
}

std::string DuplicateIdText(const std::vector<std::int64_t>& v) {
  RecordFields id{};
  id.c = static_cast<int>(At(v, 0));
  id.h = static_cast<int>(At(v, 1));
  id.r = static_cast<int>(At(v, 2));
  id.n = static_cast<int>(At(v, 3));
  const std::int64_t more = At(v, 6);
  return IdText(id) + " at records " + Number(At(v, 4)) + " and " + Number(At(v, 5)) +
         (more > 0 ? " and " + Number(more) + " more" : "") + "; reads take the first";
}

std::string MediaMismatchText(const std::vector<std::int64_t>& v) {
  const char* media = MediaName(static_cast<int>(At(v, 0)));
  return "the media type " + Hex(At(v, 0)) + " (" + (media != nullptr ? media : "?") +
         ") names a track of at most " + Number(kLowRateTrackBytes) + " bytes, but " +
         Count(At(v, 1), "track holds", "tracks hold") + " more data, up to " + Number(At(v, 2)) +
         " bytes: the geometry is 2HD's (" + Hex(d88::kMedia2HD) + ")";
}

std::string DensityMismatchText(const std::vector<std::int64_t>& v) {
  const int mediaType = static_cast<int>(At(v, 0));
  const char* media = MediaName(mediaType);
  const MediaRate rate = RateOfMedia(mediaType);
  const bool fm = At(v, 1) == kDensityFm;
  return "the records of " + Count(At(v, 2), "track", "tracks") + " marked " +
         DensityText(static_cast<int>(At(v, 1))) + " hold up to " + Number(At(v, 3)) +
         " bytes of data a track, more than the " + Number(At(v, 4)) + " bytes " +
         (fm ? "an FM" : "an MFM") + " track holds at " + Number(rate.bitsPerSecond / 1000) +
         " kbit/s and " + Number(rate.rpm) + " rpm, the rate of the media type " + Hex(mediaType) +
         " (" + (media != nullptr ? media : "?") +
         "): the density byte is not the one the track was written in";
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

const char* ProblemName(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kHeaderUnreadable:
      return "header_unreadable";
    case ProblemKind::kDiskSizePastEnd:
      return "disk_size_past_end";
    case ProblemKind::kTrackOffsetInHeader:
      return "track_offset_in_header";
    case ProblemKind::kTrackOffsetPastDisk:
      return "track_offset_past_disk";
    case ProblemKind::kTrackUnreadable:
      return "track_unreadable";
    case ProblemKind::kCountMismatch:
      return "count_mismatch";
    case ProblemKind::kDuplicateId:
      return "duplicate_id";
    case ProblemKind::kRecordsPastDiskEnd:
      return "records_past_disk_end";
    case ProblemKind::kRecordsPastFileEnd:
      return "records_past_file_end";
    case ProblemKind::kListingLimit:
      return "listing_limit";
    case ProblemKind::kReportBudgetSpent:
      return "report_budget_spent";
    case ProblemKind::kDiskLimit:
    default:
      return "disk_limit";
  }
}

std::string ProblemText(const Problem& p) {
  const std::vector<std::int64_t>& v = p.values;
  switch (p.kind) {
    case ProblemKind::kHeaderUnreadable:
      return "the disk header can no longer be read";
    case ProblemKind::kDiskSizePastEnd:
      return "the disk size " + SizeText(At(v, 0)) + " reaches past the end of the file at " +
             SizeText(At(v, 1));
    case ProblemKind::kTrackOffsetInHeader:
      return "the track offset " + SizeText(At(v, 0)) + " lies inside the disk header";
    case ProblemKind::kTrackOffsetPastDisk:
      return "the track offset " + SizeText(At(v, 0)) + " lies beyond the disk size " +
             SizeText(At(v, 1)) + "; reads of this track fail";
    case ProblemKind::kTrackUnreadable:
      return "no record header can be read at offset " + SizeText(At(v, 0));
    case ProblemKind::kCountMismatch:
      return CountMismatchText(v);
    case ProblemKind::kDuplicateId:
      return DuplicateIdText(v);
    case ProblemKind::kRecordsPastDiskEnd:
      return "the records run to offset " + SizeText(At(v, 0)) + ", past the disk's end at " +
             SizeText(At(v, 1));
    case ProblemKind::kRecordsPastFileEnd:
      return "the data of the last record is cut short by the end of the file at " +
             SizeText(At(v, 0));
    case ProblemKind::kListingLimit:
      return "the listing stops after " + Number(kMaxListedRecords) + " records, at offset " +
             SizeText(At(v, 0)) + "; the records go on";
    case ProblemKind::kReportBudgetSpent:
      return "the report lists at most " + Number(At(v, 0)) +
             " records of an image; the listings stop here";
    case ProblemKind::kDiskLimit:
    default:
      return "the walk over the disks stops after " + Number(d88::kMaxDisks) + " disks at offset " +
             SizeText(At(v, 0)) + "; a further disk header lies there and is not shown";
  }
}

const char* NoteName(NoteKind kind) {
  switch (kind) {
    case NoteKind::kShortTrackTable:
      return "short_track_table";
    case NoteKind::kUnusedEntriesAtDiskEnd:
      return "unused_entries_at_disk_end";
    case NoteKind::kLeftoverEntries:
      return "leftover_entries";
    case NoteKind::kSwappedSectorCounts:
      return "swapped_sector_counts";
    case NoteKind::kSingleSidedByCylinder:
      return "single_sided_by_cylinder";
    case NoteKind::kUnformattedTracks:
      return "unformatted_tracks";
    case NoteKind::kUnformattedDisk:
      return "unformatted_disk";
    case NoteKind::kMediaTypeMismatch:
      return "media_type_mismatch";
    case NoteKind::kDensityMismatch:
      return "density_mismatch";
    case NoteKind::kDeletedDataStatus:
      return "deleted_data_status";
    case NoteKind::kLongName:
      return "long_name";
    case NoteKind::kTrailingPadding:
    default:
      return "trailing_padding";
  }
}

std::string NoteText(const Note& n) {
  const std::vector<std::int64_t>& v = n.values;
  switch (n.kind) {
    case NoteKind::kShortTrackTable:
      return "the first track starts at " + SizeText(kShortHeaderEnd) +
             ", so the track table holds 160 entries and entries 160 to 163 are the first "
             "track's bytes";
    case NoteKind::kUnusedEntriesAtDiskEnd:
      return Count(At(v, 0), "entry holds", "entries hold") + " the disk size " +
             SizeText(At(v, 1)) + ", marking unused tracks";
    case NoteKind::kLeftoverEntries:
      return Count(At(v, 0), "entry", "entries") + " past the " + Number(At(v, 1)) +
             " tracks of the media " + (At(v, 0) == 1 ? "repeats or points" : "repeat or point") +
             " into earlier tracks' data";
    case NoteKind::kSwappedSectorCounts:
      return Count(At(v, 0), "track stores its", "tracks store their") +
             " sector count byte-swapped (0x1000 for 16); the records are listed by it";
    case NoteKind::kSingleSidedByCylinder:
      return "the single-sided disk's table is indexed by cylinder: each track holds head 0 of "
             "the cylinder of its index";
    case NoteKind::kUnformattedTracks: {
      const auto count = static_cast<std::int64_t>(v.size());
      return Count(count, "track holds", "tracks hold") +
             " only zero bytes, a slot its writer never formatted: " +
             (count == 1 ? "track " : "tracks ") + TrackRuns(v);
    }
    case NoteKind::kUnformattedDisk:
      return "the track table names no track: a disk never formatted, which holds no sector";
    case NoteKind::kMediaTypeMismatch:
      return MediaMismatchText(v);
    case NoteKind::kDensityMismatch:
      return DensityMismatchText(v);
    case NoteKind::kDeletedDataStatus:
      return Count(At(v, 0), "record carries", "records carry") + " status " +
             Hex(d88::kDeletedDataStatus) + ", deleted data";
    case NoteKind::kLongName:
      return "the name runs on past its 16 bytes into the reserved bytes: \"" +
             EscapedText(n.name.c_str()) + "\", " +
             Number(static_cast<std::int64_t>(n.name.size())) +
             " bytes; the disk's name is its first 16";
    case NoteKind::kTrailingPadding:
    default:
      return ByteCountText(At(v, 1)) + " of " + Hex(At(v, 2)) + " from offset " +
             SizeText(At(v, 0)) + " to the end of the file " + (At(v, 1) == 1 ? "is" : "are") +
             " padding, no disk";
  }
}

std::vector<std::pair<const char*, std::int64_t>> NoteNumbers(const Note& n) {
  const std::vector<std::int64_t>& v = n.values;
  switch (n.kind) {
    case NoteKind::kShortTrackTable:
    case NoteKind::kUnusedEntriesAtDiskEnd:
      return {{"entries", At(v, 0)}};
    case NoteKind::kLeftoverEntries:
      return {{"entries", At(v, 0)}, {"media_tracks", At(v, 1)}};
    case NoteKind::kSwappedSectorCounts:
      return {{"tracks", At(v, 0)}};
    case NoteKind::kSingleSidedByCylinder:
    case NoteKind::kUnformattedDisk:
      return {};
    case NoteKind::kUnformattedTracks:
      return {{"tracks", static_cast<std::int64_t>(v.size())}};
    case NoteKind::kMediaTypeMismatch:
      return {{"media_type", At(v, 0)}, {"tracks", At(v, 1)}, {"most_track_data", At(v, 2)}};
    case NoteKind::kDensityMismatch:
      return {{"media_type", At(v, 0)},
              {"density", At(v, 1)},
              {"tracks", At(v, 2)},
              {"most_track_data", At(v, 3)},
              {"track_capacity", At(v, 4)}};
    case NoteKind::kDeletedDataStatus:
      return {{"records", At(v, 0)}};
    case NoteKind::kLongName:
      return {{"bytes", static_cast<std::int64_t>(n.name.size())}};
    case NoteKind::kTrailingPadding:
    default:
      return {{"offset", At(v, 0)}, {"bytes", At(v, 1)}, {"value", At(v, 2)}};
  }
}

std::vector<std::pair<const char*, std::string>> NoteTexts(const Note& n) {
  switch (n.kind) {
    case NoteKind::kMediaTypeMismatch:
      return {{"geometry_media", MediaName(d88::kMedia2HD)}};
    case NoteKind::kLongName:
      return {{"name", EscapedText(n.name.c_str())}};
    default:
      return {};
  }
}

std::string IdText(const RecordFields& f) {
  return Number(f.c) + '/' + Number(f.h) + '/' + Number(f.r) + '/' + Number(f.n);
}
