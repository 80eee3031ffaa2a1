#include "report/diff_words.h"

#include <cstdint>

#include "report/escaped_text.h"
#include "report/field_names.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string Hex(std::int64_t value) { return HexByte(static_cast<unsigned>(value)); }

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return Number(count) + ' ' + (count == 1 ? one : many);
}

// "status 0xB0 in B" when A's byte is the normal 0, and the other way round; else both.
std::string FlagByteText(const char* name, std::int64_t a, std::int64_t b) {
  const std::string text = std::string(name) + ' ';
  if (a == 0) {
    return text + Hex(b) + " in B";
  }
  if (b == 0) {
    return text + Hex(a) + " in A";
  }
  return text + Hex(a) + " in A, " + Hex(b) + " in B";
}

std::string OnlyIn(std::int64_t a) { return a >= 0 ? "only in A" : "only in B"; }

std::string Key(const char* key) { return std::string("\"") + key + "\":"; }

std::string Presence(std::int64_t value) { return value >= 0 ? "true" : "false"; }

std::string Truth(std::int64_t value) { return value != 0 ? "true" : "false"; }

std::string NumberOrNull(std::int64_t value) { return value >= 0 ? Number(value) : "null"; }

std::string Members(const std::string& a, const std::string& b) {
  return Key("a") + a + ',' + Key("b") + b;
}

// The disks' names as the report shows them, with their control bytes escaped.
std::string NameA(const HeaderDifference& h) { return EscapedText(h.nameA.c_str()); }
std::string NameB(const HeaderDifference& h) { return EscapedText(h.nameB.c_str()); }

}  // namespace

const char* AspectName(AspectKind what) {
  switch (what) {
    case AspectKind::kDisk:
      return "disk";
    case AspectKind::kHeaderRead:
      return "header_read";
    case AspectKind::kTrack:
      return "track";
    case AspectKind::kRecord:
      return "record";
    case AspectKind::kDataSize:
      return "data_size";
    case AspectKind::kRead:
      return "read";
    case AspectKind::kStatus:
      return "status";
    case AspectKind::kDeleted:
      return "deleted";
    case AspectKind::kDensity:
      return "density";
    case AspectKind::kData:
      return "data";
    case AspectKind::kDataLength:
      return "data_length";
    case AspectKind::kListingStops:
      return "listing_stops";
    case AspectKind::kDataBudget:
      return "data_budget";
  }
  return "";
}

std::string AspectText(const Aspect& x) {
  switch (x.what) {
    case AspectKind::kDisk:
    case AspectKind::kRecord:
      return OnlyIn(x.a);
    case AspectKind::kHeaderRead:
      return std::string("header cannot be read in ") + (x.a == 0 ? "A" : "B");
    case AspectKind::kTrack:
      return OnlyIn(x.a) + ", " + Plural(x.a >= 0 ? x.a : x.b, "record", "records");
    case AspectKind::kDataSize:
      return "data size " + Number(x.a) + " in A, " + Number(x.b) + " in B";
    case AspectKind::kRead:
      return std::string("a read of its ID finds it in ") + (x.a != 0 ? "A" : "B") + " only";
    case AspectKind::kStatus:
      return FlagByteText("status", x.a, x.b);
    case AspectKind::kDeleted:
      return FlagByteText("mark", x.a, x.b);
    case AspectKind::kDensity:
      return FlagByteText("density", x.a, x.b);
    case AspectKind::kData:
      return x.count == 1 ? "1 data byte differs at offset " + Hex(x.offset)
                          : Number(x.count) + " data bytes differ from offset " + Hex(x.offset);
    case AspectKind::kDataLength:
      return "data cut short by the end of the file: " + Plural(x.a, "byte", "bytes") + " in A, " +
             Number(x.b) + " in B";
    case AspectKind::kListingStops: {
      const std::string sides =
          x.a != 0 && x.b != 0 ? "A and B stop" : (x.a != 0 ? "A stops" : "B stops");
      return "not compared in full: the listing of " + sides + " before the records do";
    }
    case AspectKind::kDataBudget:
      return "data not compared from here on: the comparison reads at most " + Number(x.a) +
             " bytes of data";
  }
  return "";
}

