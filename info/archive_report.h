// d88info on an archive: one report for each member that is a D88 image, made as the archive
// is read, then the names of the members that are not, are past a size limit or are damaged;
// one report on the archive itself when no member is a D88 image.
#ifndef INFO_ARCHIVE_REPORT_H_
#define INFO_ARCHIVE_REPORT_H_

#include <cstdio>
#include <string>

#include "cli/source.h"
#include "dumps/archive_members.h"
#include "info/collection_summary.h"

enum class ArchiveResult {
  kReported,
  kDamagedMembers,  // the others reported; each damaged one named in a message on `err`
  kNotRead,         // the archive cannot be read on: said on `err`, the reports before it kept
  kWriteFailed,
};

// Reports the archive at `source`, which `probe` took for one.
ArchiveResult ReportArchive(ReportRun& run, const Source& source, const ArchiveProbe& probe,
                            std::FILE* err);

#endif  // INFO_ARCHIVE_REPORT_H_
