// The report as JSON: one document per image, on one line, with the same facts as the text.
// The document is written in pieces, in this order: JsonHead, the disks separated by commas,
// JsonCut, then JsonTail with the problems.
#ifndef INFO_JSON_REPORT_H_
#define INFO_JSON_REPORT_H_

#include <string>
#include <vector>

#include "info/cut_survey.h"
#include "info/image_survey.h"

// `appended`: further fields, each led by a comma, before the disks.
std::string JsonHead(const std::string& path, int diskCount, const std::string& appended = "");
std::string JsonDisk(const DiskFacts& d);
// `read` is false when the cut was not read; `cut` is empty then.
std::string JsonCut(const std::vector<CutFacts>& cut, bool read);
std::string JsonTail(const std::vector<Problem>& problems);

#endif  // INFO_JSON_REPORT_H_
