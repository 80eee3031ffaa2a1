#include "compare/image_compare.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <tuple>

#include "cut/cut_run.h"
#include "cut/cut_table.h"
#include "d88/record_match.h"
#include "d88/sector_run.h"

namespace {

using IdKey = std::tuple<int, int, int, int>;

// A record of a track as the comparison sees it: its fields and where its data lie.
struct RecordView {
  RecordFields f;
  std::int64_t dataStart = 0;  // file offset of the record's data
  // A read of its ID finds it: it is the first record of its ID, and the scan of the track
  // reaches it (no record before ends the scan, nor does its own sector count of 0).
  bool read = false;
};

IdKey KeyOf(const RecordView& r) { return IdKey{r.f.c, r.f.h, r.f.r, r.f.n}; }

// The records of a track of the survey, with where their data lie.
struct TrackView {
  int track = 0;
  std::vector<RecordView> records;
  // False when the survey's listing stopped before the track's records did, at its limit of
  // records a track or at the image's record budget: the records after are not known.
  bool listedInFull = true;
};

TrackView ViewTrack(const ImageSurvey& survey, const TrackFacts& listed) {
  const TrackFacts& t = RecordsOf(survey, listed);
  TrackView view;
  view.track = listed.track;
  view.listedInFull = t.sameAsTrack < 0 && t.stop == ListingStop::kNone;
  view.records.reserve(t.records.size());
  std::int64_t at = t.start;
  std::set<IdKey> ids;
  bool reached = true;
  const d88::WantedId none{false, {}};
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const unsigned char* header = t.records[i].data();
    const RecordFields f = FieldsOf(t.records[i]);
    RecordView r{f, at + d88::kSectorHeaderSize};
    const bool first = ids.insert(KeyOf(r)).second;
    const auto index = static_cast<std::int64_t>(i);
    r.read = reached && first &&
             d88::MatchRecord(header, index, d88::MakeWantedId(f.c, f.h, f.r, f.n)) ==
                 d88::RecordMatch::kFound;
    reached = reached && d88::MatchRecord(header, index, none) == d88::RecordMatch::kGoOn;
    view.records.push_back(r);
    at += d88::kSectorHeaderSize + std::int64_t{f.dataSize};
  }
  return view;
}

struct Comparer {
  Comparer(D88Reader& a, D88Reader& b, std::int64_t budget)
      : readerA(a), readerB(b), dataBudget(budget), dataLeft(budget) {}

  D88Reader& readerA;
  D88Reader& readerB;
  std::int64_t dataBudget;
  std::int64_t dataLeft;
  // A data size field holds at most 65535: the data of one record of each image.
  std::vector<unsigned char> bytesA = std::vector<unsigned char>(65536);
  std::vector<unsigned char> bytesB = std::vector<unsigned char>(65536);
  bool budgetSaid = false;
  Comparison result;
  int listedInTrack = 0;
  int unlistedInTrack = 0;
  int unlistedInImage = 0;

  void Add(Difference d) {
    ++result.differenceCount;
    for (const Aspect& x : d.aspects) {
      result.uncomparedCount += x.what == AspectKind::kDataBudget ? 1 : 0;
    }
    if (result.listedCount >= kMaxListedDifferences) {
      ++unlistedInImage;
    } else if (d.track >= 0 && listedInTrack >= kMaxListedPerTrack) {
      ++unlistedInTrack;
    } else {
      ++listedInTrack;
      ++result.listedCount;
      result.differences.push_back(std::move(d));
    }
  }

  // A line that is no difference: a part left uncompared.
  void Note(Difference d) {
    result.complete = false;
    ++result.uncomparedCount;
    if (result.listedCount < kMaxListedDifferences) {
      result.differences.push_back(std::move(d));
    }
  }

  void EndTrack(int disk, int track) {
    if (unlistedInTrack > 0) {
      Difference line;
      line.disk = disk;
      line.track = track;
      line.unlisted = unlistedInTrack;
      result.differences.push_back(line);
    }
    listedInTrack = 0;
    unlistedInTrack = 0;
  }

  void EndImage() {
    if (unlistedInImage > 0) {
      Difference line;
      line.disk = -1;
      line.unlisted = unlistedInImage;
      line.unlistedImage = true;
      result.differences.push_back(line);
    }
  }
};

