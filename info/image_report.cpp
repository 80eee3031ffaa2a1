/*
 * Surveys the open image and sends its report to the sink piece by piece: head, disks, cut, then
 * problems. One SurveyState goes through the disk surveys and gathers the problems, which is why
 * they are written last. The first piece the sink refuses ends the work with false.
 */
#include "info/image_report.h"

#include <algorithm>

#include "d88/d88_layout.h"
#include "info/cut_survey.h"
#include "info/image_survey.h"
#include "info/json_report.h"
#include "info/text_report.h"

// For callers that need neither a dump request nor the outcome, which is dropped here.
bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form,
                      ReportSink& sink) {
  ReportOutcome outcome;
  return WriteImageReport(reader, path, form, sink, DumpRequest{}, outcome);
}

bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form, ReportSink& sink,
                      const DumpRequest& request, ReportOutcome& outcome) {
  const bool json = form == ReportForm::kJson;
  SurveyState state;
  const int diskCount = reader.GetDiskCount();
  state.imageSize = reader.GetImageSize();
  // A device such as /dev/urandom has no end to seek to and gives a size of 0: its size is
  // unknown, and so is any bound of tasvek's scans on it.
  const bool sizeKnown =
      diskCount == 0 || state.imageSize >= reader.GetDiskStart(diskCount - 1) + d88::kHeaderSize;
  // Has to come before the budget and the dump check, which both take the settled size.
  if (!sizeKnown) {
    state.imageSize = -1;
  }
  state.recordBudget = RecordBudget(state.imageSize);
  state.recordsLeft = state.recordBudget;
  const DumpFacts dump = CheckDump(reader, state.imageSize, state.recordBudget, request);
  outcome.known = !dump.known.empty();
  // After a false return from here or from the disk loop, `known` is the one outcome field this
  // function has set.
  if (!Emit(sink, json ? JsonHead(path, diskCount, JsonDumpFields(dump))
                       : TextHead(path, diskCount, request.member, TextDumpLines(dump)))) {
    return false;
  }
  for (int index = 0; index < diskCount; ++index) {
    const DiskFacts disk = SurveyDisk(reader, index, state);
    const std::string comma = json && index > 0 ? "," : "";
    if (!Emit(sink, comma + (json ? JsonDisk(disk) : TextDisk(disk)))) {
      return false;
    }
  }
  const std::vector<CutFacts> cut = sizeKnown ? SurveyCut(reader) : std::vector<CutFacts>{};
  outcome.notD88 = diskCount == 0;
  outcome.withProblems = !state.problems.empty();
  // An image of unknown size counts as incomplete without a look at `cut`, which is empty then.
  outcome.incompleteCut = !sizeKnown || std::any_of(cut.begin(), cut.end(), [](const CutFacts& c) {
    return c.result != CutResult::kWhole;
  });
  if (json) {
    return Emit(sink, JsonCut(cut, sizeKnown)) && Emit(sink, JsonTail(state.problems));
  }
  return Emit(sink, TextCut(cut, sizeKnown)) && Emit(sink, TextProblems(state.problems));
}
