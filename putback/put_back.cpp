#include "putback/put_back.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "cut/cut_run.h"
#include "d88/d88_layout.h"
#include "d88/sector_writer.h"
#include "survey/disk_survey.h"
#include "survey/survey_image.h"

namespace {

constexpr int kSectorSize = 128 << kCutSizeCode;

// One sector of a run: where it lies and which bytes of the run it gives.
struct Piece {
  d88::SectorPlace place;
  d88::RunPosition at;  // the sector's place in the run
  int runAt;            // the run's byte at which the sector's data begins
  int chunk;            // bytes of the run it gives: a sector, or less for the last one
};

RecordFields FieldsAt(d88::ImageBytes image, const d88::SectorPlace& place) {
  RecordHeader header{};
  std::memcpy(header.data(), image.bytes + place.headerStart, header.size());
  return FieldsOf(header);
}

// Finds every sector of the run of `entry` as ReadSectors reads it, into `pieces`. False, with
// the refusal, the sector and the cause in `outcome`, when the run cannot be put.
bool FindRun(d88::ImageBytes image, const d88::DiskPlace& disk, const CutEntry& entry,
             PutOutcome& outcome, std::vector<Piece>& pieces) {
  pieces.clear();
  outcome.flagged.clear();
  const int need = entry.offset + entry.length;
  d88::RunPosition at = FirstSectorOf(entry);
  for (int total = 0; total < need; total += kSectorSize) {
    const int chunk = std::min(kSectorSize, need - total);
    const d88::SectorPlace place =
        d88::FindSector(image, disk, at.track, at.c, at.h, at.r, kCutSizeCode);
    outcome.at = at;
    const PutRefusal stop = total == 0 ? PutRefusal::kFirstSector : PutRefusal::kBreaksOff;
    if (place.stop != D88ReadStop::kNone) {
      outcome.refusal = stop;
      outcome.cause = place.stop;
      return false;
    }
    // The read gives fewer bytes than the piece: the record holds less, or the image ends.
    if (place.dataSize < chunk || place.dataInImage < chunk) {
      outcome.refusal = stop;
      outcome.cause = place.dataSize < chunk ? D88ReadStop::kDataShort : D88ReadStop::kEndOfFile;
      return false;
    }
    const RecordFields fields = FieldsAt(image, place);
    if (fields.dataSize != kSectorSize) {
      outcome.refusal = PutRefusal::kDataSize;
      outcome.dataSize = fields.dataSize;
      return false;
    }
    if (fields.status != 0 || fields.deleted != 0) {
      outcome.flagged.push_back(FlaggedSector{at.track, fields});
    }
    pieces.push_back(Piece{place, at, total, chunk});
    at = d88::NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  return true;
}

// The run's byte at which the file's part of the piece begins; the part ends with the piece.
int FirstFileByte(const CutEntry& entry, const Piece& piece) {
  return std::max(piece.runAt, entry.offset);
}

// The file's part of each piece: `visit` gets the piece, where in its data the part begins,
// the file's bytes for it and their count.
template <typename Visit>
void ForEachFilePart(const CutEntry& entry, const PutInput& input, const std::vector<Piece>& pieces,
                     Visit visit) {
  for (const Piece& piece : pieces) {
    const int first = FirstFileByte(entry, piece);
    const int end = piece.runAt + piece.chunk;
    if (first < end) {
      visit(piece, first - piece.runAt, input.bytes + (first - entry.offset), end - first);
    }
  }
}

// The sectors of the run whose data the file changes.
int CountChanged(d88::ImageBytes image, const CutEntry& entry, const PutInput& input,
                 const std::vector<Piece>& pieces) {
  int changed = 0;
  ForEachFilePart(entry, input, pieces,
                  [&](const Piece& piece, int at, const unsigned char* from, int len) {
                    const unsigned char* was = image.bytes + d88::DataStart(piece.place) + at;
                    changed += std::memcmp(was, from, static_cast<std::size_t>(len)) != 0 ? 1 : 0;
                  });
  return changed;
}

void WriteRun(std::vector<unsigned char>& copy, const CutEntry& entry, const PutInput& input,
              const std::vector<Piece>& pieces) {
  ForEachFilePart(entry, input, pieces,
                  [&](const Piece& piece, int at, const unsigned char* from, int len) {
                    // The place was found in an image of the copy's size, so the write fits.
                    static_cast<void>(
                        d88::WriteSectorData(copy.data(), copy.size(), piece.place, at, from, len));
                  });
}

// True when the run, found again in the changed copy, lies where it was found before and
// holds the file.
bool ReadsBack(const std::vector<unsigned char>& copy, const CutEntry& entry, const PutInput& input,
               const std::vector<Piece>& before) {
  const d88::ImageBytes image{copy.data(), copy.size()};
  // The disk header too may hold a sector's data.
  const d88::DiskPlace disk = d88::FindDisk(image, 0);
  PutOutcome again;
  std::vector<Piece> pieces;
  if (!FindRun(image, disk, entry, again, pieces) || pieces.size() != before.size()) {
    return false;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].place.headerStart != before[i].place.headerStart) {
      return false;
    }
  }
  return CountChanged(image, entry, input, pieces) == 0;
}

