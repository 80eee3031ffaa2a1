// d88info over many files: each report made, counted for the totals that --summary shows at
// the end of the output.
#ifndef INFO_COLLECTION_SUMMARY_H_
#define INFO_COLLECTION_SUMMARY_H_

#include <string>

#include "d88/d88_reader.h"
#include "dumps/dump_facts.h"
#include "dumps/known_dumps.h"
#include "report/image_report.h"
#include "report/report_sink.h"

struct CollectionSummary {
  bool listsGiven = false;  // known and unknown are counted only then
  int images = 0;           // every report made, of files that are no D88 image too
  int known = 0;
  int unknown = 0;
  int notD88 = 0;
  int withProblems = 0;
  int withIncompleteCut = 0;
};

// What every report of one run shares.
struct ReportRun {
  D88Reader& reader;
  ReportForm form;
  ReportSink& sink;
  const KnownDumps* lists;  // null when no list was given
  CollectionSummary summary;
  int reports = 0;  // made so far
};

// Writes the report on the reader's open image, read from `path` (and `request.member` of
// it), after a blank line when it is not the first text report, and counts it. False when
// a write failed.
bool ReportOpenImage(ReportRun& run, const std::string& path, DumpRequest request);

// The totals as the text report's last section, or as the last JSON document.
std::string SummaryText(const CollectionSummary& summary);
std::string SummaryJson(const CollectionSummary& summary);

#endif  // INFO_COLLECTION_SUMMARY_H_
