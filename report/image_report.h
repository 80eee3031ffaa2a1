// d88info's report on one image, as text or as JSON, written from the image's survey and the
// facts of its dump identity.
#ifndef REPORT_IMAGE_REPORT_H_
#define REPORT_IMAGE_REPORT_H_

#include <string>
#include <vector>

#include "dumps/dump_facts.h"
#include "fs/file_system.h"
#include "report/report_sink.h"
#include "survey/survey_image.h"

enum class ReportForm { kText, kJson };

// What a report found, for a summary of many.
struct ReportOutcome {
  bool notD88 = false;
  bool known = false;
  bool withProblems = false;
  bool incompleteCut = false;  // a file of the cut passed over or broken off
};

// What a report found in `survey` and `dump`.
ReportOutcome OutcomeOf(const ImageSurvey& survey, const DumpFacts& dump);

// Writes the report on the image surveyed in `survey`, opened from `path`, to `sink`: its
// digests, the known dumps and the archive member of `dump`, its disks and tracks, what tasvek
// cuts from it and what is wrong with it. Nothing more is written once a write has failed.
// False when a write failed.
// `fileSystems`: each disk's file system, by the disk's index, for an image held in memory;
// null (or a disk beyond its end) for none, whose report then has no file-system line.
bool WriteImageReport(const ImageSurvey& survey, const DumpFacts& dump, const std::string& path,
                      ReportForm form, ReportSink& sink,
                      const std::vector<FsVolume>* fileSystems = nullptr);

#endif  // REPORT_IMAGE_REPORT_H_