// The bytes that one sector of a run is given: begin..end - 1 of the image.
struct Written {
  std::int64_t begin;
  std::int64_t end;
  // cppcheck-suppress unusedStructMember
  int file;  // the entry of the cut table
  // cppcheck-suppress unusedStructMember
  int piece;  // the sector's index in its run
};

// The first part of the image, by the order of ForEachImagePart, that the first sector of each
// file's run whose data lie over one lies over: kNone in `over` for a file with no such sector.
void FindOverlaps(const ImageSurvey& survey, const std::vector<std::vector<Piece>>& runs,
                  const PutInput* inputs, PutOutcome* outcomes) {
  std::vector<Written> written;
  for (int i = 0; i < kCutEntryCount; ++i) {
    const std::vector<Piece>& pieces = runs[static_cast<std::size_t>(i)];
    ForEachFilePart(kCutTable[i], inputs[i], pieces,
                    [&](const Piece& piece, int at, const unsigned char*, int len) {
                      const std::int64_t begin = d88::DataStart(piece.place) + at;
                      const int index = static_cast<int>(&piece - pieces.data());
                      written.push_back(Written{begin, begin + len, i, index});
                    });
  }
  std::sort(written.begin(), written.end(),
            [](const Written& a, const Written& b) { return a.begin < b.begin; });
  // No sector gives more than kSectorSize bytes: one that reaches into a part begins less
  // than that before it.
  std::vector<int> first(kCutEntryCount, -1);
  ForEachImagePart(survey, [&](const PartSpan& span) {
    const auto from =
        std::lower_bound(written.begin(), written.end(), span.begin - kSectorSize,
                         [](const Written& w, std::int64_t begin) { return w.begin < begin; });
    for (auto w = from; w != written.end() && w->begin < span.end; ++w) {
      const Piece& piece =
          runs[static_cast<std::size_t>(w->file)][static_cast<std::size_t>(w->piece)];
      if (w->end <= span.begin || span.recordStart == piece.place.headerStart) {
        continue;
      }
      // The parts come in their order, so a sector's first part is the first to reach it.
      int& best = first[static_cast<std::size_t>(w->file)];
      if (best < 0 || w->piece < best) {
        best = w->piece;
        outcomes[w->file].at = piece.at;
        outcomes[w->file].over = span.part;
      }
    }
  });
}

// Refuses each file found whose run lies over another part of the image, or whose overlaps
// cannot be known: the survey of the image stops listing a track's records.
void RefuseOverlaps(const d88::ImageBytes image, const std::vector<std::vector<Piece>>& runs,
                    const PutInput* inputs, std::vector<PutOutcome>& outcomes) {
  if (std::all_of(runs.begin(), runs.end(),
                  [](const std::vector<Piece>& r) { return r.empty(); })) {
    return;
  }
  // A reader of its own for the survey, too large for the stack of the browser's worker.
  const auto reader = std::make_unique<D88Reader>();
  ImageSurvey survey;
  if (reader->OpenMemory(image.bytes, image.size)) {
    survey = SurveyImage(*reader, SurveyDigest::kWithout);
    static_cast<void>(reader->Open(nullptr));
  }
  // Bytes that are no D88 image to the survey have no parts that it knows: nothing is put.
  ImagePart unlisted;
  const bool someUnlisted = survey.format.kind != FileKind::kD88 ||
                            FindUnlistedRecords(survey, unlisted.disk, unlisted.track);
  std::vector<PutOutcome> found(outcomes);
  FindOverlaps(survey, runs, inputs, found.data());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    PutOutcome& o = outcomes[i];
    if (!o.present || (o.refusal != PutRefusal::kNone && o.refusal != PutRefusal::kFlagged)) {
      continue;
    }
    if (someUnlisted) {
      o.refusal = PutRefusal::kUnlisted;
      o.over = unlisted;
    } else if (found[i].over.kind != PartKind::kNone) {
      o.refusal = PutRefusal::kOverlap;
      o.at = found[i].at;
      o.over = found[i].over;
    }
  }
}

