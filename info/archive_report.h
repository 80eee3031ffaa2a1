// d88info on an archive: one report for each member that is a D88 image, each naming the
// members that are not; one report on the archive itself when no member is a D88 image.
#ifndef INFO_ARCHIVE_REPORT_H_
#define INFO_ARCHIVE_REPORT_H_

#include <string>

#include "info/collection_summary.h"

// Reports the archive at `path`, which IsArchive took for one. False when the archive
// cannot be read, a member cannot be opened or a write failed; `error` is empty for a failed
// write, else says why. The reports before the fault stay written.
bool ReportArchive(ReportRun& run, const std::string& path, std::string& error);

#endif  // INFO_ARCHIVE_REPORT_H_
