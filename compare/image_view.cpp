// The one place where d88diff meets d88info's survey: its facts become the views compared.
#include "compare/image_view.h"

#include <map>
#include <utility>

#include "cut/cut_run.h"
#include "survey/cut_survey.h"
#include "survey/disk_variants.h"
#include "survey/image_survey.h"

namespace {

TrackView ViewTrack(const TrackFacts& t) {
  TrackView view;
  view.track = t.track;
  view.listedInFull = t.stop == ListingStop::kNone;
  std::vector<RecordView> records;
  std::int64_t at = t.start;
  for (const RecordHeader& header : t.records) {
    const RecordFields f = FieldsOf(header);
    // Every field but the data size is one byte of the header.
    const auto byte = [](int value) { return static_cast<unsigned char>(value); };
    records.push_back(RecordView{
        at + d88::kSectorHeaderSize, static_cast<std::uint16_t>(f.dataSize), byte(f.c), byte(f.h),
        byte(f.r), byte(f.n), byte(f.density), byte(f.deleted), byte(f.status)});
    at += d88::kSectorHeaderSize + std::int64_t{f.dataSize};
  }
  view.records = std::make_shared<const std::vector<RecordView>>(std::move(records));
  return view;
}

}  // namespace

ImageView ViewImage(D88Reader& reader) {
  ImageView image;
  SurveyState state;
  image.cutRead = StartSurvey(reader, state);
  image.size = state.imageSize;
  // As d88info: disk headers that the reader's walk finds in end-of-file padding are no disks.
  const int disks = FindTrailingPadding(reader, state.imageSize).disks;

  // A track the survey found to start where an earlier one starts holds that one's records.
  std::map<std::pair<int, int>, TrackView> listed;
  for (int index = 0; index < disks; ++index) {
    const DiskFacts d = SurveyDisk(reader, index, state);
    DiskView disk;
    disk.index = index;
    disk.headerRead = d.headerRead;
    if (d.headerRead) {
      static_cast<void>(
          reader.ReadImageBytes(d.start, disk.header.data(), static_cast<int>(disk.header.size())));
      disk.name = d.name;
      disk.mediaType = d.mediaType;
      disk.writeProtect = d.writeProtect;
      disk.size = d.size;
    }
    if (d.sameAsDisk >= 0) {
      disk.tracks = image.disks[static_cast<std::size_t>(d.sameAsDisk)].tracks;
    }
    for (const TrackFacts& t : d.tracks) {
      TrackView view;
      const auto earlier = listed.find({t.sameAsDisk, t.sameAsTrack});
      if (t.sameAsTrack >= 0 && earlier != listed.end()) {
        view = earlier->second;
        view.track = t.track;
      } else {
        view = ViewTrack(t);
        listed[{index, t.track}] = view;
      }
      disk.tracks.push_back(std::move(view));
    }
    image.disks.push_back(std::move(disk));
  }

  if (image.cutRead) {
    for (const CutFacts& c : SurveyCut(reader)) {
      CutView cut;
      cut.name = c.entry->name;
      cut.first = FirstSectorOf(*c.entry);
      cut.offset = c.entry->offset;
      cut.written = c.result != RunResult::kPassedOver;
      cut.bytes = c.file;
      cut.verdict = VerdictText(c);
      image.cut.push_back(std::move(cut));
    }
  }
  return image;
}
