#include "info/image_report.h"

#include "d88/d88_layout.h"
#include "info/cut_survey.h"
#include "info/file_format.h"
#include "info/image_survey.h"
#include "info/json_report.h"
#include "info/text_report.h"

bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form,
                      ReportSink& sink) {
  const bool json = form == ReportForm::kJson;
  const FileFormat format = IdentifyFileFormat(reader);
  if (!format.d88) {
    // Nothing of another format is shown as disks, tracks or problems.
    return Emit(sink, json ? JsonHead(path, format, 0) + JsonCut({}, false) + JsonTail({})
                           : TextHead(path, format, 0));
  }
  SurveyState state;
  const int diskCount = reader.GetDiskCount();
  state.imageSize = reader.GetImageSize();
  // A device such as /dev/urandom has no end to seek to and gives a size of 0: its size is
  // unknown, and so is any bound of tasvek's scans on it.
  const bool sizeKnown =
      diskCount == 0 || state.imageSize >= reader.GetDiskStart(diskCount - 1) + d88::kHeaderSize;
  if (!sizeKnown) {
    state.imageSize = -1;
  }
  state.recordBudget = RecordBudget(state.imageSize);
  state.recordsLeft = state.recordBudget;
  if (!Emit(sink, json ? JsonHead(path, format, diskCount) : TextHead(path, format, diskCount))) {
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
  if (json) {
    return Emit(sink, JsonCut(cut, sizeKnown)) && Emit(sink, JsonTail(state.problems));
  }
  return Emit(sink, TextCut(cut, sizeKnown)) && Emit(sink, TextProblems(state.problems));
}
