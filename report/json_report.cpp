#include "report/json_report.h"

#include "dumps/digests.h"
#include "report/cut_words.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "report/json_utf8.h"
#include "report/report_sink.h"
#include "report/sjis_name.h"
#include "report/survey_words.h"
#include "report/track_listing.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

// "key":value for a number, or null when `known` is false.
std::string Field(const char* key, std::int64_t value, bool known = true) {
  return std::string("\"") + key + "\":" + (known ? Number(value) : "null");
}

std::string Field(const char* key, const std::string& text) {
  return std::string("\"") + key + "\":" + JsonString(text);
}

std::string NullableText(const char* key, const char* text) {
  return text == nullptr ? std::string("\"") + key + "\":null" : Field(key, std::string(text));
}

std::string BoolField(const char* key, bool value) {
  return std::string("\"") + key + "\":" + (value ? "true" : "false");
}

std::string TextOrNull(const char* key, const std::string& text) {
  return text.empty() ? std::string("\"") + key + "\":null" : Field(key, text);
}

std::string StringList(const char* key, const std::vector<std::string>& texts) {
  std::string json = std::string("\"") + key + "\":[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    json += (i == 0 ? "" : ",") + JsonString(texts[i]);
  }
  return json + ']';
}

// "key":value appended to `json`, without the temporaries of Field: a track lists up to 256
// records, an image up to its record budget.
void AppendField(std::string& json, const char* key, int value) {
  json += '"';
  json += key;
  json += "\":";
  json += std::to_string(value);
}

// The fields of a record, without the braces, so that a flagged sector adds its own.
void AppendRecordMembers(std::string& json, const RecordFields& f) {
  AppendField(json, "c", f.c);
  json += ',';
  AppendField(json, "h", f.h);
  json += ',';
  AppendField(json, "r", f.r);
  json += ',';
  AppendField(json, "n", f.n);
  json += ',';
  AppendField(json, "sector_count", f.sectorCount);
  json += ',';
  AppendField(json, "density", f.density);
  json += ',';
  AppendField(json, "deleted", f.deleted);
  json += ',';
  AppendField(json, "status", f.status);
  json += ',';
  AppendField(json, "data_size", f.dataSize);
}

std::string RecordMembers(const RecordFields& f) {
  std::string json;
  AppendRecordMembers(json, f);
  return json;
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

// `leader`: the first track of the text report's line that shows this track; `head`: that
// line's head.
std::string TrackJson(const TrackFacts& t, const TrackLines& lines, int leader,
                      const std::string& head) {
  std::string json = "{" + Field("track", t.track) + ',' + Field("c", t.c) + ',' + Field("h", t.h) +
                     ',' + BoolField("unformatted", t.unformatted) + ',' +
                     Field("offset", t.offset) + ',' + Field("start", t.start) + ',' +
                     Field("listing", lines.listing) + ',' +
                     StringList("record_notes", lines.recordNotes) + ',' +
                     Field("grouped_from", leader) + ',' + Field("line_head", head) + ',';
  if (t.sameAsTrack >= 0) {
    return json + "\"same_as\":{" + Field("disk", t.sameAsDisk) + ',' +
           Field("track", t.sameAsTrack) + "}," + BoolField("listing_complete", false) +
           ",\"listing_stop\":\"same_as\",\"records\":[]}";
  }
  json += "\"same_as\":null," + BoolField("listing_complete", t.stop == ListingStop::kNone) + ',' +
          NullableText("listing_stop", StopName(t.stop)) + ',' + Field("end", t.end) +
          ",\"records\":[";
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    json += i == 0 ? "{" : ",{";
    AppendRecordMembers(json, FieldsOf(t.records[i]));
    json += '}';
  }
  return json + "]}";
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

std::string CutEntryJson(const CutFacts& c) {
  const CutEntry& e = *c.entry;
  std::string json =
      "{" + Field("name", std::string(e.name)) + ',' + Field("track", e.track) + ',' +
      Field("sector", e.sector) + ',' + Field("length", e.length) + ',' +
      Field("bytes_read", c.bytesRead) + ',' + Field("result", std::string(ResultName(c.result))) +
      ',' + Field("verdict", VerdictText(c)) + ',' + NullableText("cause", CauseName(c.cause)) +
      ',' + Field("cause_record", c.causeRecord, c.causeRecord >= 0) + ",\"stops_at\":";
  if (c.result == RunResult::kWhole) {
    json += "null";
  } else {
    json += "{" + Field("track", c.stopsAt.track) + ',' + Field("c", c.stopsAt.c) + ',' +
            Field("h", c.stopsAt.h) + ',' + Field("r", c.stopsAt.r) + ',' +
            Field("n", kCutSizeCode) + '}';
  }
  json += ',' + Field("unchecked", c.unchecked) + ',' +
          TextOrNull("unchecked_text", UncheckedText(c)) + ',' +
          TextOrNull("flagged_text", FlaggedCountText(c)) + ",\"flagged\":[";
  for (std::size_t i = 0; i < c.flagged.size(); ++i) {
    const FlaggedSector& s = c.flagged[i];
    json += std::string(i == 0 ? "" : ",") + "{" + Field("track", s.track) + ',' +
            RecordMembers(s.fields) + ',' + Field("reason", FlagText(s.fields)) + ',' +
            Field("text", FlaggedSectorText(s)) + '}';
  }
  const auto digest = [](const std::string& hex) {
    return hex.empty() ? std::string("null") : JsonString(hex);
  };
  // The digests of the file tasvek writes, when it writes one.
  const Digests written =
      c.result == RunResult::kPassedOver ? Digests{} : DigestBytes(c.file.data(), c.file.size());
  return json + "],\"crc32\":" + digest(written.crc32) + ",\"sha1\":" + digest(written.sha1) + '}';
}

std::string RawGeometryJson(const FileFormat::RawGeometry& g) {
  if (g.sectorSize == 0) {
    return "\"raw_geometry\":null";
  }
  return "\"raw_geometry\":{" + Field("cylinders", g.cylinders) + ',' + Field("heads", g.heads) +
         ',' + Field("sectors", g.sectors) + ',' + Field("sector_size", g.sectorSize) + '}';
}

}  // namespace

