// A comparison in words: text, one line a difference, or one JSON document.
#ifndef REPORT_DIFF_REPORT_H_
#define REPORT_DIFF_REPORT_H_

#include <string>

#include "compare/image_compare.h"

// The text report: the header differences, the differences, the cut files' lines and a
// summary, each on a line of its own.
std::string DiffText(const Comparison& c);

// The JSON document on one line, for images opened from `pathA` and `pathB`.
std::string DiffJson(const Comparison& c, const std::string& pathA, const std::string& pathB);

#endif  // REPORT_DIFF_REPORT_H_