// Reads up to `len` bytes of a record's data; fewer where the file ends.
int ReadData(D88Reader& reader, std::int64_t at, int len, unsigned char* dest) {
  int got = 0;
  while (got < len) {
    const int n = reader.ReadImageBytes(at + got, dest + got, len - got);
    if (n <= 0) {
      break;
    }
    got += n;
  }
  return got;
}

// Adds the kData and kDataLength aspects of a pair whose data are both read, or a kDataBudget
// one once the data budget is spent.
void CompareData(Comparer& cmp, const RecordView& a, const RecordView& b, Difference& d) {
  const std::int64_t cost = std::int64_t{a.f.dataSize} + b.f.dataSize;
  if (cost > cmp.dataLeft) {
    cmp.dataLeft = 0;
    cmp.result.complete = false;
    if (!cmp.budgetSaid) {
      cmp.budgetSaid = true;
      Aspect note{AspectKind::kDataBudget};
      note.a = cmp.dataBudget;
      d.aspects.push_back(note);
    }
    return;
  }
  cmp.dataLeft -= cost;
  const unsigned char* bytesA = cmp.bytesA.data();
  const unsigned char* bytesB = cmp.bytesB.data();
  const int gotA = ReadData(cmp.readerA, a.dataStart, a.f.dataSize, cmp.bytesA.data());
  const int gotB = ReadData(cmp.readerB, b.dataStart, b.f.dataSize, cmp.bytesB.data());
  const int common = std::min(gotA, gotB);
  Aspect data{AspectKind::kData};
  for (int i = 0; i < common; ++i) {
    if (bytesA[i] != bytesB[i]) {
      if (data.count == 0) {
        data.offset = i;
        data.a = bytesA[i];
        data.b = bytesB[i];
      }
      ++data.count;
    }
  }
  if (data.count > 0) {
    d.aspects.push_back(data);
  }
  if (a.f.dataSize == b.f.dataSize && gotA != gotB) {
    Aspect length{AspectKind::kDataLength};
    length.a = gotA;
    length.b = gotB;
    d.aspects.push_back(length);
  }
}

void CompareField(AspectKind what, int a, int b, Difference& d) {
  if (a != b) {
    Aspect aspect{what};
    aspect.a = a;
    aspect.b = b;
    d.aspects.push_back(aspect);
  }
}

// Adds the aspects in which two records of the same ID differ, in the order the report gives
// them.
void ComparePair(Comparer& cmp, const RecordView& a, const RecordView& b, Difference& d) {
  CompareData(cmp, a, b, d);
  CompareField(AspectKind::kDataSize, a.f.dataSize, b.f.dataSize, d);
  // Sector counts decide where a read's scan of the track ends: a pair alike in every field
  // may still be found by a read of its ID in one image only.
  CompareField(AspectKind::kRead, a.read ? 1 : 0, b.read ? 1 : 0, d);
  CompareField(AspectKind::kStatus, a.f.status, b.f.status, d);
  CompareField(AspectKind::kDeleted, a.f.deleted, b.f.deleted, d);
  CompareField(AspectKind::kDensity, a.f.density, b.f.density, d);
}

Difference RecordDifference(int disk, int track, const RecordView& r, int copy,
                            const std::map<int, std::set<IdKey>>& idsOfR) {
  Difference d;
  d.disk = disk;
  d.track = track;
  d.hasId = true;
  d.c = r.f.c;
  d.h = r.f.h;
  d.r = r.f.r;
  d.n = r.f.n;
  d.copy = copy;
  d.rAlone = r.f.c == d88::CylinderOfTrack(track) && r.f.h == d88::HeadOfTrack(track) &&
             idsOfR.at(r.f.r).size() == 1;
  return d;
}

