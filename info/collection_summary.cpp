/*
 * Reports the image open in the reader, adds its outcome to the run's totals, and renders those
 * totals as text or JSON. ReportRun carries the state between calls, so one run must use the same
 * object throughout. The known and unknown counters rise even without a list, which is why both
 * renderers test `listsGiven` before showing them.
 */
#include "info/collection_summary.h"

namespace {

// An unquoted null lets a JSON consumer tell "no list given" from a count of 0.
std::string Count(bool counted, int value) { return counted ? std::to_string(value) : "null"; }

}  // namespace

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
  // The result is held until the totals are updated, so a report whose write fails is still
  // counted; a failed separator returns earlier and is not.
  const bool written = WriteImageReport(survey, dump, path, run.form, run.sink);
  CollectionSummary& s = run.summary;
  ++s.images;
  // Known and unknown always add up to `images`, while the later counters may overlap: one unknown
  // image with problems raises both `unknown` and `withProblems`.
  s.known += outcome.known ? 1 : 0;
  s.unknown += outcome.known ? 0 : 1;
  s.notD88 += outcome.notD88 ? 1 : 0;
  s.withProblems += outcome.withProblems ? 1 : 0;
  s.withIncompleteCut += outcome.incompleteCut ? 1 : 0;
  return written;
}

std::string SummaryText(const CollectionSummary& s) {
  const std::string notCounted = "not counted, no list given";
  return "\nsummary\n  images: " + std::to_string(s.images) +
         "\n  known: " + (s.listsGiven ? std::to_string(s.known) : notCounted) +
         "\n  unknown: " + (s.listsGiven ? std::to_string(s.unknown) : notCounted) +
         "\n  not D88: " + std::to_string(s.notD88) +
         "\n  with problems: " + std::to_string(s.withProblems) +
         "\n  with a passed-over or broken file: " + std::to_string(s.withIncompleteCut) + '\n';
}

std::string SummaryJson(const CollectionSummary& s) {
  return "{\"summary\":{\"images\":" + std::to_string(s.images) +
         ",\"known\":" + Count(s.listsGiven, s.known) +
         ",\"unknown\":" + Count(s.listsGiven, s.unknown) +
         ",\"not_d88\":" + std::to_string(s.notD88) +
         ",\"with_problems\":" + std::to_string(s.withProblems) +
         ",\"with_incomplete_cut\":" + std::to_string(s.withIncompleteCut) + "}}\n";
}
