#include "info/collection_summary.h"

#include <cstddef>
#include <vector>

#include "fs/disk_sectors.h"
#include "fs/mount.h"

namespace {

// Each disk's file system, for an image held in memory: `bytes`, read by the reader. Empty for
// an image read from its file, which d88info surveys without reading a file system.
std::vector<FsVolume> FileSystemsOf(D88Reader& reader, const unsigned char* bytes,
                                    const ImageSurvey& survey) {
  std::vector<FsVolume> volumes;
  if (bytes == nullptr || survey.format.kind != FileKind::kD88 || survey.imageSize <= 0) {
    return volumes;
  }
  volumes.resize(survey.disks.size());
  for (const DiskFacts& disk : survey.disks) {
    DiskSectors sectors;
    if (disk.index >= 0 && static_cast<std::size_t>(disk.index) < volumes.size() &&
        disk.headerRead && disk.sameAsDisk < 0 &&
        ListDiskSectors(reader, bytes, static_cast<std::size_t>(survey.imageSize), disk.index,
                        sectors)) {
      volumes[static_cast<std::size_t>(disk.index)] = MountFileSystem(sectors, FsRequest{});
    }
  }
  return volumes;
}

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
  const std::vector<FsVolume> fileSystems = FileSystemsOf(run.reader, request.bytes, survey);
  const bool written = WriteImageReport(survey, dump, path, run.form, run.sink,
                                        request.bytes != nullptr ? &fileSystems : nullptr);
  CollectionSummary& s = run.summary;
  ++s.images;
  s.known += outcome.known ? 1 : 0;
  s.unknown += outcome.known ? 0 : 1;
  s.notD88 += outcome.notD88 ? 1 : 0;
  s.withProblems += outcome.withProblems ? 1 : 0;
  s.withIncompleteCut += outcome.incompleteCut ? 1 : 0;
  return written;
}
