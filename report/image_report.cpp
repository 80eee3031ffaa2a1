#include "report/image_report.h"

#include <algorithm>

#include "d88/d88_layout.h"
#include "survey/cut_survey.h"
#include "survey/disk_variants.h"
#include "survey/field_names.h"
#include "survey/file_format.h"
#include "survey/image_survey.h"
#include "report/json_report.h"
#include "report/text_report.h"

namespace {

// The reader's walk ends after d88::kMaxDisks disks; a complete header past the last of them
// is a disk that nothing lists.
void CheckDiskLimit(D88Reader& reader, SurveyState& state) {
  const int last = d88::kMaxDisks - 1;
  const std::int64_t start = reader.GetDiskStart(last);
  unsigned char header[d88::kHeaderSize];
  if (start < 0 || reader.ReadImageBytes(start, header, sizeof header) != sizeof header) {
    return;
  }
  // A disk size of 0 counts one disk again and again; the walk does not go on past it.
  const std::int64_t stop = start + d88::ReadLe32(header + d88::kDiskSizeOffset);
  if (stop > start && reader.ReadImageBytes(stop, header, sizeof header) == sizeof header) {
    state.problems.push_back(Problem{last, -1, "disk_limit",
                                     "the walk over the disks stops after " +
                                         std::to_string(d88::kMaxDisks) + " disks at offset " +
                                         SizeText(stop) +
                                         "; a further disk header lies there and is not shown"});
  }
}

}  // namespace

bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form,
                      ReportSink& sink) {
  ReportOutcome outcome;
  return WriteImageReport(reader, path, form, sink, DumpRequest{}, outcome);
}

bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form, ReportSink& sink,
                      const DumpRequest& request, ReportOutcome& outcome) {
  const bool json = form == ReportForm::kJson;
  const FileFormat format = IdentifyFileFormat(reader);
  SurveyState state;
  const bool sizeKnown = StartSurvey(reader, state);
  if (!format.d88) {
    // Nothing of another format is shown as disks, tracks or problems; its digests and the
    // lists that know it are.
    DumpFacts dump = CheckDump(reader, state.imageSize, 0, request);
    dump.data = DataDigest{"", "the file is no D88 image"};
    outcome.notD88 = true;
    outcome.known = !dump.known.empty();
    return Emit(sink, json ? JsonHead(path, format, 0, JsonDumpFields(dump)) +
                                 JsonCut({}, false, false) + JsonNotes({}) + JsonTail({})
                           : TextHead(path, format, 0, request.member, TextDumpLines(dump)));
  }
  // Disks that the walk found in end-of-file padding are neither listed nor counted.
  const TrailingPadding padding = FindTrailingPadding(reader, state.imageSize);
  const int diskCount = padding.disks;
  const DumpFacts dump = CheckDump(reader, state.imageSize, state.recordBudget, request);
  outcome.known = !dump.known.empty();
  if (!Emit(sink, json ? JsonHead(path, format, diskCount, JsonDumpFields(dump))
                       : TextHead(path, format, diskCount, request.member, TextDumpLines(dump)))) {
    return false;
  }
  for (int index = 0; index < diskCount; ++index) {
    const DiskFacts disk = SurveyDisk(reader, index, state);
    const std::string comma = json && index > 0 ? "," : "";
    if (!Emit(sink, comma + (json ? JsonDisk(disk) : TextDisk(disk)))) {
      return false;
    }
  }
  if (padding.bytes > 0) {
    state.notes.push_back(
        Note{-1,
             "trailing_padding",
             {{"offset", padding.start}, {"bytes", padding.bytes}, {"value", padding.value}},
             SizeText(padding.bytes) + " bytes of " +
                 HexByte(static_cast<unsigned>(padding.value)) + " from offset " +
                 SizeText(padding.start) + " to the end of the file are padding, no disk",
             {}});
  }
  if (diskCount == d88::kMaxDisks) {
    CheckDiskLimit(reader, state);
  }
  const std::vector<CutFacts> cut = sizeKnown ? SurveyCut(reader) : std::vector<CutFacts>{};
  outcome.withProblems = !state.problems.empty();
  outcome.incompleteCut = !sizeKnown || std::any_of(cut.begin(), cut.end(), [](const CutFacts& c) {
    return c.result != RunResult::kWhole;
  });
  if (json) {
    return Emit(sink, JsonCut(cut, sizeKnown)) && Emit(sink, JsonNotes(state.notes)) &&
           Emit(sink, JsonTail(state.problems));
  }
  return Emit(sink, TextCut(cut, sizeKnown)) && Emit(sink, TextNotes(state.notes)) &&
         Emit(sink, TextProblems(state.problems));
}
