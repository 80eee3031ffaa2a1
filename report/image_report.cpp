#include "report/image_report.h"

#include <algorithm>

#include "report/dump_lines.h"
#include "report/json_report.h"
#include "report/text_report.h"

ReportOutcome OutcomeOf(const ImageSurvey& survey, const DumpFacts& dump) {
  ReportOutcome outcome;
  outcome.notD88 = survey.format.kind != FileKind::kD88;
  outcome.known = !dump.known.empty();
  if (outcome.notD88) {
    return outcome;
  }
  outcome.withProblems = !survey.problems.empty();
  outcome.incompleteCut =
      !survey.cutRead || std::any_of(survey.cut.begin(), survey.cut.end(), [](const CutFacts& c) {
        return c.result != RunResult::kWhole;
      });
  return outcome;
}

bool WriteImageReport(const ImageSurvey& survey, const DumpFacts& dump, const std::string& path,
                      ReportForm form, ReportSink& sink) {
  const bool json = form == ReportForm::kJson;
  const std::string& member = dump.request->member;
  if (survey.format.kind != FileKind::kD88) {
    // Nothing of another format is shown as disks, tracks or problems; its digests and the
    // lists that know it are.
    return Emit(sink,
                json ? JsonHead(path, survey.format, 0, JsonDumpFields(dump, survey.data)) +
                           JsonCut({}, false, false) + JsonNotes({}) + JsonTail({})
                     : TextHead(path, survey.format, 0, member, TextDumpLines(dump, survey.data)));
  }
  const int diskCount = static_cast<int>(survey.disks.size());
  if (!Emit(sink, json ? JsonHead(path, survey.format, diskCount, JsonDumpFields(dump, survey.data))
                       : TextHead(path, survey.format, diskCount, member,
                                  TextDumpLines(dump, survey.data)))) {
    return false;
  }
  for (const DiskFacts& disk : survey.disks) {
    // A disk's text may run to megabytes on a hostile image: written in pieces.
    if ((json && disk.index > 0 && !Emit(sink, ",")) ||
        !(json ? WriteJsonDisk(sink, disk) : WriteTextDisk(sink, disk))) {
      return false;
    }
  }
  if (json) {
    return Emit(sink, JsonCut(survey.cut, survey.cutRead)) && Emit(sink, JsonNotes(survey.notes)) &&
           Emit(sink, JsonTail(survey.problems));
  }
  return Emit(sink, TextCut(survey.cut, survey.cutRead)) && Emit(sink, TextNotes(survey.notes)) &&
         Emit(sink, TextProblems(survey.problems));
}
