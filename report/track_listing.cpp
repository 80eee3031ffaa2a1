#include "report/track_listing.h"

#include <algorithm>
#include <vector>

#include "report/field_names.h"
#include "report/survey_words.h"

namespace {

std::string Number(int value) { return std::to_string(value); }

std::vector<RecordFields> FieldsOfAll(const TrackFacts& t) {
  std::vector<RecordFields> fields;
  fields.reserve(t.records.size());
  for (const RecordHeader& header : t.records) {
    fields.push_back(FieldsOf(header));
  }
  return fields;
}

// True when every record carries the track's own C and H and the size code of the first.
bool IdsFitTheTrack(const TrackFacts& t, const std::vector<RecordFields>& f) {
  return std::all_of(f.begin(), f.end(), [&t, &f](const RecordFields& record) {
    return record.c == t.c && record.h == t.h && record.n == f[0].n;
  });
}

std::string SectorNumbers(const std::vector<RecordFields>& f) {
  std::string text;
  std::size_t i = 0;
  while (i < f.size()) {
    std::size_t end = i + 1;
    while (end < f.size() && f[end].r == f[end - 1].r + 1) {
      ++end;
    }
    text += ' ' + Number(f[i].r);
    if (end - i >= 3) {
      text += '-' + Number(f[end - 1].r);
      i = end;
    } else {
      ++i;
    }
  }
  return text;
}

// " C/H/R/N" for each record, as IdText writes each, appended in place: a track lists up to 256.
std::string FullIds(const std::vector<RecordFields>& f) {
  std::string text;
  for (const RecordFields& record : f) {
    text += ' ';
    text += std::to_string(record.c);
    text += '/';
    text += std::to_string(record.h);
    text += '/';
    text += std::to_string(record.r);
    text += '/';
    text += std::to_string(record.n);
  }
  return text;
}

// Which fields every record of a track shares; a shared field is shown once, on the track's
// line, and only a field that varies is shown record by record.
struct Shared {
  bool density = true;
  bool dataSize = true;
  bool sectorCount = true;
  bool nominalSizes = true;  // every record holds the nominal data size of its size code
};

Shared SharedFields(const std::vector<RecordFields>& f) {
  Shared shared;
  for (const RecordFields& record : f) {
    shared.density = shared.density && record.density == f[0].density;
    shared.dataSize = shared.dataSize && record.dataSize == f[0].dataSize;
    shared.sectorCount = shared.sectorCount && record.sectorCount == f[0].sectorCount;
    shared.nominalSizes = shared.nominalSizes && record.dataSize == NominalSize(record.n);
  }
  return shared;
}

std::string DataSizeText(const RecordFields& f) {
  const std::int64_t nominal = NominalSize(f.n);
  return "data size " + Number(f.dataSize) +
         (nominal >= 0 ? ", nominal " + std::to_string(nominal) : ", no nominal size");
}

// What is unusual about one record that its track's line does not say; empty when nothing is.
std::string RecordNotes(const RecordFields& f, const Shared& shared, int listed) {
  std::string notes;
  const auto add = [&notes](const std::string& note) {
    notes += (notes.empty() ? "" : ", ") + note;
  };
  if (f.status != 0) {
    const char* name = StatusName(f.status);
    add("status " + HexByte(static_cast<unsigned>(f.status)) +
        (name != nullptr ? std::string(" (") + name + ")" : std::string()));
  }
  if (f.deleted == d88::kDeletedDataMark) {
    add("deleted data");
  } else if (f.deleted != 0) {
    add("mark " + HexByte(static_cast<unsigned>(f.deleted)));
  }
  if (!shared.density && f.density != 0) {
    add(DensityText(f.density));
  }
  if (!shared.dataSize && f.dataSize != NominalSize(f.n)) {
    add(DataSizeText(f));
  }
  if (!shared.sectorCount && f.sectorCount != listed) {
    add("sector count " + Number(f.sectorCount));
  }
  return notes;
}

// The fields that every record shares, when they are not the usual ones.
std::string SharedText(const std::vector<RecordFields>& f, const Shared& shared) {
  std::string text;
  if (shared.density && f[0].density != 0) {
    text += ", " + DensityText(f[0].density);
  }
  if (shared.dataSize && !shared.nominalSizes) {
    text += ", data size " + Number(f[0].dataSize);
  }
  if (shared.sectorCount && f[0].sectorCount != static_cast<int>(f.size())) {
    text += ", sector count " + Number(f[0].sectorCount);
  }
  return text;
}

// True when the track is labelled as its index says, with both sides of a cylinder; false on a
// single-sided disk whose table is indexed by cylinder.
bool LabelledByIndex(const TrackFacts& t) {
  return t.c == d88::CylinderOfTrack(t.track) && t.h == d88::HeadOfTrack(t.track);
}

std::string LinesText(const TrackFacts& first, const TrackFacts& last, const TrackLines& lines) {
  std::string text = "  " + LineHeadOf(first, last) + ": " + lines.listing + '\n';
  for (const std::string& note : lines.recordNotes) {
    text += "    " + note + '\n';
  }
  return text;
}

std::string CountText(const TrackFacts& t) {
  const int count = static_cast<int>(t.records.size());
  std::string text = Number(count) + (count == 1 ? " record" : " records");
  if (t.stop == ListingStop::kLimit) {
    text += " or more, the listing stops there (next record at offset " + SizeText(t.end) + ")";
  } else if (t.stop == ListingStop::kBudget) {
    text += " or more, the listing stops there (the report's record budget is spent)";
  }
  return text;
}

}  // namespace

