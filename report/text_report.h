// The report as text: the form a person reads, compact when everything is normal.
#ifndef REPORT_TEXT_REPORT_H_
#define REPORT_TEXT_REPORT_H_

#include <string>
#include <vector>

#include "report/report_sink.h"
#include "survey/cut_survey.h"
#include "survey/file_format.h"
#include "survey/image_survey.h"

// `member`: the name of the archive member read from `path`, or empty; `lines`: further lines
// of the head. For a file that is no D88 image, only its path, what it is and those lines.
std::string TextHead(const std::string& path, const FileFormat& format, int diskCount,
                     const std::string& member = "", const std::string& lines = "");
// Writes one disk's section to `sink`, line by line of its tracks; false when a write failed.
bool WriteTextDisk(ReportSink& sink, const DiskFacts& d);
// `read` is false when the cut was not read; `cut` is empty then.
std::string TextCut(const std::vector<CutFacts>& cut, bool read);
// Empty when there are no notes.
std::string TextNotes(const std::vector<Note>& notes);
// Empty when there are no problems.
std::string TextProblems(const std::vector<Problem>& problems);

#endif  // REPORT_TEXT_REPORT_H_
