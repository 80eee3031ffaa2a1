// d88info over many files: each report made, counted for the totals that --summary shows at
// the end of the output (their words are report/summary_lines').
#ifndef INFO_COLLECTION_SUMMARY_H_
#define INFO_COLLECTION_SUMMARY_H_

#include <string>

#include "d88/d88_reader.h"
#include "dumps/dump_facts.h"
#include "dumps/known_dumps.h"
#include "report/image_report.h"
#include "report/report_sink.h"
#include "report/summary_lines.h"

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

#endif  // INFO_COLLECTION_SUMMARY_H_