void CompareTracks(Comparer& cmp, int disk, const TrackView& a, const TrackView& b) {
  std::map<int, std::set<IdKey>> idsOfR;
  for (const TrackView* t : {&a, &b}) {
    for (const RecordView& r : t->records) {
      idsOfR[r.f.r].insert(KeyOf(r));
    }
  }
  // B's records by ID, each ID's in file order, and how many of each A has used.
  std::map<IdKey, std::vector<std::size_t>> inB;
  for (std::size_t i = 0; i < b.records.size(); ++i) {
    inB[KeyOf(b.records[i])].push_back(i);
  }
  std::map<IdKey, std::size_t> used;
  for (const RecordView& ra : a.records) {
    const IdKey key = KeyOf(ra);
    const std::size_t copy = used[key]++;
    Difference d = RecordDifference(disk, a.track, ra, static_cast<int>(copy) + 1, idsOfR);
    const auto found = inB.find(key);
    if (found == inB.end() || copy >= found->second.size()) {
      d.aspects.push_back(Aspect{AspectKind::kRecord, 1, -1});
    } else {
      ComparePair(cmp, ra, b.records[found->second[copy]], d);
    }
    if (d.aspects.size() == 1 && d.aspects[0].what == AspectKind::kDataBudget) {
      cmp.Note(d);
    } else if (!d.aspects.empty()) {
      cmp.Add(d);
    }
  }
  std::map<IdKey, std::size_t> seenInB;
  for (const RecordView& rb : b.records) {
    const IdKey key = KeyOf(rb);
    const std::size_t copy = seenInB[key]++;
    if (copy >= used[key]) {
      Difference d = RecordDifference(disk, b.track, rb, static_cast<int>(copy) + 1, idsOfR);
      d.aspects.push_back(Aspect{AspectKind::kRecord, -1, 1});
      cmp.Add(d);
    }
  }
  if (!a.listedInFull || !b.listedInFull) {
    Difference d;
    d.disk = disk;
    d.track = a.track;
    d.aspects.push_back(
        Aspect{AspectKind::kListingStops, a.listedInFull ? 0 : 1, b.listedInFull ? 0 : 1});
    cmp.Note(d);
  }
}

// The disk whose tracks `d` holds: itself, or the earlier disk that starts at the same place.
const DiskFacts& TracksOf(const ImageSurvey& survey, const DiskFacts& d) {
  return d.sameAsDisk >= 0 && d.sameAsDisk < static_cast<int>(survey.disks.size())
             ? survey.disks[static_cast<std::size_t>(d.sameAsDisk)]
             : d;
}

const TrackFacts* FindTrack(const DiskFacts& disk, int track) {
  for (const TrackFacts& t : disk.tracks) {
    if (t.track == track) {
      return &t;
    }
  }
  return nullptr;
}

void AddHeaderField(Comparison& c, int disk, HeaderField what, std::int64_t a, std::int64_t b) {
  if (a != b) {
    HeaderDifference h;
    h.disk = disk;
    h.what = what;
    h.a = a;
    h.b = b;
    c.headerDifferences.push_back(h);
  }
}

std::uint32_t TrackOffset(const DiskFacts& d, int track) {
  return d88::ReadLe32(&d.header[d88::kTrackTableOffset + 4 * static_cast<std::size_t>(track)]);
}

// Bytes of the header that hold no field: after the name's first zero, and the ten bytes
// between the name and the write-protect byte.
bool IsPadding(const DiskFacts& d, int at) {
  if (at < d88::kDiskNameSize) {
    return at > static_cast<int>(d.name.size());
  }
  return at < d88::kWriteProtectOffset;
}

void CompareHeaders(Comparison& c, const DiskFacts& a, const DiskFacts& b) {
  const int disk = a.index;
  if (a.name != b.name) {
    HeaderDifference h;
    h.disk = disk;
    h.what = HeaderField::kName;
    h.nameA = a.name;
    h.nameB = b.name;
    c.headerDifferences.push_back(h);
  }
  AddHeaderField(c, disk, HeaderField::kWriteProtect, a.writeProtect, b.writeProtect);
  AddHeaderField(c, disk, HeaderField::kMediaType, a.mediaType, b.mediaType);
  AddHeaderField(c, disk, HeaderField::kDiskSize, a.size, b.size);
  HeaderDifference offsets;
  offsets.disk = disk;
  offsets.what = HeaderField::kTrackOffsets;
  for (int t = 0; t < d88::kTrackCount; ++t) {
    const std::uint32_t oa = TrackOffset(a, t);
    const std::uint32_t ob = TrackOffset(b, t);
    if (oa != ob && offsets.count++ == 0) {
      offsets.first = t;
      offsets.a = oa;
      offsets.b = ob;
    }
  }
  if (offsets.count > 0) {
    c.headerDifferences.push_back(offsets);
  }
  HeaderDifference padding;
  padding.disk = disk;
  padding.what = HeaderField::kPadding;
  for (int at = 0; at < d88::kWriteProtectOffset; ++at) {
    if (IsPadding(a, at) && IsPadding(b, at) && a.header[at] != b.header[at] &&
        padding.count++ == 0) {
      padding.first = at;
      padding.a = a.header[at];
      padding.b = b.header[at];
    }
  }
  if (padding.count > 0) {
    c.headerDifferences.push_back(padding);
  }
}

