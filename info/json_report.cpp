/*
 * Builds the JSON report by joining strings, with small helpers that each give one field or one
 * nested object. The public functions return fragments, not whole values: JsonHead leaves the
 * disks array open, JsonCut closes it and opens and closes its own, and JsonTail closes the
 * document. The caller puts the commas between disks, so the text is valid JSON only when the
 * pieces are written in order.
 */
#include "info/json_report.h"

#include "info/escaped_text.h"
#include "info/field_names.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

// "key":value for a number, or null when `known` is false.
std::string Field(const char* key, std::int64_t value, bool known = true) {
  return std::string("\"") + key + "\":" + (known ? Number(value) : "null");
}

std::string Field(const char* key, const std::string& text) {
  return std::string("\"") + key + "\":" + JsonString(text);
}

// A null pointer becomes JSON null, while an empty text stays an empty string.
std::string NullableText(const char* key, const char* text) {
  return text == nullptr ? std::string("\"") + key + "\":null" : Field(key, std::string(text));
}

std::string BoolField(const char* key, bool value) {
  return std::string("\"") + key + "\":" + (value ? "true" : "false");
}

std::string RecordJson(const RecordFields& f) {
  return "{" + Field("c", f.c) + ',' + Field("h", f.h) + ',' + Field("r", f.r) + ',' +
         Field("n", f.n) + ',' + Field("sector_count", f.sectorCount) + ',' +
         Field("density", f.density) + ',' + Field("deleted", f.deleted) + ',' +
         Field("status", f.status) + ',' + Field("data_size", f.dataSize) + '}';
}

// A null name means the listing was not stopped, and TrackJson writes it as null.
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

// The c and h given here follow from the track index alone: track 5 gives c 2 and h 1. The IDs
// found on the track are in its records and may differ.
std::string TrackJson(const TrackFacts& t) {
  std::string json = "{" + Field("track", t.track) + ',' + Field("c", t.track >> 1) + ',' +
                     Field("h", t.track & 1) + ',' + Field("offset", t.offset) + ',' +
                     Field("start", t.start) + ',';
  // A repeated track points to the one already listed. Its records stay empty, listing_complete is
  // false so that nobody takes it for an empty track, and there is no "end" field.
  if (t.sameAsTrack >= 0) {
    return json + "\"same_as\":{" + Field("disk", t.sameAsDisk) + ',' +
           Field("track", t.sameAsTrack) + "}," + BoolField("listing_complete", false) +
           ",\"listing_stop\":\"same_as\",\"records\":[]}";
  }
  json += "\"same_as\":null," + BoolField("listing_complete", t.stop == ListingStop::kNone) + ',' +
          NullableText("listing_stop", StopName(t.stop)) + ',' + Field("end", t.end) +
          ",\"records\":[";
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    json += (i == 0 ? "" : ",") + RecordJson(FieldsOf(t.records[i]));
  }
  return json + "]}";
}

const char* ResultName(CutResult result) {
  switch (result) {
    case CutResult::kWhole:
      return "whole";
    case CutResult::kBroken:
      return "broken";
    case CutResult::kPassedOver:
    default:
      return "passed_over";
  }
}

