// What tasvek gets from an image, entry by entry of its cut table, and which of the sectors
// it reads carry a status, a mark or more data than their size code, for d88info's report.
#ifndef INFO_CUT_SURVEY_H_
#define INFO_CUT_SURVEY_H_

#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88/sector_run.h"
#include "extract/cut_table.h"
#include "info/digests.h"
#include "info/image_survey.h"

enum class CutResult { kWhole, kBroken, kPassedOver };

// A sector of a run whose record carries a status, a mark or more data than its size code.
struct FlaggedSector {
  int track;
  RecordFields fields;
};

// What tasvek gets for one entry of its cut table.
struct CutFacts {
  const CutEntry* entry = nullptr;
  CutResult result = CutResult::kPassedOver;
  // Where the run stops: its first sector when passed over, the sector that cannot be read in
  // full when broken.
  RunPosition stopsAt{};
  int bytesRead = 0;  // bytes of the file read from the image; zeros after
  std::vector<FlaggedSector> flagged;
  // Sectors read whose record lies too far into its track's listing to be checked.
  int unchecked = 0;
  // Of the file tasvek writes; empty texts when it writes none.
  Digests written;
};

// Reads each entry of tasvek's cut table exactly as tasvek does, from disk 0 with its sector
// range, and looks up the record of every sector read. Leaves disk 0 current.
std::vector<CutFacts> SurveyCut(D88Reader& reader);

// Why a flagged sector is flagged, in words: "data CRC error and deleted data".
std::string FlagText(const RecordFields& f);
// What tasvek gets for the entry, in words: "whole run present", "breaks off at sector C 17
// H 0 R 10 N 1 of track 34, 512 of 1536 bytes read, zeros after" or "passed over, ...".
std::string VerdictText(const CutFacts& c);

#endif  // INFO_CUT_SURVEY_H_
