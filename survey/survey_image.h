// What one image holds, surveyed once and held as a value: its format, its disks with their
// tracks and records, the variants of the layout, what is wrong with it, what tasvek cuts
// from it and the digest of its sector data. d88info writes its reports from it and d88diff
// compares two of them; neither reads the image's layout again.
#ifndef SURVEY_SURVEY_IMAGE_H_
#define SURVEY_SURVEY_IMAGE_H_

#include <cstdint>
#include <vector>

#include "d88/d88_reader.h"
#include "survey/cut_survey.h"
#include "survey/data_digest.h"
#include "survey/disk_survey.h"
#include "survey/disk_variants.h"
#include "survey/file_format.h"

struct ImageSurvey {
  FileFormat format;
  // -1 when unknown: a device such as /dev/urandom, whose end cannot be found.
  std::int64_t imageSize = -1;
  int recordBudget = kMinRecordBudget;
  // End-of-file padding; padding.disks is the number of disks listed, those that start
  // before it.
  TrailingPadding padding;
  std::vector<DiskFacts> disks;
  std::vector<Note> notes;
  std::vector<Problem> problems;
  // False when the runs were not read: the image's size is unknown, so tasvek's reads of it
  // have no bound, or the file is no D88 image. `cut` is empty then.
  bool cutRead = false;
  std::vector<CutFacts> cut;
  DataDigest data;
};

// What a caller leaves out of the survey: d88diff compares sectors, not digests.
enum class SurveyDigest { kWith, kWithout };

// Surveys the reader's open image once. A file that is no D88 image gets its format alone.
// With kWithout, `data` is left empty (kNone, no SHA-1). Selects the disks as it goes and
// leaves disk 0 current when the cut was read. Keeps no state of its own: surveys on
// different readers may run on different threads at once.
ImageSurvey SurveyImage(D88Reader& reader, SurveyDigest digest = SurveyDigest::kWith);

// The records of track `t` of the survey: its own, or those of the earlier track that starts
// at the same place.
const TrackFacts& RecordsOf(const ImageSurvey& survey, const TrackFacts& t);

#endif  // SURVEY_SURVEY_IMAGE_H_
