// The comparison's vocabulary: each aspect, header field and cut outcome by its name in
// d88diff's JSON, in words and as JSON values, each mapped in one switch.
#ifndef REPORT_DIFF_WORDS_H_
#define REPORT_DIFF_WORDS_H_

#include <string>

#include "compare/image_compare.h"

// The aspect's name in the JSON report, "data_size".
const char* AspectName(AspectKind what);
// The aspect in words: "data size 256 in A, 128 in B".
std::string AspectText(const Aspect& x);
// The aspect's JSON members after "what": "a" and "b", and "count" and "offset" for kData.
std::string AspectValues(const Aspect& x);

// The header field's name in the JSON report, "media_type".
const char* HeaderFieldName(HeaderField what);
// The header difference in words: "media type 0x00 in A, 0x10 in B".
std::string HeaderText(const HeaderDifference& h);
// The header difference's JSON members after "what": "a" and "b", and "count" with "track" or
// "offset" for the runs.
std::string HeaderValues(const HeaderDifference& h);

// The cut file's outcome in words, as both reports give it: "only in A".
const char* CutOutcomeText(CutOutcome outcome);

#endif  // REPORT_DIFF_WORDS_H_
