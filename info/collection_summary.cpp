#include "info/collection_summary.h"

bool ReportOpenImage(ReportRun& run, const std::string& path, DumpRequest request) {
  request.lists = run.lists;
  // Text reports are separated by a blank line; JSON documents by their line ends.
  if (run.form == ReportForm::kText && run.reports > 0 && !Emit(run.sink, "\n")) {
    return false;
  }
  ++run.reports;
  // The image is surveyed once, then written from what the survey holds.
  const ImageSurvey survey = SurveyImage(run.reader);
  const DumpFacts dump = CheckDump(run.reader, survey.imageSize, request);
  const ReportOutcome outcome = OutcomeOf(survey, dump);
  const bool written = WriteImageReport(survey, dump, path, run.form, run.sink);
  CollectionSummary& s = run.summary;
  ++s.images;
  s.known += outcome.known ? 1 : 0;
  s.unknown += outcome.known ? 0 : 1;
  s.notD88 += outcome.notD88 ? 1 : 0;
  s.withProblems += outcome.withProblems ? 1 : 0;
  s.withIncompleteCut += outcome.incompleteCut ? 1 : 0;
  return written;
}
