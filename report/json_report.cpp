#include "report/json_report.h"

#include "dumps/digests.h"
#include "report/append_text.h"
#include "report/cut_words.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "report/fs_info.h"
#include "report/json_utf8.h"
#include "report/sjis_name.h"
#include "report/survey_words.h"
#include "report/track_listing.h"

// Each field is appended in place, without a temporary string: a track lists up to 256
// records, an image up to its record budget.
namespace {

// "key":
void Key(std::string& json, const char* key) {
  json += '"';
  json += key;
  json += "\":";
}

// "key":value for a number, or null when `known` is false.
void Field(std::string& json, const char* key, std::int64_t value, bool known = true) {
  Key(json, key);
  if (known) {
    AppendNumber(json, value);
  } else {
    json += "null";
  }
}

// "key":"text", for printable ASCII text.
void Field(std::string& json, const char* key, const std::string& text) {
  Key(json, key);
  AppendJsonString(json, text);
}

void Field(std::string& json, const char* key, const char* text) {
  Key(json, key);
  json += '"';
  json += text;
  json += '"';
}

void NullableText(std::string& json, const char* key, const char* text) {
  if (text == nullptr) {
    Key(json, key);
    json += "null";
  } else {
    Field(json, key, std::string(text));
  }
}

void BoolField(std::string& json, const char* key, bool value) {
  Key(json, key);
  json += value ? "true" : "false";
}

void TextOrNull(std::string& json, const char* key, const std::string& text) {
  if (text.empty()) {
    Key(json, key);
    json += "null";
  } else {
    Field(json, key, text);
  }
}

// The fields of a record, without the braces, so that a flagged sector adds its own; put
// together in one piece, as an image lists thousands of records.
void RecordMembers(std::string& json, const RecordFields& f) {
  // The keys take 80 characters, and each of the nine numbers at most kMaxNumberSize.
  char piece[80 + 9 * kMaxNumberSize];
  char* at = PutWords(piece, "\"c\":");
  at = PutNumber(at, f.c);
  at = PutWords(at, ",\"h\":");
  at = PutNumber(at, f.h);
  at = PutWords(at, ",\"r\":");
  at = PutNumber(at, f.r);
  at = PutWords(at, ",\"n\":");
  at = PutNumber(at, f.n);
  at = PutWords(at, ",\"sector_count\":");
  at = PutNumber(at, f.sectorCount);
  at = PutWords(at, ",\"density\":");
  at = PutNumber(at, f.density);
  at = PutWords(at, ",\"deleted\":");
  at = PutNumber(at, f.deleted);
  at = PutWords(at, ",\"status\":");
  at = PutNumber(at, f.status);
  at = PutWords(at, ",\"data_size\":");
  at = PutNumber(at, f.dataSize);
  json.append(piece, at);
}

const char* StopName(ListingStop stop) {
  switch (stop) {
    case ListingStop::kLimit:
      return "limit";
    case ListingStop::kBudget:
      return "budget";
    case ListingStop::kNone:
    default:
      return nullptr;
  }
}

// The record notes, each ended by a line feed in `notes`, as a list of strings.
void RecordNotes(std::string& json, const std::string& notes) {
  json += "\"record_notes\":[";
  for (std::size_t at = 0; at < notes.size();) {
    const std::size_t end = notes.find('\n', at);
    json += at == 0 ? "\"" : ",\"";
    json.append(notes, at, end - at);
    json += '"';
    at = end + 1;
  }
  json += ']';
}

// `leader`: the first track of the text report's line that shows this track; `first` and
// `last`: that line's first and last tracks, which its head names.
void TrackJson(std::string& json, const TrackFacts& t, const TrackLines& lines, int leader,
               const TrackFacts& first, const TrackFacts& last) {
  json += '{';
  Field(json, "track", t.track);
  json += ',';
  Field(json, "c", t.c);
  json += ',';
  Field(json, "h", t.h);
  json += ',';
  BoolField(json, "unformatted", t.unformatted);
  json += ',';
  Field(json, "offset", t.offset);
  json += ',';
  Field(json, "start", t.start);
  json += ',';
  // The listing, its notes and the line's head are words and numbers with no quote or
  // backslash (track_listing.h): held as they are.
  json += "\"listing\":\"";
  json += lines.listing;
  json += "\",";
  RecordNotes(json, lines.recordNotes);
  json += ',';
  Field(json, "grouped_from", leader);
  json += ',';
  json += "\"line_head\":\"";
  AppendLineHead(json, first, last);
  json += "\",";
  if (t.sameAsTrack >= 0) {
    json += "\"same_as\":{";
    Field(json, "disk", t.sameAsDisk);
    json += ',';
    Field(json, "track", t.sameAsTrack);
    json += "},";
    BoolField(json, "listing_complete", false);
    json += ",\"listing_stop\":\"same_as\",\"records\":[]}";
    return;
  }
  json += "\"same_as\":null,";
  BoolField(json, "listing_complete", t.stop == ListingStop::kNone);
  json += ',';
  NullableText(json, "listing_stop", StopName(t.stop));
  json += ',';
  Field(json, "end", t.end);
  json += ",\"records\":[";
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    json += i == 0 ? "{" : ",{";
    RecordMembers(json, FieldsOf(t.records[i]));
    json += '}';
  }
  json += "]}";
}

