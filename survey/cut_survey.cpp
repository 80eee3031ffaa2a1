#include "survey/cut_survey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "d88/record_match.h"
#include "cut/cut_run.h"

namespace {

// The record headers of the track whose sectors are being looked up, 16 bytes each. The runs
// cross 15 tracks, so their listings may go much further than the report's own before the
// cost matters.
constexpr int kMaxLookedUpRecords = 65536;

// The listing of the track last looked up, held by one survey of the cut.
struct TrackRecords {
  int track = -1;
  int count = 0;
  std::vector<unsigned char> headers;
};

bool IsFlagged(const RecordFields& f) {
  return f.status != 0 || f.deleted != 0 || f.dataSize > (128 << kCutSizeCode);
}

// How ReadSector's scan of a track for one ID ends.
enum class ScanEnd { kFound, kCountZero, kLastRecord, kListingEnded };

// The record that ReadSector takes for `at`, found in the listing as ReadSector scans the
// track and copied to `found`. Anything but kFound when the scan ends first; `index` is the
// record at which the scan ended.
ScanEnd FindRecordRead(D88Reader& reader, RunPosition at, TrackRecords& listed, RecordHeader& found,
                       int& index) {
  if (listed.track != at.track) {
    listed.track = at.track;
    listed.headers.resize(std::size_t{kMaxLookedUpRecords} * d88::kSectorHeaderSize);
    listed.count = reader.ListRecordHeaders(at.track, listed.headers.data(),
                                            kMaxLookedUpRecords * d88::kSectorHeaderSize) /
                   d88::kSectorHeaderSize;
  }
  const d88::WantedId id = d88::MakeWantedId(at.c, at.h, at.r, kCutSizeCode);
  for (int i = 0; i < listed.count; ++i) {
    index = i;
    const unsigned char* header =
        &listed.headers[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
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
void FindStopCause(D88Reader& reader, RunPosition at, int chunk, TrackRecords& listed,
                   CutFacts& facts) {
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

// `runBuffer` holds kCutBufferSize bytes, tasvek's buffer, so that every entry that tasvek can
// cut fits.
CutFacts SurveyEntry(D88Reader& reader, const CutEntry& entry, unsigned char* runBuffer,
                     TrackRecords& listed) {
  CutFacts facts;
  facts.entry = &entry;
  const RunPosition first = FirstSectorOf(entry);
  const int need = entry.offset + entry.length;
  const int got = ReadCutRun(reader, entry, runBuffer);
  facts.stopsAt = first;
  if (got == 0) {
    FindStopCause(reader, first, std::min(need, 128 << kCutSizeCode), listed, facts);
    return facts;
  }
  facts.result = got == need ? RunResult::kWhole : RunResult::kBroken;
  facts.bytesRead = got > entry.offset ? got - entry.offset : 0;
  facts.file.assign(runBuffer + entry.offset, runBuffer + need);
  // Only the last piece of a run is shorter than a sector, and a run that breaks off never
  // reaches it, so `got` counts whole sectors but for that last piece.
  RunPosition at = first;
  for (int read = 0; read < got; read += 128 << kCutSizeCode) {
    RecordHeader header{};
    int index = -1;
    if (FindRecordRead(reader, at, listed, header, index) != ScanEnd::kFound) {
      ++facts.unchecked;
    } else if (IsFlagged(FieldsOf(header))) {
      facts.flagged.push_back(FlaggedSector{at.track, FieldsOf(header)});
    }
    at = NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  facts.stopsAt = at;
  if (got < need) {
    FindStopCause(reader, at, std::min(need - got, 128 << kCutSizeCode), listed, facts);
  }
  return facts;
}

}  // namespace

std::vector<CutFacts> SurveyCut(D88Reader& reader) {
  PrepareCut(reader);
  std::vector<unsigned char> runBuffer(kCutBufferSize);
  TrackRecords listed;
  std::vector<CutFacts> cut;
  cut.reserve(kCutEntryCount);
  for (int i = 0; i < kCutEntryCount; ++i) {
    cut.push_back(SurveyEntry(reader, kCutTable[i], runBuffer.data(), listed));
  }
  return cut;
}
