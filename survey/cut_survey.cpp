#include "survey/cut_survey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "cut/cut_run.h"
#include "d88/record_match.h"

namespace {

// The record headers of the track whose sectors are being looked up, 16 bytes each. The runs
// cross 15 tracks, so their listings may go much further than the report's own before the
// cost matters.
constexpr int kMaxLookedUpRecords = 65536;
constexpr int kFirstLookedUpRecords = 256;

// The listing of the track last looked up, held by one survey of the cut.
struct TrackRecords {
  int track = -1;
  int count = 0;
  std::vector<unsigned char> headers;
};

bool IsFlagged(const RecordFields& f) {
  return f.status != 0 || f.deleted != 0 || f.dataSize > (128 << kCutSizeCode);
}

// The record that ReadSector takes for `at`, found in the listing as ReadSector scans the
// track and copied to `found`; false when the scan ends first or the listing does.
bool FindRecordRead(D88Reader& reader, d88::RunPosition at, TrackRecords& listed,
                    RecordHeader& found) {
  if (listed.track != at.track) {
    listed.track = at.track;
    // A real track lists a few dozen records: room for more is made only when they fill it.
    for (int room = kFirstLookedUpRecords;; room *= 4) {
      listed.headers.resize(static_cast<std::size_t>(room) * d88::kSectorHeaderSize);
      listed.count =
          reader.ListRecordHeaders(at.track, listed.headers.data(), room * d88::kSectorHeaderSize) /
          d88::kSectorHeaderSize;
      if (listed.count < room || room >= kMaxLookedUpRecords) {
        break;
      }
    }
  }
  const d88::WantedId id = d88::MakeWantedId(at.c, at.h, at.r, kCutSizeCode);
  for (int i = 0; i < listed.count; ++i) {
    const unsigned char* header =
        &listed.headers[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
    const d88::RecordMatch match = d88::MatchRecord(header, i, id);
    if (match == d88::RecordMatch::kFound) {
      std::memcpy(found.data(), header, found.size());
      return true;
    }
    if (match == d88::RecordMatch::kCountZero || match == d88::RecordMatch::kLastRecord) {
      return false;
    }
  }
  return false;
}

// Why the run's last read gave fewer bytes than asked, as the reader says it.
void TakeStopCause(const D88Reader& reader, CutFacts& facts) {
  facts.cause = reader.GetLastReadStop();
  facts.causeRecord = reader.GetLastReadStopRecord();
}

// `runBuffer` holds kCutBufferSize bytes, tasvek's buffer, so that every entry that tasvek can
// cut fits.
CutFacts SurveyEntry(D88Reader& reader, const CutEntry& entry, unsigned char* runBuffer,
                     TrackRecords& listed) {
  CutFacts facts;
  facts.entry = &entry;
  const d88::RunPosition first = FirstSectorOf(entry);
  const int need = entry.offset + entry.length;
  const int got = ReadCutRun(reader, entry, runBuffer);
  // Looking up the records of the sectors read below leaves the reader's stop as it is.
  facts.stopsAt = first;
  if (got == 0) {
    TakeStopCause(reader, facts);
    return facts;
  }
  facts.result = got == need ? RunResult::kWhole : RunResult::kBroken;
  facts.bytesRead = got > entry.offset ? got - entry.offset : 0;
  facts.file.assign(runBuffer + entry.offset, runBuffer + need);
  if (!facts.file.empty() &&
      std::all_of(facts.file.begin(), facts.file.end(),
                  [&facts](unsigned char b) { return b == facts.file.front(); })) {
    facts.fillByte = facts.file.front();
  }
  // Only the last piece of a run is shorter than a sector, and a run that breaks off never
  // reaches it, so `got` counts whole sectors but for that last piece.
  d88::RunPosition at = first;
  for (int read = 0; read < got; read += 128 << kCutSizeCode) {
    RecordHeader header{};
    if (!FindRecordRead(reader, at, listed, header)) {
      ++facts.unchecked;
    } else if (IsFlagged(FieldsOf(header))) {
      facts.flagged.push_back(FlaggedSector{at.track, FieldsOf(header)});
    }
    at = d88::NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  facts.stopsAt = at;
  if (got < need) {
    TakeStopCause(reader, facts);
  }
  return facts;
}

}  // namespace

std::vector<CutFacts> SurveyCut(D88Reader& reader) {
  PrepareCut(reader);
  // Left uninitialised: a run fills what it reads and zeros what it does not.
  const std::unique_ptr<unsigned char[]> runBuffer(new unsigned char[kCutBufferSize]);
  TrackRecords listed;
  std::vector<CutFacts> cut;
  cut.reserve(kCutEntryCount);
  for (int i = 0; i < kCutEntryCount; ++i) {
    cut.push_back(SurveyEntry(reader, kCutTable[i], runBuffer.get(), listed));
  }
  return cut;
}