const char* ResultName(RunResult result) {
  switch (result) {
    case RunResult::kWhole:
      return "whole";
    case RunResult::kBroken:
      return "broken";
    case RunResult::kPassedOver:
    default:
      return "passed_over";
  }
}

void Digest(std::string& json, const char* key, const std::string& hex) {
  Key(json, key);
  if (hex.empty()) {
    json += "null";
  } else {
    AppendJsonString(json, hex);
  }
}

void CutEntryJson(std::string& json, const CutFacts& c) {
  const CutEntry& e = *c.entry;
  json += '{';
  Field(json, "name", std::string(e.name));
  json += ',';
  Field(json, "track", e.track);
  json += ',';
  Field(json, "sector", e.sector);
  json += ',';
  Field(json, "length", e.length);
  json += ',';
  Field(json, "bytes_read", c.bytesRead);
  json += ',';
  Field(json, "result", ResultName(c.result));
  json += ',';
  Field(json, "verdict", VerdictText(c));
  json += ',';
  NullableText(json, "cause", CauseName(c.cause));
  json += ',';
  Field(json, "cause_record", c.causeRecord, c.causeRecord >= 0);
  json += ",\"stops_at\":";
  if (c.result == RunResult::kWhole) {
    json += "null";
  } else {
    json += '{';
    Field(json, "track", c.stopsAt.track);
    json += ',';
    Field(json, "c", c.stopsAt.c);
    json += ',';
    Field(json, "h", c.stopsAt.h);
    json += ',';
    Field(json, "r", c.stopsAt.r);
    json += ',';
    Field(json, "n", kCutSizeCode);
    json += '}';
  }
  json += ',';
  Field(json, "unchecked", c.unchecked);
  json += ',';
  TextOrNull(json, "unchecked_text", UncheckedText(c));
  json += ',';
  TextOrNull(json, "flagged_text", FlaggedCountText(c));
  json += ",\"flagged\":[";
  for (std::size_t i = 0; i < c.flagged.size(); ++i) {
    const FlaggedSector& s = c.flagged[i];
    json += i == 0 ? "{" : ",{";
    Field(json, "track", s.track);
    json += ',';
    RecordMembers(json, s.fields);
    json += ',';
    Field(json, "reason", FlagText(s.fields));
    json += ',';
    Field(json, "text", FlaggedSectorText(s));
    json += '}';
  }
  // The digests of the file tasvek writes, when it writes one.
  const Digests written =
      c.result == RunResult::kPassedOver ? Digests{} : DigestBytes(c.file.data(), c.file.size());
  json += "],";
  Digest(json, "crc32", written.crc32);
  json += ',';
  Digest(json, "sha1", written.sha1);
  json += ',';
  Field(json, "fill_byte", c.fillByte, c.fillByte >= 0);
  json += '}';
}

void RawGeometryJson(std::string& json, const FileFormat::RawGeometry& g) {
  if (g.sectorSize == 0) {
    json += "\"raw_geometry\":null";
    return;
  }
  json += "\"raw_geometry\":{";
  Field(json, "cylinders", g.cylinders);
  json += ',';
  Field(json, "heads", g.heads);
  json += ',';
  Field(json, "sectors", g.sectors);
  json += ',';
  Field(json, "sector_size", g.sectorSize);
  json += '}';
}

}  // namespace

void AppendJsonHead(std::string& json, const std::string& path, const FileFormat& format,
                    int diskCount, const std::string& appended) {
  // The path as given where it is UTF-8; its bytes beside it where it is not.
  json += "{\"image\":";
  const bool valid = AppendJsonUtf8String(json, path);
  json += ",\"image_hex\":";
  if (valid) {
    json += "null";
  } else {
    json += '"';
    AppendHexText(json, path.c_str());
    json += '"';
  }
  json += ',';
  Field(json, "format", format.kind == FileKind::kD88 ? "d88" : "not_d88");
  json += ',';
  NullableText(json, "container", ContainerName(format.kind));
  json += ',';
  RawGeometryJson(json, format.raw);
  json += ',';
  Field(json, "disk_count", diskCount);
  json += appended;
  json += ",\"disks\":[";
}

