#include "info/cut_survey.h"

#include <cstddef>
#include <cstring>

#include "d88/record_match.h"
#include "extract/cut_run.h"
#include "info/field_names.h"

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

// The record that ReadSector takes for `at`, found in the listing as ReadSector scans the
// track and copied to `found`; false when the listing ends first.
bool FindRecordRead(D88Reader& reader, RunPosition at, TrackRecords& listed, RecordHeader& found) {
  if (listed.track != at.track) {
    listed.track = at.track;
    listed.count = reader.ListRecordHeaders(at.track, listedHeaders,
                                            kMaxLookedUpRecords * d88::kSectorHeaderSize) /
                   d88::kSectorHeaderSize;
  }
  const d88::WantedId id = d88::MakeWantedId(at.c, at.h, at.r, kCutSizeCode);
  for (int i = 0; i < listed.count; ++i) {
    const unsigned char* header =
        &listedHeaders[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
    const d88::RecordMatch match = d88::MatchRecord(header, i, id);
    if (match == d88::RecordMatch::kFound) {
      std::memcpy(found.data(), header, found.size());
      return true;
    }
    if (match == d88::RecordMatch::kNotFound) {
      return false;
    }
  }
  return false;
}

CutFacts SurveyEntry(D88Reader& reader, const CutEntry& entry) {
  CutFacts facts;
  facts.entry = &entry;
  const RunPosition first = FirstSectorOf(entry);
  const int need = entry.offset + entry.length;
  const int got = ReadCutRun(reader, entry, runBuffer);
  facts.stopsAt = first;
  if (got == 0) {
    return facts;
  }
  facts.result = got == need ? RunResult::kWhole : RunResult::kBroken;
  facts.bytesRead = got > entry.offset ? got - entry.offset : 0;
  facts.file.assign(runBuffer + entry.offset, runBuffer + need);
  // Only the last piece of a run is shorter than a sector, and a run that breaks off never
  // reaches it, so `got` counts whole sectors but for that last piece.
  TrackRecords listed;
  RunPosition at = first;
  for (int read = 0; read < got; read += 128 << kCutSizeCode) {
    RecordHeader header{};
    if (!FindRecordRead(reader, at, listed, header)) {
      ++facts.unchecked;
    } else if (IsFlagged(FieldsOf(header))) {
      facts.flagged.push_back(FlaggedSector{at.track, FieldsOf(header)});
    }
    at = NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  facts.stopsAt = at;
  return facts;
}

}  // namespace

std::vector<CutFacts> SurveyCut(D88Reader& reader) {
  PrepareCut(reader);
  std::vector<CutFacts> cut;
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    cut.push_back(SurveyEntry(reader, entry));
  }
  return cut;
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
  if (f.deleted == d88::kDeletedDataMark) {
    add("deleted data");
  } else if (f.deleted != 0) {
    add("mark " + HexByte(static_cast<unsigned>(f.deleted)));
  }
  if (f.dataSize > (128 << kCutSizeCode)) {
    add("data size " + std::to_string(f.dataSize));
  }
  return text;
}

std::string VerdictText(const CutFacts& c) {
  const auto sectorText = [](RunPosition at) {
    return "sector C " + std::to_string(at.c) + " H " + std::to_string(at.h) + " R " +
           std::to_string(at.r) + " N " + std::to_string(kCutSizeCode) + " of track " +
           std::to_string(at.track);
  };
  switch (c.result) {
    case RunResult::kWhole:
      return "whole run present";
    case RunResult::kBroken:
      return "breaks off at " + sectorText(c.stopsAt) + ", " + std::to_string(c.bytesRead) +
             " of " + std::to_string(c.entry->length) + " bytes read, zeros after";
    case RunResult::kPassedOver:
    default:
      return "passed over, " + sectorText(c.stopsAt) + " cannot be read, no file";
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