// What is found of the file given for `entry` in the image: its run's sectors into `run`
// (none when it is refused for its size or its run), its counts and flags in the outcome.
PutOutcome FindFile(d88::ImageBytes bytes, const d88::DiskPlace& disk, const CutEntry& entry,
                    const PutInput& input, bool force, std::vector<Piece>& run) {
  PutOutcome outcome;
  outcome.entry = &entry;
  outcome.present = input.present;
  outcome.size = input.size;
  if (!outcome.present) {
    return outcome;
  }
  if (outcome.size != entry.length) {
    outcome.refusal = PutRefusal::kSize;
  } else if (FindRun(bytes, disk, entry, outcome, run)) {
    outcome.sectors = static_cast<int>(run.size());
    outcome.changed = CountChanged(bytes, entry, input, run);
    if (!outcome.flagged.empty() && !force) {
      outcome.refusal = PutRefusal::kFlagged;
    }
  } else {
    run.clear();
  }
  return outcome;
}

}  // namespace

PutResult PutBack(std::vector<unsigned char> image, const PutInput* inputs, bool force) {
  const d88::ImageBytes bytes{image.data(), image.size()};
  const d88::DiskPlace disk = d88::FindDisk(bytes, 0);
  PutResult result;
  std::vector<std::vector<Piece>> runs(kCutEntryCount);
  bool refused = false;
  for (int i = 0; i < kCutEntryCount; ++i) {
    result.files.push_back(FindFile(bytes, disk, kCutTable[i], inputs[i], force, runs[i]));
    result.anyPresent = result.anyPresent || inputs[i].present;
  }
  // A sector that lies over another part is refused with --force too, and before its flags.
  RefuseOverlaps(bytes, runs, inputs, result.files);
  for (const PutOutcome& outcome : result.files) {
    refused = refused || (outcome.present && outcome.refusal != PutRefusal::kNone);
  }
  if (!result.anyPresent || refused) {
    return result;
  }
  // Every run was found before the first byte is written.
  result.image = std::move(image);
  for (int i = 0; i < kCutEntryCount; ++i) {
    if (inputs[i].present) {
      WriteRun(result.image, kCutTable[i], inputs[i], runs[i]);
    }
  }
  // A hostile image may lay one run's sectors over the records that find another, or over
  // another run's data: the copy must read back as every file from the same sectors.
  for (int i = 0; i < kCutEntryCount; ++i) {
    if (inputs[i].present && !ReadsBack(result.image, kCutTable[i], inputs[i], runs[i])) {
      result.files[i].refusal = PutRefusal::kReadsBack;
      refused = true;
    }
  }
  if (refused) {
    result.image.clear();
    return result;
  }
  result.put = true;
  return result;
}

bool RunsReadBack(D88Reader& reader, const PutInput* inputs) {
  PrepareCut(reader);
  // As large as tasvek's cut buffer, and the caller's own: two copies checked at once on two
  // threads share nothing.
  std::vector<unsigned char> readBack(kCutBufferSize);
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    if (!inputs[i].present) {
      continue;
    }
    if (inputs[i].size != entry.length ||
        ReadCutRun(reader, entry, readBack.data()) != entry.offset + entry.length ||
        std::memcmp(readBack.data() + entry.offset, inputs[i].bytes,
                    static_cast<std::size_t>(entry.length)) != 0) {
      return false;
    }
  }
  return true;
}
