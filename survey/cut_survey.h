// What tasvek gets from an image, entry by entry of its cut table, and which of the sectors
// it reads carry a status, a mark or more data than their size code: facts only, which
// report/cut_words.h puts in words.
#ifndef SURVEY_CUT_SURVEY_H_
#define SURVEY_CUT_SURVEY_H_

#include <string>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "d88/sector_run.h"
#include "survey/disk_survey.h"

// What tasvek gets from the run of one entry: every byte, a part of it, or nothing.
enum class RunResult { kWhole, kBroken, kPassedOver };

// A sector of a run whose record carries a status, a mark or more data than its size code.
struct FlaggedSector {
  int track;
  RecordFields fields;
};

// What tasvek gets for one entry of its cut table.
struct CutFacts {
  const CutEntry* entry = nullptr;
  RunResult result = RunResult::kPassedOver;
  // Where the run stops: its first sector when passed over, the sector that cannot be read in
  // full when broken.
  d88::RunPosition stopsAt{};
  int bytesRead = 0;  // bytes of the file read from the image; zeros after
  // Why the run stops, as the reader said after its last read: kNone when it does not;
  // kNoImage or kNoDisk when the image has no disk 0 at all, kNoTrack (or kBadArgument) for
  // a track that the disk lacks or a run past the last track, and so on.
  D88ReadStop cause = D88ReadStop::kNone;
  int causeRecord = -1;  // the record of its track at which the read ended, or -1
  std::vector<FlaggedSector> flagged;
  // Sectors read whose record lies too far into its track's listing to be checked.
  int unchecked = 0;
  // The bytes of the file that tasvek writes for the entry; empty when it writes none.
  std::vector<unsigned char> file;
  // The value that every byte of `file` holds, as a freshly formatted disk's 0xE5 fills a
  // run that was never written; -1 when the bytes differ or there is no file.
  int fillByte = -1;
};

// Reads each entry of tasvek's cut table exactly as tasvek does, from disk 0 with its sector
// range, and looks up the record of every sector read. Leaves disk 0 current. Keeps no state
// of its own: surveys on different readers may run on different threads at once.
std::vector<CutFacts> SurveyCut(D88Reader& reader);

#endif  // SURVEY_CUT_SURVEY_H_