std::string AspectValues(const Aspect& x) {
  switch (x.what) {
    case AspectKind::kDisk:
    case AspectKind::kRecord:
      return Members(Presence(x.a), Presence(x.b));
    case AspectKind::kHeaderRead:
    case AspectKind::kRead:
    case AspectKind::kListingStops:
      return Members(Truth(x.a), Truth(x.b));
    case AspectKind::kTrack:
      return Members(NumberOrNull(x.a), NumberOrNull(x.b));
    case AspectKind::kDataBudget:
      return Members("null", "null");
    case AspectKind::kData:
      return Members(Number(x.a), Number(x.b)) + ',' + Key("count") + Number(x.count) + ',' +
             Key("offset") + Number(x.offset);
    case AspectKind::kDataSize:
    case AspectKind::kStatus:
    case AspectKind::kDeleted:
    case AspectKind::kDensity:
    case AspectKind::kDataLength:
      return Members(Number(x.a), Number(x.b));
  }
  return Members(Number(x.a), Number(x.b));
}

const char* HeaderFieldName(HeaderField what) {
  switch (what) {
    case HeaderField::kName:
      return "name";
    case HeaderField::kWriteProtect:
      return "write_protect";
    case HeaderField::kMediaType:
      return "media_type";
    case HeaderField::kDiskSize:
      return "disk_size";
    case HeaderField::kTrackOffsets:
      return "track_offsets";
    case HeaderField::kPadding:
      return "padding";
    case HeaderField::kUnformattedTracks:
      return "unformatted_tracks";
  }
  return "";
}

std::string HeaderText(const HeaderDifference& h) {
  switch (h.what) {
    case HeaderField::kName:
      return "name \"" + NameA(h) + "\" in A, \"" + NameB(h) + "\" in B";
    case HeaderField::kWriteProtect:
      return "write protect " + Hex(h.a) + " in A, " + Hex(h.b) + " in B";
    case HeaderField::kMediaType:
      return "media type " + Hex(h.a) + " in A, " + Hex(h.b) + " in B";
    case HeaderField::kDiskSize:
      return "disk size " + SizeText(h.a) + " in A, " + SizeText(h.b) + " in B";
    case HeaderField::kTrackOffsets:
      return "track offsets differ for " + Plural(h.count, "track", "tracks") + ", first track " +
             Number(h.first) + ": " + SizeText(h.a) + " in A, " + SizeText(h.b) + " in B";
    case HeaderField::kPadding:
      return (h.count == 1 ? std::string("1 padding byte differs at header offset ")
                           : Number(h.count) + " padding bytes differ from header offset ") +
             Hex(h.first) + ": " + Hex(h.a) + " in A, " + Hex(h.b) + " in B";
    case HeaderField::kUnformattedTracks:
      return "unformatted tracks, only zero bytes and no sector data: " + Number(h.a) + " in A, " +
             Number(h.b) + " in B, first track " + Number(h.first);
  }
  return "";
}

std::string HeaderValues(const HeaderDifference& h) {
  std::string numbers = Members(Number(h.a), Number(h.b));
  switch (h.what) {
    case HeaderField::kName:
      return Members(JsonString(NameA(h)), JsonString(NameB(h)));
    case HeaderField::kTrackOffsets:
    case HeaderField::kUnformattedTracks:
      return numbers + ',' + Key("count") + Number(h.count) + ',' + Key("track") + Number(h.first);
    case HeaderField::kPadding:
      return numbers + ',' + Key("count") + Number(h.count) + ',' + Key("offset") + Number(h.first);
    case HeaderField::kWriteProtect:
    case HeaderField::kMediaType:
    case HeaderField::kDiskSize:
      return numbers;
  }
  return numbers;
}

const char* CutOutcomeText(CutOutcome outcome) {
  switch (outcome) {
    case CutOutcome::kSame:
      return "same";
    case CutOutcome::kDiffers:
      return "differs";
    case CutOutcome::kOnlyInA:
      return "only in A";
    case CutOutcome::kOnlyInB:
      return "only in B";
    case CutOutcome::kInNeither:
      return "in neither";
    case CutOutcome::kNotCompared:
      return "not compared";
  }
  return "not compared";
}
