#include "survey/disk_survey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "survey/disk_variants.h"

namespace {

void Report(SurveyState& state, int disk, int track, problem::Facts facts) {
  state.problems.push_back(Problem{disk, track, std::move(facts)});
}

void CheckSectorCounts(const TrackFacts& t, int disk, SurveyState& state) {
  std::set<int> counts;
  for (const RecordHeader& header : t.records) {
    counts.insert(FieldsOf(header).sectorCount);
  }
  const int listed = static_cast<int>(t.records.size());
  const int claimed = t.countsSwapped ? *counts.begin() >> 8 : *counts.begin();
  if (counts.size() == 1 && (t.stop != ListingStop::kNone || claimed == listed)) {
    return;
  }
  Report(state, disk, t.track,
         problem::CountMismatch{listed, t.stop != ListingStop::kNone,
                                std::vector<std::int64_t>(counts.begin(), counts.end())});
}

void CheckDuplicateIds(const TrackFacts& t, int disk, SurveyState& state) {
  std::map<std::uint32_t, std::vector<int>> seen;
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const RecordHeader& h = t.records[i];
    const std::uint32_t id = d88::ReadLe32(h.data());
    seen[id].push_back(static_cast<int>(i));
  }
  for (const auto& entry : seen) {
    const std::vector<int>& at = entry.second;
    if (at.size() < 2) {
      continue;
    }
    const RecordFields f = FieldsOf(t.records[static_cast<std::size_t>(at[0])]);
    Report(state, disk, t.track,
           problem::DuplicateId{f.c, f.h, f.r, f.n, at[0], at[1],
                                static_cast<std::int64_t>(at.size() - 2)});
  }
}

void CheckTrackEnd(const TrackFacts& t, const DiskFacts& d, SurveyState& state) {
  const std::int64_t diskEnd = d.start + std::int64_t{d.size};
  if (t.end > diskEnd) {
    Report(state, d.index, t.track, problem::RecordsPastDiskEnd{t.end, diskEnd});
  }
  if (state.imageSize >= 0 && t.end > state.imageSize) {
    Report(state, d.index, t.track, problem::RecordsPastFileEnd{state.imageSize});
  }
  if (t.stop == ListingStop::kLimit) {
    Report(state, d.index, t.track, problem::ListingLimit{t.end});
  }
}

// Once for an image: at the first track whose listing the budget stops or leaves out.
void ReportBudgetSpent(SurveyState& state, int disk, int track) {
  if (state.budgetReported) {
    return;
  }
  state.budgetReported = true;
  Report(state, disk, track, problem::ReportBudgetSpent{state.recordBudget});
}

// Lists the records of track `t`, within what is left of the image's budget.
void ListTrack(D88Reader& reader, TrackFacts& t, const DiskFacts& d, SurveyState& state) {
  const int room = std::min(kMaxListedRecords, state.recordsLeft);
  // One more record than the listing shows tells a listing that stops from one that ends there.
  unsigned char bytes[(kMaxListedRecords + 1) * d88::kSectorHeaderSize];
  int got = reader.ListRecordHeaders(t.track, bytes, (room + 1) * d88::kSectorHeaderSize) /
            d88::kSectorHeaderSize;
  const int swapped = SwappedSectorCount(bytes, got);
  if (swapped > 0 && swapped <= room) {
    got = swapped;
    t.countsSwapped = true;
  }
  const int shown = std::min(got, room);
  if (got > room) {
    t.stop = room == kMaxListedRecords ? ListingStop::kLimit : ListingStop::kBudget;
  }
  t.records.resize(static_cast<std::size_t>(shown));
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    std::memcpy(t.records[i].data(), bytes + i * t.records[i].size(), t.records[i].size());
  }
  state.recordsLeft -= shown;
  t.end = t.start;
  for (const RecordHeader& header : t.records) {
    t.end += d88::kSectorHeaderSize + std::int64_t{FieldsOf(header).dataSize};
  }
  if (t.stop == ListingStop::kBudget) {
    ReportBudgetSpent(state, d.index, t.track);
  }
}

// Where the track that starts at `offset` of the current disk `d` ends: at the next track's
// start or the disk's end, whichever comes first.
std::int64_t TrackSpanEnd(const D88Reader& reader, const DiskFacts& d, std::uint32_t offset) {
  const int entries = d.headerEnd == kShortHeaderEnd ? kShortTableEntries : d88::kTrackCount;
  std::uint32_t next = d.size;
  for (int t = 0; t < entries; ++t) {
    const std::uint32_t other = reader.GetTrackOffset(t);
    if (other > offset && other < next) {
      next = other;
    }
  }
  return d.start + std::int64_t{next};
}

