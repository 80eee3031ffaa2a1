#include "report/track_listing.h"

#include "report/append_text.h"
#include "report/field_names.h"

namespace {

// A record's fields, read from its header where they are needed: a track lists up to 256.
RecordFields FieldsAt(const TrackFacts& t, std::size_t i) { return FieldsOf(t.records[i]); }

// True when every record carries the track's own C and H and the size code of the first.
bool IdsFitTheTrack(const TrackFacts& t) {
  const int n = FieldsAt(t, 0).n;
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const RecordFields record = FieldsAt(t, i);
    if (record.c != t.c || record.h != t.h || record.n != n) {
      return false;
    }
  }
  return true;
}

// " R R FIRST-LAST ...": runs of three or more consecutive numbers as FIRST-LAST.
void AppendSectorNumbers(std::string& text, const TrackFacts& t) {
  const std::size_t count = t.records.size();
  std::size_t i = 0;
  while (i < count) {
    const int first = FieldsAt(t, i).r;
    std::size_t end = i + 1;
    int previous = first;
    while (end < count) {
      const int r = FieldsAt(t, end).r;
      if (r != previous + 1) {
        break;
      }
      previous = r;
      ++end;
    }
    text += ' ';
    AppendNumber(text, first);
    if (end - i >= 3) {
      text += '-';
      AppendNumber(text, previous);
      i = end;
    } else {
      ++i;
    }
  }
}

// The sector ID as IdText writes it: "C/H/R/N".
void AppendId(std::string& text, const RecordFields& f) {
  char piece[4 * kMaxNumberSize + 3];
  char* at = PutNumber(piece, f.c);
  *at++ = '/';
  at = PutNumber(at, f.h);
  *at++ = '/';
  at = PutNumber(at, f.r);
  *at++ = '/';
  at = PutNumber(at, f.n);
  text.append(piece, at);
}

// Which fields every record of a track shares; a shared field is shown once, on the track's
// line, and only a field that varies is shown record by record.
struct Shared {
  bool density = true;
  bool dataSize = true;
  bool sectorCount = true;
  bool nominalSizes = true;  // every record holds the nominal data size of its size code
};

Shared SharedFields(const TrackFacts& t) {
  Shared shared;
  const RecordFields first = FieldsAt(t, 0);
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const RecordFields record = FieldsAt(t, i);
    shared.density = shared.density && record.density == first.density;
    shared.dataSize = shared.dataSize && record.dataSize == first.dataSize;
    shared.sectorCount = shared.sectorCount && record.sectorCount == first.sectorCount;
    shared.nominalSizes = shared.nominalSizes && record.dataSize == NominalSize(record.n);
  }
  return shared;
}

// What is unusual about one record that its track's line does not say.
struct Oddities {
  bool status = false;
  bool mark = false;
  bool density = false;
  bool dataSize = false;
  bool sectorCount = false;
  bool Any() const { return status || mark || density || dataSize || sectorCount; }
};

Oddities OdditiesOf(const RecordFields& f, const Shared& shared, int listed) {
  Oddities odd;
  odd.status = f.status != 0;
  odd.mark = f.deleted != 0;
  odd.density = !shared.density && f.density != 0;
  odd.dataSize = !shared.dataSize && f.dataSize != NominalSize(f.n);
  odd.sectorCount = !shared.sectorCount && f.sectorCount != listed;
  return odd;
}

// The oddities of a record in words, separated by ", ".
void AppendRecordNotes(std::string& notes, const RecordFields& f, const Oddities& odd) {
  const std::size_t start = notes.size();
  const auto next = [&notes, start]() {
    if (notes.size() > start) {
      notes += ", ";
    }
  };
  if (odd.status) {
    const char* name = StatusName(f.status);
    notes += "status ";
    AppendHexByte(notes, static_cast<unsigned>(f.status));
    if (name != nullptr) {
      notes += " (";
      notes += name;
      notes += ')';
    }
  }
  if (odd.mark) {
    next();
    if (f.deleted == d88::kDeletedDataMark) {
      notes += "deleted data";
    } else {
      notes += "mark ";
      AppendHexByte(notes, static_cast<unsigned>(f.deleted));
    }
  }
  if (odd.density) {
    next();
    AppendDensityText(notes, f.density);
  }
  if (odd.dataSize) {
    next();
    const std::int64_t nominal = NominalSize(f.n);
    notes += "data size ";
    AppendNumber(notes, f.dataSize);
    if (nominal >= 0) {
      notes += ", nominal ";
      AppendNumber(notes, nominal);
    } else {
      notes += ", no nominal size";
    }
  }
  if (odd.sectorCount) {
    next();
    notes += "sector count ";
    AppendNumber(notes, f.sectorCount);
  }
}

// The fields that every record shares, when they are not the usual ones.
void AppendSharedText(std::string& text, const TrackFacts& t, const Shared& shared) {
  const RecordFields first = FieldsAt(t, 0);
  if (shared.density && first.density != 0) {
    text += ", ";
    AppendDensityText(text, first.density);
  }
  if (shared.dataSize && !shared.nominalSizes) {
    text += ", data size ";
    AppendNumber(text, first.dataSize);
  }
  if (shared.sectorCount && first.sectorCount != static_cast<int>(t.records.size())) {
    text += ", sector count ";
    AppendNumber(text, first.sectorCount);
  }
}

