#ifndef REPORT_IMAGE_REPORT_H_
#define REPORT_IMAGE_REPORT_H_

#include <string>

#include "d88/d88_reader.h"
#include "dumps/dump_facts.h"
#include "report/report_sink.h"

enum class ReportForm { kText, kJson };

// Writes the report on the reader's open image, which was opened from `path`, to `sink`:
// its disks and tracks, what tasvek cuts from it and what is wrong with it. Each disk is
// written as soon as it is read, and nothing more is read once a write has failed. False when
// a write failed.
bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form,
                      ReportSink& sink);

// What a report found, for a summary of many.
struct ReportOutcome {
  bool notD88 = false;
  bool known = false;
  bool withProblems = false;
  bool incompleteCut = false;  // a file of the cut passed over or broken off
};

// WriteImageReport with the digests, the known dumps of `request.lists` and the archive
// member's name in the report's head; `outcome` tells what was found.
bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form, ReportSink& sink,
                      const DumpRequest& request, ReportOutcome& outcome);

#endif  // REPORT_IMAGE_REPORT_H_