// True when track `track` of disk `d` is a zero-filled slot (its own or that of the earlier
// track at its start), which holds no sector.
bool IsUnformatted(const ImageSurvey& image, const DiskFacts& d, int track) {
  const TrackFacts* t = FindTrack(d, track);
  return t != nullptr && RecordsOf(image, *t).unformatted;
}

// Track `track` of disk `d` as compared: none where it is unformatted.
const TrackFacts* FormattedTrack(const ImageSurvey& image, const DiskFacts& d, int track) {
  return IsUnformatted(image, d, track) ? nullptr : FindTrack(d, track);
}

// The unformatted tracks of one image whose track in the other is not, listed with the
// header's fields: a dump with spare slots and one without them hold the same sectors.
void CompareUnformatted(Comparison& c, int disk, const ImageSurvey& imageA, const DiskFacts& a,
                        const ImageSurvey& imageB, const DiskFacts& b) {
  HeaderDifference unformatted;
  unformatted.disk = disk;
  unformatted.what = HeaderField::kUnformattedTracks;
  for (int track = 0; track < d88::kTrackCount; ++track) {
    const bool blankA = IsUnformatted(imageA, a, track);
    const bool blankB = IsUnformatted(imageB, b, track);
    if (blankA != blankB && unformatted.count++ == 0) {
      unformatted.first = track;
    }
    unformatted.a += blankA && !blankB ? 1 : 0;
    unformatted.b += blankB && !blankA ? 1 : 0;
  }
  if (unformatted.count > 0) {
    c.headerDifferences.push_back(unformatted);
  }
}

void CompareDisks(Comparer& cmp, const ImageSurvey& imageA, const DiskFacts& a,
                  const ImageSurvey& imageB, const DiskFacts& b) {
  if (a.headerRead != b.headerRead) {
    Difference d;
    d.disk = a.index;
    d.aspects.push_back(
        Aspect{AspectKind::kHeaderRead, a.headerRead ? 1 : 0, b.headerRead ? 1 : 0});
    cmp.Add(d);
    return;
  }
  CompareHeaders(cmp.result, a, b);
  const DiskFacts& tracksA = TracksOf(imageA, a);
  const DiskFacts& tracksB = TracksOf(imageB, b);
  CompareUnformatted(cmp.result, a.index, imageA, tracksA, imageB, tracksB);
  for (int track = 0; track < d88::kTrackCount; ++track) {
    const TrackFacts* ta = FormattedTrack(imageA, tracksA, track);
    const TrackFacts* tb = FormattedTrack(imageB, tracksB, track);
    if (ta != nullptr && tb != nullptr) {
      CompareTracks(cmp, a.index, ViewTrack(imageA, *ta), ViewTrack(imageB, *tb));
    } else if (ta != nullptr || tb != nullptr) {
      const auto records = [](const ImageSurvey& image, const TrackFacts* t) {
        return t != nullptr ? static_cast<std::int64_t>(RecordsOf(image, *t).records.size()) : -1;
      };
      Difference d;
      d.disk = a.index;
      d.track = track;
      d.aspects.push_back(Aspect{AspectKind::kTrack, records(imageA, ta), records(imageB, tb)});
      cmp.Add(d);
    }
    cmp.EndTrack(a.index, track);
  }
}

