#include "fs/disk_sectors.h"

#include "d88/d88_layout.h"
#include "survey/disk_survey.h"

namespace {

// The places of the records the survey listed for one track, from the track's start on.
std::vector<SectorPlace> PlacesOf(const TrackFacts& t, std::int64_t imageSize) {
  std::vector<SectorPlace> places;
  places.reserve(t.records.size());
  std::int64_t at = t.start;
  for (const RecordHeader& header : t.records) {
    const RecordFields f = FieldsOf(header);
    at += d88::kSectorHeaderSize;
    if (at >= imageSize) {
      break;
    }
    const std::int64_t held = imageSize - at < f.dataSize ? imageSize - at : f.dataSize;
    places.push_back(SectorPlace{f.c, f.h, f.r, f.n, at, static_cast<int>(held)});
    at += f.dataSize;
  }
  return places;
}

}  // namespace

bool ListDiskSectors(D88Reader& reader, const unsigned char* bytes, std::size_t size, int disk,
                     DiskSectors& out) {
  out = DiskSectors{};
  SurveyState state;
  if (disk < 0 || disk >= reader.GetDiskCount() || !StartSurvey(reader, state)) {
    return false;
  }
  const DiskFacts facts = SurveyDisk(reader, disk, state);
  if (!facts.headerRead) {
    return false;
  }
  out.image = bytes;
  out.imageSize = static_cast<std::int64_t>(size);
  out.disk = disk;
  out.mediaType = facts.mediaType;
  out.tracks.resize(d88::kTrackCount);
  for (const TrackFacts& t : facts.tracks) {
    if (t.track < 0 || t.track >= d88::kTrackCount) {
      continue;
    }
    if (t.sameAsDisk == disk && t.sameAsTrack >= 0 && t.sameAsTrack < d88::kTrackCount) {
      out.tracks[static_cast<std::size_t>(t.track)] =
          out.tracks[static_cast<std::size_t>(t.sameAsTrack)];
    } else if (t.sameAsDisk < 0) {
      out.tracks[static_cast<std::size_t>(t.track)] = PlacesOf(t, out.imageSize);
    }
  }
  return true;
}

const SectorPlace* FindSector(const DiskSectors& disk, int track, int r, int n) {
  if (track < 0 || static_cast<std::size_t>(track) >= disk.tracks.size() || n < 0 || n > 7) {
    return nullptr;
  }
  for (const SectorPlace& place : disk.tracks[static_cast<std::size_t>(track)]) {
    if (place.r == r && place.n == n) {
      return place.dataSize >= (128 << n) ? &place : nullptr;
    }
  }
  return nullptr;
}

const unsigned char* SectorData(const DiskSectors& disk, int track, int r, int n) {
  const SectorPlace* place = FindSector(disk, track, r, n);
  return place == nullptr ? nullptr : disk.image + place->dataStart;
}
