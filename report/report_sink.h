#ifndef REPORT_REPORT_SINK_H_
#define REPORT_REPORT_SINK_H_

#include <cstdio>
#include <string>

// Where a report goes, and whether a write to it has failed. After the first failure nothing
// more is written, and the report's makers stop reading the image.
struct ReportSink {
  std::FILE* file = nullptr;
  bool failed = false;
  int error = 0;  // errno of the first failed write
};

// Writes `text` unless an earlier write failed; false when this or an earlier write failed.
bool Emit(ReportSink& sink, const std::string& text);

// Writes `text` and empties it, keeping its storage for the next piece: a report is built piece
// by piece in one string, so that a hostile image's report of megabytes is never held whole
// and no piece needs an allocation of its own. False when this or an earlier write failed.
bool EmitPiece(ReportSink& sink, std::string& text);

// Flushes the stream; false when this or an earlier write failed.
bool Finish(ReportSink& sink);

#endif  // REPORT_REPORT_SINK_H_
