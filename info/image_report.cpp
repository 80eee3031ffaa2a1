#include "info/image_report.h"

#include "d88/d88_layout.h"
#include "info/cut_survey.h"
#include "info/disk_variants.h"
#include "info/field_names.h"
#include "info/file_format.h"
#include "info/image_survey.h"
#include "info/json_report.h"
#include "info/text_report.h"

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
  const bool json = form == ReportForm::kJson;
  const FileFormat format = IdentifyFileFormat(reader);
  if (!format.d88) {
    // Nothing of another format is shown as disks, tracks or problems.
    return Emit(sink,
                json ? JsonHead(path, format, 0) + JsonCut({}, false, false) + JsonNotes({}) + JsonTail({})
                     : TextHead(path, format, 0));
  }
  SurveyState state;
  state.imageSize = reader.GetImageSize();
  // A device such as /dev/urandom has no end to seek to and gives a size of 0: its size is
  // unknown, and so is any bound of tasvek's scans on it.
  const bool sizeKnown =
      reader.GetDiskCount() == 0 ||
      state.imageSize >= reader.GetDiskStart(reader.GetDiskCount() - 1) + d88::kHeaderSize;
  if (!sizeKnown) {
    state.imageSize = -1;
  }
  // Disks that the walk found in end-of-file padding are neither listed nor counted.
  const TrailingPadding padding = FindTrailingPadding(reader, state.imageSize);
  const int diskCount = padding.disks;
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
  if (padding.bytes > 0) {
    state.notes.push_back(
        Note{-1,
             "trailing_padding",
             {{"offset", padding.start}, {"bytes", padding.bytes}, {"value", padding.value}},
             SizeText(padding.bytes) + " bytes of " +
                 HexByte(static_cast<unsigned>(padding.value)) + " from offset " +
                 SizeText(padding.start) + " to the end of the file are padding, no disk"});
  }
  if (diskCount == d88::kMaxDisks) {
    CheckDiskLimit(reader, state);
  }
  const std::vector<CutFacts> cut = sizeKnown ? SurveyCut(reader) : std::vector<CutFacts>{};
  if (json) {
    return Emit(sink, JsonCut(cut, sizeKnown)) && Emit(sink, JsonNotes(state.notes)) &&
           Emit(sink, JsonTail(state.problems));
  }
  return Emit(sink, TextCut(cut, sizeKnown)) && Emit(sink, TextNotes(state.notes)) &&
         Emit(sink, TextProblems(state.problems));
}
