#include "info/cut_survey.h"

#include <cstddef>
#include <cstring>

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
  const unsigned char id[4] = {static_cast<unsigned char>(at.c), static_cast<unsigned char>(at.h),
                               static_cast<unsigned char>(at.r),
                               static_cast<unsigned char>(kCutSizeCode)};
  for (int i = 0; i < listed.count; ++i) {
    const unsigned char* header =
        &listedHeaders[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
    const int sectorCount = d88::ReadLe16(header + d88::kRecordSectorCountOffset);
    if (sectorCount == 0) {
      return false;
    }
    if (std::memcmp(header, id, sizeof id) == 0) {
      std::memcpy(found.data(), header, found.size());
      return true;
    }
    if (i == sectorCount - 1) {
      return false;
    }
  }
  return false;
}

CutFacts SurveyEntry(D88Reader& reader, const CutEntry& entry) {
  CutFacts facts;
  facts.entry = &entry;
  const RunPosition first{entry.track, entry.track >> 1, entry.track & 1, entry.sector};
  const int need = entry.offset + entry.length;
  const int got =
      reader.ReadSectors(first.track, first.c, first.h, first.r, kCutSizeCode, runBuffer, need);
  facts.stopsAt = first;
  if (got == 0) {
    return facts;
  }
  facts.result = got == need ? CutResult::kWhole : CutResult::kBroken;
  facts.bytesRead = got > entry.offset ? got - entry.offset : 0;
  facts.written = DigestWrittenFile(runBuffer, got, entry.offset, entry.length);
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
  // tasvek's own steps: disk 0, whatever the result, and its sector range.
  reader.SelectDisk(0);
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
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
  if (f.deleted == 0x10) {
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
    case CutResult::kWhole:
      return "whole run present";
    case CutResult::kBroken:
      return "breaks off at " + sectorText(c.stopsAt) + ", " + std::to_string(c.bytesRead) +
             " of " + std::to_string(c.entry->length) + " bytes read, zeros after";
    case CutResult::kPassedOver:
    default:
      return "passed over, " + sectorText(c.stopsAt) + " cannot be read, no file";
  }
}
