// The report as JSON: one document per image, on one line, with the same facts as the text.
// The document is written in pieces, in this order: JsonHead, the disks separated by commas
// (WriteJsonDisk), JsonCut, JsonNotes, then JsonTail with the problems.
#ifndef REPORT_JSON_REPORT_H_
#define REPORT_JSON_REPORT_H_

#include <string>
#include <vector>

#include "report/report_sink.h"
#include "survey/cut_survey.h"
#include "survey/file_format.h"
#include "survey/image_survey.h"

// `appended`: further fields, each led by a comma, before the disks.
std::string JsonHead(const std::string& path, const FileFormat& format, int diskCount,
                     const std::string& appended = "");
// Writes one disk's object to `sink`, track by track; false when a write failed.
bool WriteJsonDisk(ReportSink& sink, const DiskFacts& d);
// `read` is false when the cut was not read; `cut` is empty then.
// `image`: false for a file that is no D88 image, whose runs are not read and need no note why.
std::string JsonCut(const std::vector<CutFacts>& cut, bool read, bool image = true);
// The variants read as their writers meant them, between the cut and the problems.
std::string JsonNotes(const std::vector<Note>& notes);
std::string JsonTail(const std::vector<Problem>& problems);

#endif  // REPORT_JSON_REPORT_H_