std::string LineHeadOf(const TrackFacts& first, const TrackFacts& last) {
  if (first.track == last.track) {
    return "track " + Number(first.track) + " (C " + Number(first.c) + " H " + Number(first.h) +
           ")";
  }
  const std::string tracks = "tracks " + Number(first.track) + '-' + Number(last.track);
  if (!LabelledByIndex(last)) {
    return tracks + " (C " + Number(first.c) + '-' + Number(last.c) + " H " + Number(first.h) + ")";
  }
  return tracks + (first.c == last.c ? " (C " + Number(first.c) + " H 0-1)"
                                     : " (C " + Number(first.c) + '-' + Number(last.c) + ")");
}

TrackLines TrackLinesOf(const TrackFacts& t) {
  TrackLines lines;
  if (t.sameAsTrack >= 0) {
    lines.listing = "starts where track " + Number(t.sameAsTrack) + " of disk " +
                    Number(t.sameAsDisk) + " starts, at offset " + SizeText(t.start) +
                    ": the same records";
    return lines;
  }
  if (t.unformatted) {
    lines.listing = "unformatted";
    return lines;
  }
  if (t.records.empty()) {
    lines.listing = "not listed, the report's record budget is spent";
    return lines;
  }
  const std::vector<RecordFields> f = FieldsOfAll(t);
  lines.listing = CountText(t);
  if (IdsFitTheTrack(t, f)) {
    lines.listing += ", N " + Number(f[0].n) + ", R" + SectorNumbers(f);
  } else {
    lines.listing += ", C/H/R/N" + FullIds(f);
  }
  const Shared shared = SharedFields(f);
  lines.listing += SharedText(f, shared);
  const int listed = static_cast<int>(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    const std::string notes = RecordNotes(f[i], shared, listed);
    if (!notes.empty()) {
      lines.recordNotes.push_back("record " + std::to_string(i) + " (" + IdText(f[i]) +
                                  "): " + notes);
    }
  }
  return lines;
}

bool SharesLine(const TrackFacts& a, const TrackLines& aLines, const TrackFacts& b,
                const TrackLines& bLines) {
  // Both labelled as their indexes say, or both holding one head of the cylinder of their index.
  const bool labelledAlike = (LabelledByIndex(a) && LabelledByIndex(b)) ||
                             (b.h == a.h && a.c == a.track && b.c == b.track);
  return b.track == a.track + 1 && labelledAlike && aLines.recordNotes.empty() &&
         bLines.recordNotes.empty() && aLines.listing == bLines.listing;
}

std::vector<int> LineLeaders(const std::vector<TrackFacts>& tracks,
                             const std::vector<TrackLines>& lines) {
  std::vector<int> leaders(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const bool goesOn = i > 0 && SharesLine(tracks[i - 1], lines[i - 1], tracks[i], lines[i]);
    leaders[i] = goesOn ? leaders[i - 1] : tracks[i].track;
  }
  return leaders;
}

bool WriteTracksText(ReportSink& sink, const std::vector<TrackFacts>& tracks) {
  std::vector<TrackLines> lines;
  lines.reserve(tracks.size());
  for (const TrackFacts& t : tracks) {
    lines.push_back(TrackLinesOf(t));
  }
  std::size_t i = 0;
  while (i < tracks.size()) {
    std::size_t last = i;
    while (last + 1 < tracks.size() &&
           SharesLine(tracks[last], lines[last], tracks[last + 1], lines[last + 1])) {
      ++last;
    }
    if (!Emit(sink, LinesText(tracks[i], tracks[last], lines[i]))) {
      return false;
    }
    i = last + 1;
  }
  return true;
}