// True when the track starts past the header, and the file holds a record header's worth of
// bytes there and nothing but zero bytes from there up to the track's end (or the file's end,
// when that comes first).
bool IsUnformatted(D88Reader& reader, const TrackFacts& t, const DiskFacts& d) {
  const auto zeros = [](const unsigned char* bytes, int count) {
    return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
  };
  unsigned char chunk[1 << 14];
  // The bytes of the header are no track's, zeros or not.
  if (t.offset < d.headerEnd ||
      reader.ReadImageBytes(t.start, chunk, d88::kSectorHeaderSize) != d88::kSectorHeaderSize ||
      !zeros(chunk, d88::kSectorHeaderSize)) {
    return false;
  }
  const std::int64_t end = TrackSpanEnd(reader, d, t.offset);
  if (end < t.start + d88::kSectorHeaderSize) {
    return false;
  }
  for (std::int64_t at = t.start + d88::kSectorHeaderSize; at < end;) {
    const int want = static_cast<int>(std::min<std::int64_t>(sizeof chunk, end - at));
    const int got = reader.ReadImageBytes(at, chunk, want);
    if (!zeros(chunk, got)) {
      return false;
    }
    if (got < want) {
      break;  // the end of the file
    }
    at += got;
  }
  return true;
}

// Surveys track `track` of the current disk `d`; false when the disk has no such track that
// can be read.
bool SurveyTrack(D88Reader& reader, int track, const DiskFacts& d, SurveyState& state,
                 TrackFacts& t) {
  t.track = track;
  t.c = d88::CylinderOfTrack(track);
  t.h = d88::HeadOfTrack(track);
  t.offset = reader.GetTrackOffset(track);
  if (t.offset == 0) {
    return false;
  }
  if (t.offset < d.headerEnd) {
    Report(state, d.index, track, problem::TrackOffsetInHeader{t.offset});
  }
  if (t.offset > d.size) {
    Report(state, d.index, track, problem::TrackOffsetPastDisk{t.offset, d.size});
    return false;
  }
  t.start = d.start + std::int64_t{t.offset};
  const auto earlier = state.trackStarts.find(t.start);
  if (earlier != state.trackStarts.end()) {
    t.sameAsDisk = earlier->second.first;
    t.sameAsTrack = earlier->second.second;
    return true;
  }
  if (IsUnformatted(reader, t, d)) {
    t.unformatted = true;
    t.end = t.start;
    state.trackStarts[t.start] = {d.index, track};
    return true;
  }
  if (state.recordsLeft == 0) {
    // The budget can run out exactly at the end of the track before.
    t.stop = ListingStop::kBudget;
    t.end = t.start;
    ReportBudgetSpent(state, d.index, track);
    return true;
  }
  ListTrack(reader, t, d, state);
  if (t.records.empty()) {
    Report(state, d.index, track, problem::TrackUnreadable{t.start});
    return false;
  }
  state.trackStarts[t.start] = {d.index, track};
  CheckSectorCounts(t, d.index, state);
  CheckDuplicateIds(t, d.index, state);
  CheckTrackEnd(t, d, state);
  return true;
}

}  // namespace

bool StartSurvey(D88Reader& reader, SurveyState& state) {
  state.imageSize = reader.GetImageSize();
  const int diskCount = reader.GetDiskCount();
  const bool sizeKnown =
      diskCount == 0 || state.imageSize >= reader.GetDiskStart(diskCount - 1) + d88::kHeaderSize;
  if (!sizeKnown) {
    state.imageSize = -1;
  }
  state.recordBudget = RecordBudget(state.imageSize);
  state.recordsLeft = state.recordBudget;
  return sizeKnown;
}

int RecordBudget(std::int64_t imageSize) {
  // An image of 256 GiB would give more than an int holds.
  return static_cast<int>(std::clamp<std::int64_t>(imageSize / 128, kMinRecordBudget, 1 << 30));
}

RecordFields FieldsOf(const RecordHeader& header) {
  return RecordFields{header[d88::kRecordCylinderOffset],
                      header[d88::kRecordHeadOffset],
                      header[d88::kRecordSectorOffset],
                      header[d88::kRecordSizeCodeOffset],
                      d88::ReadLe16(header.data() + d88::kRecordSectorCountOffset),
                      header[d88::kRecordDensityOffset],
                      header[d88::kRecordDeletedOffset],
                      header[d88::kRecordStatusOffset],
                      d88::ReadLe16(header.data() + d88::kRecordDataSizeOffset)};
}