// The facts of a cut entry without the file's bytes, for the words of the report.
CutFacts WithoutFile(const CutFacts& facts) {
  CutFacts copy = facts;
  copy.file.clear();
  copy.file.shrink_to_fit();
  return copy;
}

CutComparison CompareCut(const CutFacts& a, const CutFacts& b) {
  CutComparison c;
  c.name = a.entry->name;
  c.a = WithoutFile(a);
  c.b = WithoutFile(b);
  const bool writtenA = a.result != RunResult::kPassedOver;
  const bool writtenB = b.result != RunResult::kPassedOver;
  if (!writtenA || !writtenB) {
    c.outcome = writtenA ? CutOutcome::kOnlyInA
                         : (writtenB ? CutOutcome::kOnlyInB : CutOutcome::kInNeither);
    return c;
  }
  const int sectorSize = 128 << kCutSizeCode;
  const int offset = a.entry->offset;
  const std::int64_t length = static_cast<std::int64_t>(std::min(a.file.size(), b.file.size()));
  d88::RunPosition at = FirstSectorOf(*a.entry);
  // Sector by sector of the run; the file starts `offset` bytes into it.
  for (std::int64_t runAt = 0; runAt < offset + length; runAt += sectorSize) {
    const std::int64_t from = std::max<std::int64_t>(runAt - offset, 0);
    const std::int64_t to = std::min<std::int64_t>(runAt + sectorSize - offset, length);
    if (from < to) {
      const auto begin = a.file.begin() + from;
      const auto end = a.file.begin() + to;
      const auto first = std::mismatch(begin, end, b.file.begin() + from).first;
      if (first != end) {
        if (c.firstDifference < 0) {
          c.firstDifference = static_cast<int>(first - a.file.begin());
        }
        if (++c.sectorsDiffering <= kMaxListedCutSectors) {
          c.sectors.push_back(CutSector{at.track, at.c, at.h, at.r});
        }
      }
    }
    at = d88::NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  c.outcome = c.sectorsDiffering > 0 ? CutOutcome::kDiffers : CutOutcome::kSame;
  return c;
}

}  // namespace

Comparison CompareImages(D88Reader& readerA, const ImageSurvey& a, D88Reader& readerB,
                         const ImageSurvey& b) {
  const std::int64_t sizes =
      std::max<std::int64_t>(a.imageSize, 0) + std::max<std::int64_t>(b.imageSize, 0);
  const std::int64_t budget = std::max(kMinDataBudget, 2 * sizes);
  Comparer cmp(readerA, readerB, budget);
  const std::size_t disks = std::max(a.disks.size(), b.disks.size());
  for (std::size_t i = 0; i < disks; ++i) {
    if (i < a.disks.size() && i < b.disks.size()) {
      CompareDisks(cmp, a, a.disks[i], b, b.disks[i]);
    } else {
      Difference d;
      d.disk = static_cast<int>(i);
      d.aspects.push_back(
          Aspect{AspectKind::kDisk, i < a.disks.size() ? 1 : -1, i < b.disks.size() ? 1 : -1});
      cmp.Add(d);
    }
  }
  cmp.EndImage();
  if (a.cutRead && b.cutRead) {
    for (std::size_t i = 0; i < a.cut.size() && i < b.cut.size(); ++i) {
      cmp.result.cut.push_back(CompareCut(a.cut[i], b.cut[i]));
    }
  } else {
    cmp.result.complete = false;
    for (int i = 0; i < kCutEntryCount; ++i) {
      CutComparison c;
      c.name = kCutTable[i].name;
      c.a.entry = &kCutTable[i];
      c.b.entry = &kCutTable[i];
      cmp.result.cut.push_back(c);
    }
  }
  return cmp.result;
}

int CutDifferenceCount(const Comparison& c) {
  int count = 0;
  for (const CutComparison& cut : c.cut) {
    count += cut.outcome != CutOutcome::kSame && cut.outcome != CutOutcome::kInNeither &&
                     cut.outcome != CutOutcome::kNotCompared
                 ? 1
                 : 0;
  }
  return count;
}

int ComparisonStatus(const Comparison& c) {
  if (c.differenceCount > 0 || CutDifferenceCount(c) > 0) {
    return 1;
  }
  return c.complete ? 0 : 2;
}
