// What tasvek gets from an image, in the words of d88info's reports and d88diff's.
#ifndef REPORT_CUT_WORDS_H_
#define REPORT_CUT_WORDS_H_

#include <string>

#include "d88/d88_reader.h"
#include "survey/cut_survey.h"

// The cause's name in the JSON report and d88put's refusals, "count_zero_ends_scan"; null for
// kNone.
const char* CauseName(D88ReadStop cause);

// Why a flagged sector is flagged, in words: "data CRC error and deleted data".
std::string FlagText(const RecordFields& f);
// What tasvek gets for the entry, in words: "whole run present", "breaks off at sector C 17
// H 0 R 10 N 1 of track 34, 512 of 1536 bytes read, zeros after" or "passed over, ...".
std::string VerdictText(const CutFacts& c);
// The flagged sectors of the entry, in words: "2 sectors flagged"; empty when none is.
std::string FlaggedCountText(const CutFacts& c);
// One flagged sector in words: "track 3 R 5 data CRC error".
std::string FlaggedSectorText(const FlaggedSector& s);
// The sectors of the entry that could not be checked, in words: "1 sector not checked for
// flags, its record lies too far into its track"; empty when there are none.
std::string UncheckedText(const CutFacts& c);
// A file of one byte value throughout, in words: "every byte 0xE5"; empty otherwise.
std::string FillByteText(const CutFacts& c);
// Why the runs were not read on an image whose size cannot be found.
std::string CutNotReadText();

#endif  // REPORT_CUT_WORDS_H_