namespace {

// Each kind's fields, for comparing two problems or two notes.
auto Tie(const problem::HeaderUnreadable& /*unused*/) { return std::tie(); }
auto Tie(const problem::DiskSizePastEnd& p) { return std::tie(p.diskSize, p.fileSize); }
auto Tie(const problem::TrackOffsetInHeader& p) { return std::tie(p.offset); }
auto Tie(const problem::TrackOffsetPastDisk& p) { return std::tie(p.offset, p.diskSize); }
auto Tie(const problem::TrackUnreadable& p) { return std::tie(p.start); }
auto Tie(const problem::CountMismatch& p) {
  return std::tie(p.listed, p.listingStopped, p.claimedCounts);
}
auto Tie(const problem::DuplicateId& p) {
  return std::tie(p.c, p.h, p.r, p.n, p.first, p.second, p.more);
}
auto Tie(const problem::RecordsPastDiskEnd& p) { return std::tie(p.end, p.diskEnd); }
auto Tie(const problem::RecordsPastFileEnd& p) { return std::tie(p.fileSize); }
auto Tie(const problem::ListingLimit& p) { return std::tie(p.stop); }
auto Tie(const problem::ReportBudgetSpent& p) { return std::tie(p.budget); }
auto Tie(const problem::DiskLimit& p) { return std::tie(p.offset); }

auto Tie(const note::ShortTrackTable& n) { return std::tie(n.entries); }
auto Tie(const note::UnusedEntriesAtDiskEnd& n) { return std::tie(n.entries, n.diskSize); }
auto Tie(const note::LeftoverEntries& n) { return std::tie(n.entries, n.mediaTracks); }
auto Tie(const note::SwappedSectorCounts& n) { return std::tie(n.tracks); }
auto Tie(const note::SingleSidedByCylinder& /*unused*/) { return std::tie(); }
auto Tie(const note::UnformattedTracks& n) { return std::tie(n.tracks); }
auto Tie(const note::UnformattedDisk& /*unused*/) { return std::tie(); }
auto Tie(const note::MediaTypeMismatch& n) {
  return std::tie(n.mediaType, n.tracks, n.mostTrackData);
}
auto Tie(const note::DensityMismatch& n) {
  return std::tie(n.mediaType, n.density, n.tracks, n.mostTrackData, n.trackCapacity);
}
auto Tie(const note::DeletedDataStatus& n) { return std::tie(n.records); }
auto Tie(const note::LongName& n) { return std::tie(n.name); }
auto Tie(const note::TrailingPadding& n) { return std::tie(n.offset, n.bytes, n.value); }

// True when `a` and `b` are facts of one kind with equal fields.
template <typename Facts>
bool SameFacts(const Facts& a, const Facts& b) {
  if (a.index() != b.index()) {
    return false;
  }
  return std::visit(
      [&b](const auto& facts) {
        using Kind = std::decay_t<decltype(facts)>;
        return Tie(facts) == Tie(std::get<Kind>(b));
      },
      a);
}

}  // namespace

bool operator==(const Problem& a, const Problem& b) {
  return a.disk == b.disk && a.track == b.track && SameFacts(a.facts, b.facts);
}

bool operator==(const Note& a, const Note& b) {
  return a.disk == b.disk && SameFacts(a.facts, b.facts);
}

DiskFacts SurveyDisk(D88Reader& reader, int index, SurveyState& state) {
  DiskFacts d;
  d.index = index;
  d.start = reader.GetDiskStart(index);
  for (int earlier = 0; earlier < index; ++earlier) {
    if (reader.GetDiskStart(earlier) == d.start) {
      d.sameAsDisk = earlier;
      break;
    }
  }
  // Open read this header in full; only a file cut short since then fails here.
  d.headerRead = reader.SelectDisk(index);
  if (!d.headerRead) {
    Report(state, index, -1, problem::HeaderUnreadable{});
    return d;
  }
  static_cast<void>(
      reader.ReadImageBytes(d.start, d.header.data(), static_cast<int>(d.header.size())));
  d.size = reader.GetDiskSize();
  d.name = reader.GetDiskName();
  d.mediaType = reader.GetMediaType();
  d.writeProtect = reader.GetWriteProtect();
  if (d.sameAsDisk >= 0) {
    return d;
  }
  if (state.imageSize >= 0 && d.start + std::int64_t{d.size} > state.imageSize) {
    Report(state, index, -1, problem::DiskSizePastEnd{d.size, state.imageSize});
  }
  NoteLongName(reader, d, state.notes);
  TableVariants table = RecogniseTable(reader, d, state.notes);
  d.headerEnd = table.headerEnd;
  d.unformatted = true;
  for (int track = 0; track < d88::kTrackCount; ++track) {
    TrackFacts t;
    const std::uint32_t offset = reader.GetTrackOffset(track);
    if (NamesNoTrack(table, d, track, offset)) {
      continue;
    }
    d.unformatted = d.unformatted && offset == 0;
    if (SurveyTrack(reader, track, d, state, t)) {
      d.tracks.push_back(std::move(t));
    }
  }
  NoteListedTracks(table, d, state.notes);
  return d;
}
