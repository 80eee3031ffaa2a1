#include "info/image_report.h"

#include "info/cut_report.h"
#include "info/image_survey.h"
#include "info/json_report.h"
#include "info/text_report.h"

bool WriteImageReport(D88Reader& reader, const std::string& path, ReportForm form,
                      ReportSink& sink) {
  const bool json = form == ReportForm::kJson;
  SurveyState state;
  state.imageSize = reader.GetImageSize();
  const int diskCount = reader.GetDiskCount();
  if (!Emit(sink, json ? JsonHead(path, diskCount) : TextHead(path, diskCount))) {
    return false;
  }
  for (int index = 0; index < diskCount; ++index) {
    const DiskFacts disk = SurveyDisk(reader, index, state);
    const std::string comma = json && index > 0 ? "," : "";
    if (!Emit(sink, comma + (json ? JsonDisk(disk) : TextDisk(disk)))) {
      return false;
    }
  }
  const std::vector<CutFacts> cut = SurveyCut(reader);
  if (json) {
    return Emit(sink, JsonCut(cut)) && Emit(sink, JsonTail(state.problems));
  }
  return Emit(sink, TextCut(cut)) && Emit(sink, TextProblems(state.problems));
}
