#include "report/image_report.h"

#include <algorithm>

#include "report/dump_lines.h"
#include "report/json_report.h"
#include "report/text_report.h"

ReportOutcome OutcomeOf(const ImageSurvey& survey, const DumpFacts& dump) {
  ReportOutcome outcome;
  outcome.notD88 = survey.format.kind != FileKind::kD88;
  outcome.known = dump.known.count > 0;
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

namespace {

// More than the head and a track's piece of most reports take, so that one allocation does.
constexpr std::size_t kFirstPiece = 4096;

}  // namespace

bool WriteImageReport(const ImageSurvey& survey, const DumpFacts& dump, const std::string& path,
                      ReportForm form, ReportSink& sink) {
  const bool json = form == ReportForm::kJson;
  const std::string& member = dump.request->member;
  const bool unpacked = dump.request->archive.isArchive && !member.empty();
  // The report is built here and handed to the sink in pieces: a disk's text may run to
  // megabytes on a hostile image.
  std::string text;
  text.reserve(kFirstPiece);
  if (survey.format.kind != FileKind::kD88) {
    // Nothing of another format is shown as disks, tracks or problems; its digests and the
    // lists that know it are.
    if (json) {
      AppendJsonHead(text, path, survey.format, 0, JsonDumpFields(dump, survey.data));
      AppendJsonCut(text, {}, false, false, unpacked);
      AppendJsonNotes(text, {});
      AppendJsonTail(text, {});
    } else {
      AppendTextHead(text, path, survey.format, 0, member, TextDumpLines(dump, survey.data));
    }
    return Emit(sink, text);
  }
  const int diskCount = static_cast<int>(survey.disks.size());
  if (json) {
    AppendJsonHead(text, path, survey.format, diskCount, JsonDumpFields(dump, survey.data));
  } else {
    AppendTextHead(text, path, survey.format, diskCount, member, TextDumpLines(dump, survey.data));
  }
  if (!EmitPiece(sink, text)) {
    return false;
  }
  for (const DiskFacts& disk : survey.disks) {
    if (json && disk.index > 0) {
      text += ',';
    }
    if (!(json ? WriteJsonDisk(sink, text, disk) : WriteTextDisk(sink, text, disk))) {
      return false;
    }
  }
  if (json) {
    AppendJsonCut(text, survey.cut, survey.cutRead, true, unpacked);
    if (!EmitPiece(sink, text)) {
      return false;
    }
    AppendJsonNotes(text, survey.notes);
    if (!EmitPiece(sink, text)) {
      return false;
    }
    AppendJsonTail(text, survey.problems);
    return EmitPiece(sink, text);
  }
  AppendTextCut(text, survey.cut, survey.cutRead, unpacked);
  if (!EmitPiece(sink, text)) {
    return false;
  }
  AppendTextNotes(text, survey.notes);
  if (!EmitPiece(sink, text)) {
    return false;
  }
  AppendTextProblems(text, survey.problems);
  return EmitPiece(sink, text);
}
