// The report as JSON: one document per image, on one line, with the same facts as the text.
// The document is appended to the text being written in pieces, in this order: AppendJsonHead,
// the disks separated by commas (WriteJsonDisk), AppendJsonCut, AppendJsonNotes, then
// AppendJsonTail with the problems.
#ifndef REPORT_JSON_REPORT_H_
#define REPORT_JSON_REPORT_H_

#include <string>
#include <vector>

#include "fs/file_system.h"
#include "report/report_sink.h"
#include "survey/cut_survey.h"
#include "survey/disk_survey.h"
#include "survey/file_format.h"

// `appended`: further fields, each led by a comma, before the disks.
void AppendJsonHead(std::string& json, const std::string& path, const FileFormat& format,
                    int diskCount, const std::string& appended);
// Appends one disk's object to `json`, handing it to `sink` in pieces, track by track; false
// when a write failed.
// `fileSystem`: the disk's file system, for its member; null for an image not held in memory.
bool WriteJsonDisk(ReportSink& sink, std::string& json, const DiskFacts& d,
                   const FsVolume* fileSystem = nullptr);
// `read` is false when the cut was not read; `cut` is empty then.
// `image`: false for a file that is no D88 image, whose runs are not read and need no note why.
// `unpacked`: the image is an archive's member, which tasvek cuts only once it is unpacked.
void AppendJsonCut(std::string& json, const std::vector<CutFacts>& cut, bool read, bool image,
                   bool unpacked);
// The variants read as their writers meant them, between the cut and the problems.
void AppendJsonNotes(std::string& json, const std::vector<Note>& notes);
void AppendJsonTail(std::string& json, const std::vector<Problem>& problems);

#endif  // REPORT_JSON_REPORT_H_