// `c.entry` is dereferenced at once, so it must not be null.
std::string CutEntryJson(const CutFacts& c) {
  const CutEntry& e = *c.entry;
  std::string json = "{" + Field("name", std::string(e.name)) + ',' + Field("track", e.track) +
                     ',' + Field("sector", e.sector) + ',' + Field("length", e.length) + ',' +
                     Field("bytes_read", c.bytesRead) + ',' +
                     Field("result", std::string(ResultName(c.result))) + ',' +
                     Field("verdict", VerdictText(c)) + ",\"stops_at\":";
  if (c.result == CutResult::kWhole) {
    json += "null";
  } else {
    // Where the read stopped: n is the fixed size code of the cut, not one taken from a record.
    json += "{" + Field("track", c.stopsAt.track) + ',' + Field("c", c.stopsAt.c) + ',' +
            Field("h", c.stopsAt.h) + ',' + Field("r", c.stopsAt.r) + ',' +
            Field("n", kCutSizeCode) + '}';
  }
  json += ',' + Field("unchecked", c.unchecked) + ",\"flagged\":[";
  for (std::size_t i = 0; i < c.flagged.size(); ++i) {
    const FlaggedSector& s = c.flagged[i];
    const RecordFields& f = s.fields;
    // The std::string is needed: without it the line would add two character pointers, which does
    // not compile.
    json += std::string(i == 0 ? "" : ",") + "{" + Field("track", s.track) + ',' + Field("c", f.c) +
            ',' + Field("h", f.h) + ',' + Field("r", f.r) + ',' + Field("n", f.n) + ',' +
            Field("status", f.status) + ',' + Field("deleted", f.deleted) + ',' +
            Field("density", f.density) + ',' + Field("data_size", f.dataSize) + ',' +
            Field("reason", FlagText(f)) + '}';
  }
  // A digest that was not computed is an empty string and becomes null.
  const auto digest = [](const std::string& hex) {
    return hex.empty() ? std::string("null") : JsonString(hex);
  };
  return json + "],\"crc32\":" + digest(c.written.crc32) + ",\"sha1\":" + digest(c.written.sha1) +
         '}';
}

}  // namespace

std::string JsonHead(const std::string& path, int diskCount, const std::string& appended) {
  // The path may hold bytes that are not valid UTF-8. EscapedText turns them into ASCII first, so
  // byte 0x83 is carried as the four characters \x83.
  return "{" + Field("image", EscapedText(path.c_str())) + ',' + Field("disk_count", diskCount) +
         appended + ",\"disks\":[";
}

// When the header could not be read, the fields taken from it keep their keys but hold null, so a
// reader finds the same keys for every disk. A negative sameAsDisk likewise becomes null.
std::string JsonDisk(const DiskFacts& d) {
  const bool known = d.headerRead;
  std::string json = "{" + Field("index", d.index) + ',' + Field("start", d.start) + ',' +
                     Field("same_as_disk", d.sameAsDisk, d.sameAsDisk >= 0) + ',' +
                     BoolField("header_read", known) + ',' + Field("size", d.size, known) + ',';
  if (known) {
    json += Field("name", EscapedText(d.name.c_str())) + ',' +
            Field("name_hex", HexText(d.name.c_str())) + ',';
  } else {
    json += "\"name\":null,\"name_hex\":null,";
  }
  json += Field("media_type", d.mediaType, known) + ',' +
          NullableText("media", known ? MediaName(d.mediaType) : nullptr) + ',' +
          Field("write_protect", d.writeProtect, known) + ',' +
          BoolField("write_protected", d.writeProtect == 0x10) + ",\"tracks\":[";
  for (std::size_t i = 0; i < d.tracks.size(); ++i) {
    json += (i == 0 ? "" : ",") + TrackJson(d.tracks[i]);
  }
  return json + "]}";
}

std::string JsonCut(const std::vector<CutFacts>& cut, bool read) {
  // The leading bracket ends the disks array that JsonHead opened. cut_read tells a cut that was
  // not read from one that has no entries.
  std::string json = "]," + BoolField("cut_read", read) + ",\"cut\":[";
  for (std::size_t i = 0; i < cut.size(); ++i) {
    json += (i == 0 ? "" : ",") + CutEntryJson(cut[i]);
  }
  return json + ']';
}

std::string JsonTail(const std::vector<Problem>& problems) {
  std::string json = ",\"problems\":[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& p = problems[i];
    // A negative track marks a problem of the disk as a whole and is written as null.
    json += std::string(i == 0 ? "" : ",") + "{" + Field("disk", p.disk) + ',' +
            Field("track", p.track, p.track >= 0) + ',' + Field("kind", p.kind) + ',' +
            Field("detail", p.detail) + '}';
  }
  // The newline ends the document's single line, so several images give one document a line.
  return json + "]}\n";
}