// True when the track is labelled as its index says, with both sides of a cylinder; false on a
// single-sided disk whose table is indexed by cylinder.
bool LabelledByIndex(const TrackFacts& t) {
  return t.c == d88::CylinderOfTrack(t.track) && t.h == d88::HeadOfTrack(t.track);
}

void AppendCountText(std::string& text, const TrackFacts& t) {
  const std::size_t count = t.records.size();
  AppendNumber(text, static_cast<std::int64_t>(count));
  text += count == 1 ? " record" : " records";
  if (t.stop == ListingStop::kLimit) {
    text += " or more, the listing stops there (next record at offset ";
    AppendSizeText(text, t.end);
    text += ')';
  } else if (t.stop == ListingStop::kBudget) {
    text += " or more, the listing stops there (the report's record budget is spent)";
  }
}

// The line of the tracks `first` to `last`, which read as `lines`, and its record notes.
void AppendLines(std::string& text, const TrackFacts& first, const TrackFacts& last,
                 const TrackLines& lines) {
  text += "  ";
  AppendLineHead(text, first, last);
  text += ": ";
  text += lines.listing;
  text += '\n';
  const std::string& notes = lines.recordNotes;
  for (std::size_t at = 0; at < notes.size();) {
    const std::size_t end = notes.find('\n', at) + 1;
    text += "    ";
    text.append(notes, at, end - at);
    at = end;
  }
}

// A number of words and digits more than most listings hold, so that one allocation does.
constexpr std::size_t kListingReserve = 64;

}  // namespace

void AppendLineHead(std::string& text, const TrackFacts& first, const TrackFacts& last) {
  const auto range = [&text](int from, int to) {
    AppendNumber(text, from);
    text += '-';
    AppendNumber(text, to);
  };
  if (first.track == last.track) {
    text += "track ";
    AppendNumber(text, first.track);
    text += " (C ";
    AppendNumber(text, first.c);
    text += " H ";
    AppendNumber(text, first.h);
    text += ')';
    return;
  }
  text += "tracks ";
  range(first.track, last.track);
  text += " (C ";
  if (!LabelledByIndex(last)) {
    range(first.c, last.c);
    text += " H ";
    AppendNumber(text, first.h);
  } else if (first.c == last.c) {
    AppendNumber(text, first.c);
    text += " H 0-1";
  } else {
    range(first.c, last.c);
  }
  text += ')';
}

TrackLines TrackLinesOf(const TrackFacts& t) {
  TrackLines lines;
  std::string& listing = lines.listing;
  if (t.sameAsTrack >= 0) {
    listing = "starts where track ";
    AppendNumber(listing, t.sameAsTrack);
    listing += " of disk ";
    AppendNumber(listing, t.sameAsDisk);
    listing += " starts, at offset ";
    AppendSizeText(listing, t.start);
    listing += ": the same records";
    return lines;
  }
  if (t.unformatted) {
    listing = "unformatted";
    return lines;
  }
  if (t.records.empty()) {
    listing = "not listed, the report's record budget is spent";
    return lines;
  }
  listing.reserve(kListingReserve);
  AppendCountText(listing, t);
  if (IdsFitTheTrack(t)) {
    listing += ", N ";
    AppendNumber(listing, FieldsAt(t, 0).n);
    listing += ", R";
    AppendSectorNumbers(listing, t);
  } else {
    listing += ", C/H/R/N";
    for (std::size_t i = 0; i < t.records.size(); ++i) {
      listing += ' ';
      AppendId(listing, FieldsAt(t, i));
    }
  }
  const Shared shared = SharedFields(t);
  AppendSharedText(listing, t, shared);
  const int listed = static_cast<int>(t.records.size());
  std::string& notes = lines.recordNotes;
  for (std::size_t i = 0; i < t.records.size(); ++i) {
    const RecordFields f = FieldsAt(t, i);
    const Oddities odd = OdditiesOf(f, shared, listed);
    if (odd.Any()) {
      notes += "record ";
      AppendNumber(notes, static_cast<std::int64_t>(i));
      notes += " (";
      AppendId(notes, f);
      notes += "): ";
      AppendRecordNotes(notes, f, odd);
      notes += '\n';
    }
  }
  return lines;
}

std::vector<TrackLines> TrackLinesOfAll(const std::vector<TrackFacts>& tracks) {
  std::vector<TrackLines> lines;
  lines.reserve(tracks.size());
  for (const TrackFacts& t : tracks) {
    lines.push_back(TrackLinesOf(t));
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

bool WriteTracksText(ReportSink& sink, std::string& text, const std::vector<TrackFacts>& tracks) {
  const std::vector<TrackLines> lines = TrackLinesOfAll(tracks);
  std::size_t i = 0;
  while (i < tracks.size()) {
    std::size_t last = i;
    while (last + 1 < tracks.size() &&
           SharesLine(tracks[last], lines[last], tracks[last + 1], lines[last + 1])) {
      ++last;
    }
    AppendLines(text, tracks[i], tracks[last], lines[i]);
    if (!EmitPiece(sink, text)) {
      return false;
    }
    i = last + 1;
  }
  return true;
}