bool WriteJsonDisk(ReportSink& sink, std::string& json, const DiskFacts& d,
                   const FsVolume* fileSystem) {
  const bool known = d.headerRead;
  json += '{';
  Field(json, "index", d.index);
  json += ',';
  Field(json, "start", d.start);
  json += ',';
  Field(json, "same_as_disk", d.sameAsDisk, d.sameAsDisk >= 0);
  json += ',';
  BoolField(json, "header_read", known);
  json += ',';
  Field(json, "size", d.size, known);
  json += ',';
  if (known) {
    Field(json, "name", EscapedText(d.name.c_str()));
    json += ",\"name_hex\":\"";
    AppendHexText(json, d.name.c_str());
    json += "\",\"name_sjis\":";
    std::string decoded;
    if (DecodeShiftJisName(d.name, decoded)) {
      static_cast<void>(AppendJsonUtf8String(json, decoded));
    } else {
      json += "null";
    }
    json += ',';
  } else {
    json += "\"name\":null,\"name_hex\":null,\"name_sjis\":null,";
  }
  Field(json, "media_type", d.mediaType, known);
  json += ',';
  NullableText(json, "media", known ? MediaName(d.mediaType) : nullptr);
  json += ',';
  Field(json, "write_protect", d.writeProtect, known);
  json += ',';
  BoolField(json, "write_protected", d.writeProtect == d88::kWriteProtected);
  json += ",\"tracks\":[";
  const std::vector<TrackLines> lines = TrackLinesOfAll(d.tracks);
  const std::vector<int> leaders = LineLeaders(d.tracks, lines);
  std::size_t first = 0;
  for (std::size_t i = 0; i < d.tracks.size(); ++i) {
    // The line's head names its first and last tracks.
    if (i == 0 || leaders[i] != leaders[i - 1]) {
      first = i;
    }
    std::size_t last = i;
    while (last + 1 < d.tracks.size() && leaders[last + 1] == leaders[i]) {
      ++last;
    }
    // Track by track, as a hostile disk's tracks may run to megabytes together.
    if (i > 0) {
      json += ',';
    }
    TrackJson(json, d.tracks[i], lines[i], leaders[i], d.tracks[first], d.tracks[last]);
    if (!EmitPiece(sink, json)) {
      return false;
    }
  }
  json += ']';
  if (fileSystem != nullptr) {
    AppendFsInfoMember(json, *fileSystem);
  }
  json += '}';
  return EmitPiece(sink, json);
}

void AppendJsonCut(std::string& json, const std::vector<CutFacts>& cut, bool read, bool image,
                   bool unpacked) {
  json += "],";
  BoolField(json, "cut_read", read);
  json += ',';
  TextOrNull(json, "cut_note", read || !image ? "" : CutNotReadText());
  json += ',';
  BoolField(json, "cut_needs_unpacking", unpacked);
  json += ",\"cut\":[";
  for (std::size_t i = 0; i < cut.size(); ++i) {
    if (i > 0) {
      json += ',';
    }
    CutEntryJson(json, cut[i]);
  }
  json += ']';
}

void AppendJsonNotes(std::string& json, const std::vector<Note>& notes) {
  json += ",\"notes\":[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& n = notes[i];
    const NoteWords words = WordsOf(n);
    json += i == 0 ? "{" : ",{";
    Field(json, "kind", std::string(words.name));
    json += ',';
    Field(json, "disk", n.disk, n.disk >= 0);
    for (const auto& [key, value] : words.numbers) {
      json += ',';
      Field(json, key, value);
    }
    for (const auto& [key, text] : words.texts) {
      json += ',';
      Field(json, key, text);
    }
    json += ',';
    Field(json, "detail", words.text);
    json += '}';
  }
  json += ']';
}

void AppendJsonTail(std::string& json, const std::vector<Problem>& problems) {
  json += ",\"problems\":[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    const ProblemWords words = WordsOf(p);
    json += i == 0 ? "{" : ",{";
    Field(json, "disk", p.disk);
    json += ',';
    Field(json, "track", p.track, p.track >= 0);
    json += ',';
    Field(json, "kind", std::string(words.name));
    json += ',';
    Field(json, "detail", words.text);
    json += '}';
  }
  json += "]}\n";
}