std::string JsonHead(const std::string& path, const FileFormat& format, int diskCount,
                     const std::string& appended) {
  // The path as given where it is UTF-8; its bytes beside it where it is not.
  bool valid = true;
  const std::string image = JsonUtf8String(path, valid);
  return "{\"image\":" + image +
         ",\"image_hex\":" + (valid ? std::string("null") : '"' + HexText(path.c_str()) + '"') +
         ',' + Field("format", std::string(format.kind == FileKind::kD88 ? "d88" : "not_d88")) +
         ',' + NullableText("container", ContainerName(format.kind)) + ',' +
         RawGeometryJson(format.raw) + ',' + Field("disk_count", diskCount) + appended +
         ",\"disks\":[";
}

bool WriteJsonDisk(ReportSink& sink, const DiskFacts& d) {
  const bool known = d.headerRead;
  std::string json = "{" + Field("index", d.index) + ',' + Field("start", d.start) + ',' +
                     Field("same_as_disk", d.sameAsDisk, d.sameAsDisk >= 0) + ',' +
                     BoolField("header_read", known) + ',' + Field("size", d.size, known) + ',';
  if (known) {
    std::string decoded;
    bool valid = true;
    json += Field("name", EscapedText(d.name.c_str())) + ',' +
            Field("name_hex", HexText(d.name.c_str())) + ",\"name_sjis\":" +
            (DecodeShiftJisName(d.name, decoded) ? JsonUtf8String(decoded, valid) : "null") + ',';
  } else {
    json += "\"name\":null,\"name_hex\":null,\"name_sjis\":null,";
  }
  json += Field("media_type", d.mediaType, known) + ',' +
          NullableText("media", known ? MediaName(d.mediaType) : nullptr) + ',' +
          Field("write_protect", d.writeProtect, known) + ',' +
          BoolField("write_protected", d.writeProtect == d88::kWriteProtected) + ",\"tracks\":[";
  std::vector<TrackLines> lines;
  lines.reserve(d.tracks.size());
  for (const TrackFacts& t : d.tracks) {
    lines.push_back(TrackLinesOf(t));
  }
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
    json += i == 0 ? "" : ",";
    json +=
        TrackJson(d.tracks[i], lines[i], leaders[i], LineHeadOf(d.tracks[first], d.tracks[last]));
    if (!Emit(sink, json)) {
      return false;
    }
    json.clear();
  }
  return Emit(sink, json + "]}");
}

std::string JsonCut(const std::vector<CutFacts>& cut, bool read, bool image) {
  std::string json = "]," + BoolField("cut_read", read) + ',' +
                     TextOrNull("cut_note", read || !image ? "" : CutNotReadText()) + ",\"cut\":[";
  for (std::size_t i = 0; i < cut.size(); ++i) {
    json += (i == 0 ? "" : ",") + CutEntryJson(cut[i]);
  }
  return json + ']';
}

std::string JsonNotes(const std::vector<Note>& notes) {
  std::string json = ",\"notes\":[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const Note& n = notes[i];
    json += std::string(i == 0 ? "" : ",") + "{" + Field("kind", std::string(NoteName(n.kind))) +
            ',' + Field("disk", n.disk, n.disk >= 0);
    for (const auto& [key, value] : NoteNumbers(n)) {
      json += ',' + Field(key, value);
    }
    for (const auto& [key, text] : NoteTexts(n)) {
      json += ',' + Field(key, text);
    }
    json += ',' + Field("detail", NoteText(n)) + '}';
  }
  return json + ']';
}

std::string JsonTail(const std::vector<Problem>& problems) {
  std::string json = ",\"problems\":[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    json += std::string(i == 0 ? "" : ",") + "{" + Field("disk", p.disk) + ',' +
            Field("track", p.track, p.track >= 0) + ',' +
            Field("kind", std::string(ProblemName(p.kind))) + ',' +
            Field("detail", ProblemText(p)) + '}';
  }
  return json + "]}\n";
}
