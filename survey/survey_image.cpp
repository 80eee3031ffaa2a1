#include "survey/survey_image.h"

#include <utility>

#include "d88/d88_layout.h"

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
    state.problems.push_back(Problem{last, -1, problem::DiskLimit{stop}});
  }
}

}  // namespace

ImageSurvey SurveyImage(D88Reader& reader, SurveyDigest digest) {
  ImageSurvey survey;
  survey.format = IdentifyFileFormat(reader);
  SurveyState state;
  const bool sizeKnown = StartSurvey(reader, state);
  survey.imageSize = state.imageSize;
  survey.recordBudget = state.recordBudget;
  if (survey.format.kind != FileKind::kD88) {
    // Nothing of another format is shown as disks, tracks or problems.
    survey.data.gap = DigestGap::kNotD88;
    return survey;
  }
  // Disks that the walk found in end-of-file padding are neither listed nor counted.
  survey.padding = FindTrailingPadding(reader, state.imageSize);
  survey.disks.reserve(static_cast<std::size_t>(survey.padding.disks));
  for (int index = 0; index < survey.padding.disks; ++index) {
    survey.disks.push_back(SurveyDisk(reader, index, state));
  }
  const TrailingPadding& padding = survey.padding;
  if (padding.bytes > 0) {
    state.notes.push_back(
        Note{-1, note::TrailingPadding{padding.start, padding.bytes, padding.value}});
  }
  if (padding.disks == d88::kMaxDisks) {
    CheckDiskLimit(reader, state);
  }
  if (digest == SurveyDigest::kWith) {
    survey.data = DigestSectorData(reader, state.imageSize, state.recordBudget, survey.disks);
  }
  survey.cutRead = sizeKnown;
  if (sizeKnown) {
    survey.cut = SurveyCut(reader);
  }
  survey.notes = std::move(state.notes);
  survey.problems = std::move(state.problems);
  return survey;
}

const TrackFacts& RecordsOf(const ImageSurvey& survey, const TrackFacts& t) {
  if (t.sameAsDisk < 0 || t.sameAsDisk >= static_cast<int>(survey.disks.size())) {
    return t;
  }
  for (const TrackFacts& earlier : survey.disks[static_cast<std::size_t>(t.sameAsDisk)].tracks) {
    if (earlier.track == t.sameAsTrack) {
      return earlier;
    }
  }
  return t;
}
