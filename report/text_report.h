// The report as text: the form a person reads, compact when everything is normal. Each part is
// appended to the text being written.
#ifndef REPORT_TEXT_REPORT_H_
#define REPORT_TEXT_REPORT_H_

#include <string>
#include <vector>

#include "fs/file_system.h"
#include "report/report_sink.h"
#include "survey/cut_survey.h"
#include "survey/disk_survey.h"
#include "survey/file_format.h"

// `member`: the name of the archive member read from `path`, or empty; `lines`: further lines
// of the head. For a file that is no D88 image, only its path, what it is and those lines.
void AppendTextHead(std::string& text, const std::string& path, const FileFormat& format,
                    int diskCount, const std::string& member, const std::string& lines);
// Appends one disk's section to `text`, handing it to `sink` in pieces, line by line of its
// tracks; false when a write failed.
// `fileSystem`: the disk's file system, for its line; null for an image not held in memory.
bool WriteTextDisk(ReportSink& sink, std::string& text, const DiskFacts& d,
                   const FsVolume* fileSystem = nullptr);
// `read` is false when the cut was not read; `cut` is empty then. `unpacked`: the image is an
// archive's member, which tasvek cuts only once it is unpacked.
void AppendTextCut(std::string& text, const std::vector<CutFacts>& cut, bool read, bool unpacked);
// Nothing when there are no notes.
void AppendTextNotes(std::string& text, const std::vector<Note>& notes);
// Nothing when there are no problems.
void AppendTextProblems(std::string& text, const std::vector<Problem>& problems);

#endif  // REPORT_TEXT_REPORT_H_
