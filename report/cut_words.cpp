#include "report/cut_words.h"

#include "d88/d88_layout.h"
#include "report/field_names.h"

const char* CauseName(D88ReadStop cause) {
  switch (cause) {
    // The JSON report names no disk 0 and a run past the last track as a missing track.
    case D88ReadStop::kNoImage:
    case D88ReadStop::kNoDisk:
    case D88ReadStop::kNoTrack:
    case D88ReadStop::kBadArgument:
      return "no_track";
    case D88ReadStop::kOffsetPastDisk:
      return "offset_past_disk";
    case D88ReadStop::kTrackUnreadable:
      return "track_unreadable";
    case D88ReadStop::kCountZeroEndsScan:
      return "count_zero_ends_scan";
    case D88ReadStop::kNoSuchId:
      return "no_such_id";
    case D88ReadStop::kDataShort:
      return "data_short";
    case D88ReadStop::kEndOfFile:
      return "end_of_file";
    case D88ReadStop::kNone:
    default:
      return nullptr;
  }
}

std::string FlagText(const RecordFields& f) {
  std::string text;
  const auto add = [&text](const std::string& reason) {
    text += (text.empty() ? "" : " and ") + reason;
  };
  if (f.status != 0) {
    const char* name = StatusName(f.status);
    add(name != nullptr ? std::string(name) : "status " + HexByte(static_cast<unsigned>(f.status)));
  }
  // A status of 0x10 already says "deleted data".
  if (f.deleted == d88::kDeletedDataMark) {
    if (f.status != d88::kDeletedDataStatus) {
      add("deleted data");
    }
  } else if (f.deleted != 0) {
    add("mark " + HexByte(static_cast<unsigned>(f.deleted)));
  }
  if (f.dataSize > (128 << kCutSizeCode)) {
    add("data size " + std::to_string(f.dataSize));
  }
  return text;
}

namespace {

// Why the run stops, in words, after a colon; empty when it does not stop.
std::string CauseText(const CutFacts& c) {
  const std::string track = "track " + std::to_string(c.stopsAt.track);
  const std::string record = "record " + std::to_string(c.causeRecord);
  switch (c.cause) {
    case D88ReadStop::kNoImage:
    case D88ReadStop::kNoDisk:
      return ": the image has no disk 0";
    case D88ReadStop::kNoTrack:
    case D88ReadStop::kBadArgument:  // a run that goes on past the last track
      return ": the disk has no " + track;
    case D88ReadStop::kOffsetPastDisk:
      return ": the offset of " + track + " lies beyond the disk size";
    case D88ReadStop::kTrackUnreadable:
      return ": no record header of " + track + " can be read";
    case D88ReadStop::kCountZeroEndsScan:
      return ": the scan of " + track + " ends at " + record + ", whose sector count is 0";
    case D88ReadStop::kNoSuchId:
      return ": " + track + " holds no such sector";
    case D88ReadStop::kDataShort:
      return ": " + record + " of " + track + " holds less data than a sector";
    case D88ReadStop::kEndOfFile:
      return c.causeRecord >= 0 ? ": the file ends in the data of " + record + " of " + track
                                : ": the file ends in " + track + " before such a sector";
    case D88ReadStop::kNone:
    default:
      return "";
  }
}

}  // namespace

std::string VerdictText(const CutFacts& c) {
  const auto sectorText = [](d88::RunPosition at) {
    return "sector C " + std::to_string(at.c) + " H " + std::to_string(at.h) + " R " +
           std::to_string(at.r) + " N " + std::to_string(kCutSizeCode) + " of track " +
           std::to_string(at.track);
  };
  switch (c.result) {
    case RunResult::kWhole:
      return "whole run present";
    case RunResult::kBroken:
      return "breaks off at " + sectorText(c.stopsAt) + ", " + std::to_string(c.bytesRead) +
             " of " + std::to_string(c.entry->length) + " bytes read, zeros after" + CauseText(c);
    case RunResult::kPassedOver:
    default:
      return "passed over, " + sectorText(c.stopsAt) + " cannot be read, no file" + CauseText(c);
  }
}

std::string FlaggedCountText(const CutFacts& c) {
  const std::size_t count = c.flagged.size();
  if (count == 0) {
    return "";
  }
  return std::to_string(count) + (count == 1 ? " sector" : " sectors") + " flagged";
}

std::string FlaggedSectorText(const FlaggedSector& s) {
  return "track " + std::to_string(s.track) + " R " + std::to_string(s.fields.r) + ' ' +
         FlagText(s.fields);
}

std::string UncheckedText(const CutFacts& c) {
  if (c.unchecked == 0) {
    return "";
  }
  return std::to_string(c.unchecked) +
         (c.unchecked == 1
              ? " sector not checked for flags, its record lies too far into its track"
              : " sectors not checked for flags, their records lie too far into their tracks");
}

std::string FillByteText(const CutFacts& c) {
  return c.fillByte < 0 ? std::string()
                        : "every byte " + HexByte(static_cast<unsigned>(c.fillByte));
}

std::string CutNotReadText() {
  return "not read: the size of the image cannot be found (it is no regular file), so tasvek's "
         "reads of it have no bound";
}
