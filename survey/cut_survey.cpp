#include "survey/cut_survey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cut/cut_run.h"
#include "d88/record_match.h"
#include "survey/field_names.h"

namespace {

// The run is read into a buffer of the size tasvek's, so that every entry that tasvek can
// cut fits.
unsigned char runBuffer[kCutBufferSize];

// The record headers of the track whose sectors are being looked up, 16 bytes each. The runs
// cross 15 tracks, so their listings may go much further than the report's own before the
// cost matters.
constexpr int kMaxLookedUpRecords = 65536;
unsigned char listedHeaders[kMaxLookedUpRecords * d88::kSectorHeaderSize];

struct TrackRecords {
  int track = -1;
  int count = 0;
};

bool IsFlagged(const RecordFields& f) {
  return f.status != 0 || f.deleted != 0 || f.dataSize > (128 << kCutSizeCode);
}

// How ReadSector's scan of a track for one ID ends.
enum class ScanEnd { kFound, kCountZero, kLastRecord, kListingEnded };

// The record that ReadSector takes for `at`, found in the listing as ReadSector scans the
// track and copied to `found`. Anything but kFound when the scan ends first; `index` is the
// record at which the scan ended.
ScanEnd FindRecordRead(D88Reader& reader, d88::RunPosition at, TrackRecords& listed,
                       RecordHeader& found, int& index) {
  if (listed.track != at.track) {
    listed.track = at.track;
    listed.count = reader.ListRecordHeaders(at.track, listedHeaders,
                                            kMaxLookedUpRecords * d88::kSectorHeaderSize) /
                   d88::kSectorHeaderSize;
  }
  const d88::WantedId id = d88::MakeWantedId(at.c, at.h, at.r, kCutSizeCode);
  for (int i = 0; i < listed.count; ++i) {
    index = i;
    const unsigned char* header =
        &listedHeaders[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
    const d88::RecordMatch match = d88::MatchRecord(header, i, id);
    if (match == d88::RecordMatch::kCountZero) {
      return ScanEnd::kCountZero;
    }
    if (match == d88::RecordMatch::kFound) {
      std::memcpy(found.data(), header, found.size());
      return ScanEnd::kFound;
    }
    if (match == d88::RecordMatch::kLastRecord) {
      return ScanEnd::kLastRecord;
    }
  }
  index = -1;
  return ScanEnd::kListingEnded;
}

// Why ReadSector gives fewer than `chunk` bytes for `at`, the sector at which a run stops.
void FindStopCause(D88Reader& reader, d88::RunPosition at, int chunk, CutFacts& facts) {
  const std::uint32_t offset = reader.GetTrackOffset(at.track);
  if (offset == 0) {
    facts.cause = StopCause::kNoTrack;
    facts.noDisk = reader.GetMediaType() < 0;
    return;
  }
  if (offset > reader.GetDiskSize()) {
    facts.cause = StopCause::kOffsetPastDisk;
    return;
  }
  TrackRecords listed;
  RecordHeader header{};
  int index = -1;
  const ScanEnd end = FindRecordRead(reader, at, listed, header, index);
  if (listed.count == 0) {
    facts.cause = StopCause::kTrackUnreadable;
    return;
  }
  facts.causeRecord = index;
  switch (end) {
    case ScanEnd::kCountZero:
      facts.cause = StopCause::kCountZeroEndsScan;
      return;
    case ScanEnd::kLastRecord:
      facts.cause = StopCause::kNoSuchId;
      facts.causeRecord = -1;
      return;
    case ScanEnd::kListingEnded:
      // The listing stops where the file ends, or after more records than any scan needs.
      facts.cause =
          listed.count < kMaxLookedUpRecords ? StopCause::kEndOfFile : StopCause::kNoSuchId;
      return;
    case ScanEnd::kFound:
    default:
      facts.cause =
          FieldsOf(header).dataSize < chunk ? StopCause::kDataShort : StopCause::kEndOfFile;
      return;
  }
}

CutFacts SurveyEntry(D88Reader& reader, const CutEntry& entry) {
  CutFacts facts;
  facts.entry = &entry;
  const d88::RunPosition first = FirstSectorOf(entry);
  const int need = entry.offset + entry.length;
  const int got = ReadCutRun(reader, entry, runBuffer);
  facts.stopsAt = first;
  if (got == 0) {
    FindStopCause(reader, first, std::min(need, 128 << kCutSizeCode), facts);
    return facts;
  }
  facts.result = got == need ? RunResult::kWhole : RunResult::kBroken;
  facts.bytesRead = got > entry.offset ? got - entry.offset : 0;
  facts.file.assign(runBuffer + entry.offset, runBuffer + need);
  facts.written = DigestBytes(facts.file.data(), facts.file.size());
  // Only the last piece of a run is shorter than a sector, and a run that breaks off never
  // reaches it, so `got` counts whole sectors but for that last piece.
  TrackRecords listed;
  d88::RunPosition at = first;
  for (int read = 0; read < got; read += 128 << kCutSizeCode) {
    RecordHeader header{};
    int index = -1;
    if (FindRecordRead(reader, at, listed, header, index) != ScanEnd::kFound) {
      ++facts.unchecked;
    } else if (IsFlagged(FieldsOf(header))) {
      facts.flagged.push_back(FlaggedSector{at.track, FieldsOf(header)});
    }
    at = d88::NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  facts.stopsAt = at;
  if (got < need) {
    FindStopCause(reader, at, std::min(need - got, 128 << kCutSizeCode), facts);
  }
  return facts;
}

}  // namespace

std::vector<CutFacts> SurveyCut(D88Reader& reader) {
  PrepareCut(reader);
  std::vector<CutFacts> cut;
  cut.reserve(kCutEntryCount);
  for (int i = 0; i < kCutEntryCount; ++i) {
    cut.push_back(SurveyEntry(reader, kCutTable[i]));
  }
  return cut;
}

const char* CauseName(StopCause cause) {
  switch (cause) {
    case StopCause::kNoTrack:
      return "no_track";
    case StopCause::kOffsetPastDisk:
      return "offset_past_disk";
    case StopCause::kTrackUnreadable:
      return "track_unreadable";
    case StopCause::kCountZeroEndsScan:
      return "count_zero_ends_scan";
    case StopCause::kNoSuchId:
      return "no_such_id";
    case StopCause::kDataShort:
      return "data_short";
    case StopCause::kEndOfFile:
      return "end_of_file";
    case StopCause::kNone:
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
    case StopCause::kNoTrack:
      return c.noDisk ? std::string(": the image has no disk 0") : ": the disk has no " + track;
    case StopCause::kOffsetPastDisk:
      return ": the offset of " + track + " lies beyond the disk size";
    case StopCause::kTrackUnreadable:
      return ": no record header of " + track + " can be read";
    case StopCause::kCountZeroEndsScan:
      return ": the scan of " + track + " ends at " + record + ", whose sector count is 0";
    case StopCause::kNoSuchId:
      return ": " + track + " holds no such sector";
    case StopCause::kDataShort:
      return ": " + record + " of " + track + " holds less data than a sector";
    case StopCause::kEndOfFile:
      return c.causeRecord >= 0 ? ": the file ends in the data of " + record + " of " + track
                                : ": the file ends in " + track + " before such a sector";
    case StopCause::kNone:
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

std::string CutNotReadText() {
  return "not read: the size of the image cannot be found (it is no regular file), so tasvek's "
         "reads of it have no bound";
}
