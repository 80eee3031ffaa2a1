#include "report/diff_report.h"

#include <cstddef>
#include <cstdint>

#include "cut/cut_table.h"
#include "report/cut_words.h"
#include "report/diff_words.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "report/json_utf8.h"

namespace {

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string Hex(std::int64_t value) { return HexByte(static_cast<unsigned>(value)); }

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return Number(count) + ' ' + (count == 1 ? one : many);
}

std::string IdText(const Difference& d) {
  std::string text = d.rAlone ? "R " + Number(d.r)
                              : "C " + Number(d.c) + " H " + Number(d.h) + " R " + Number(d.r) +
                                    " N " + Number(d.n);
  return d.copy > 1 ? text + " #" + Number(d.copy) : text;
}

std::string Where(const Difference& d) {
  std::string text = "disk " + Number(d.disk);
  if (d.track >= 0) {
    text += " track " + Number(d.track);
  }
  return d.hasId ? text + ' ' + IdText(d) : text;
}

std::string UnlistedText(const Difference& d) {
  return Plural(d.unlisted, "more difference", "more differences") + " not listed: at most " +
         Number(d.unlistedImage ? kMaxListedDifferences : kMaxListedPerTrack) + " are listed" +
         (d.unlistedImage ? "" : " a track");
}

std::string SectorText(const CutSector& s) {
  return "track " + Number(s.track) + " R " + Number(s.r);
}

std::string CutText(const CutComparison& c) {
  std::string text = c.name + ": " + CutOutcomeText(c.outcome);
  switch (c.outcome) {
    case CutOutcome::kDiffers:
      text += " from file offset " + Hex(c.firstDifference) + "; " +
              (c.sectorsDiffering == 1 ? "sector " : "sectors ");
      for (std::size_t i = 0; i < c.sectors.size(); ++i) {
        text += (i == 0 ? "" : ", ") + SectorText(c.sectors[i]);
      }
      if (c.sectorsDiffering > static_cast<int>(c.sectors.size())) {
        text += " and " + Number(c.sectorsDiffering - static_cast<int>(c.sectors.size())) + " more";
      }
      return text;
    case CutOutcome::kOnlyInA:
      return text + "; B: " + VerdictText(c.b);
    case CutOutcome::kOnlyInB:
      return text + "; A: " + VerdictText(c.a);
    case CutOutcome::kNotCompared:
      return text + ": the size of an image cannot be found, so tasvek's reads of it have no bound";
    case CutOutcome::kSame:
    case CutOutcome::kInNeither:
      return text;
  }
  return text;
}

// Counts each kind of line the report lists: the differences of records, tracks and disks,
// the cut files that differ, the header differences and the parts left uncompared.
std::string SummaryText(const Comparison& c) {
  std::string counts = Plural(static_cast<std::int64_t>(c.headerDifferences.size()),
                              "header difference", "header differences");
  if (c.uncomparedCount > 0) {
    counts +=
        ", " + Plural(c.uncomparedCount, "part not compared in full", "parts not compared in full");
  }
  const int cutDifferences = CutDifferenceCount(c);
  switch (ComparisonStatus(c)) {
    case 0:
      return "same sector data, " + counts;
    case 1:
      return "sector data differ: " +
             (c.differenceCount > 0 ? Plural(c.differenceCount, "difference", "differences") + ", "
                                    : std::string()) +
             (cutDifferences > 0
                  ? Plural(cutDifferences, "cut file differs", "cut files differ") + ", "
                  : std::string()) +
             counts;
    default:
      return "not compared in full: no difference found, " + counts;
  }
}

// JSON pieces.
std::string Key(const char* key) { return std::string("\"") + key + "\":"; }

// A path as given where it is UTF-8, and its bytes beside it, under key_hex, where it is not.
std::string ExactPath(const char* key, const std::string& path) {
  bool valid = true;
  const std::string text = JsonUtf8String(path, valid);
  return Key(key) + text + ",\"" + key +
         "_hex\":" + (valid ? std::string("null") : '"' + HexText(path.c_str()) + '"');
}

std::string Text(const std::string& text) { return JsonString(text); }

std::string NumberOrNull(std::int64_t value) { return value >= 0 ? Number(value) : "null"; }

std::string DifferenceJson(const Difference& d, const char* what, const std::string& values,
                           const std::string& text) {
  std::string json = "{" + Key("disk") + NumberOrNull(d.disk) + ',' + Key("track") +
                     NumberOrNull(d.track) + ',' + Key("id");
  if (d.hasId) {
    json += Text(Number(d.c) + '/' + Number(d.h) + '/' + Number(d.r) + '/' + Number(d.n)) + ',' +
            Key("copy") + Number(d.copy);
  } else {
    json += "null," + Key("copy") + "null";
  }
  return json + ',' + Key("what") + Text(what) + ',' + values + ',' + Key("text") + Text(text) +
         '}';
}

std::string DifferencesJson(const Comparison& c) {
  std::string json;
  for (const Difference& d : c.differences) {
    if (d.unlisted > 0) {
      json += (json.empty() ? "" : ",") + DifferenceJson(d, "unlisted",
                                                         Key("a") + "null," + Key("b") + "null," +
                                                             Key("count") + Number(d.unlisted),
                                                         UnlistedText(d));
      continue;
    }
    for (const Aspect& x : d.aspects) {
      json += (json.empty() ? "" : ",") +
              DifferenceJson(d, AspectName(x.what), AspectValues(x), AspectText(x));
    }
  }
  return json;
}

std::string HeaderJson(const HeaderDifference& h) {
  return "{" + Key("disk") + Number(h.disk) + ',' + Key("what") + Text(HeaderFieldName(h.what)) +
         ',' + HeaderValues(h) + ',' + Key("text") + Text(HeaderText(h)) + '}';
}

std::string CutJson(const CutComparison& c) {
  const bool compared = c.outcome != CutOutcome::kNotCompared;
  std::string json = "{" + Key("name") + Text(c.name) + ',' + Key("result") +
                     Text(CutOutcomeText(c.outcome)) + ',' + Key("first_difference") +
                     NumberOrNull(c.firstDifference) + ',' + Key("sectors_differing") +
                     Number(c.sectorsDiffering) + ',' + Key("sectors") + '[';
  for (std::size_t i = 0; i < c.sectors.size(); ++i) {
    const CutSector& s = c.sectors[i];
    json += std::string(i == 0 ? "" : ",") + "{" + Key("track") + Number(s.track) + ',' +
            Key("id") +
            Text(Number(s.c) + '/' + Number(s.h) + '/' + Number(s.r) + '/' + Number(kCutSizeCode)) +
            '}';
  }
  json += "]," + Key("a") + (compared ? Text(VerdictText(c.a)) : "null") + ',' + Key("b") +
          (compared ? Text(VerdictText(c.b)) : "null");
  return json + '}';
}

}  // namespace

std::string DiffText(const Comparison& c) {
  std::string text;
  for (const HeaderDifference& h : c.headerDifferences) {
    text += "header disk " + Number(h.disk) + ": " + HeaderText(h) + '\n';
  }
  for (const Difference& d : c.differences) {
    if (d.unlisted > 0) {
      text += (d.unlistedImage ? "" : Where(d) + ": ") + UnlistedText(d) + '\n';
      continue;
    }
    text += Where(d) + ':';
    for (std::size_t i = 0; i < d.aspects.size(); ++i) {
      text += (i == 0 ? " " : "; ") + AspectText(d.aspects[i]);
    }
    text += '\n';
  }
  for (const CutComparison& cut : c.cut) {
    text += CutText(cut) + '\n';
  }
  return text + SummaryText(c) + '\n';
}

std::string DiffJson(const Comparison& c, const std::string& pathA, const std::string& pathB) {
  std::string json =
      "{" + ExactPath("image_a", pathA) + ',' + ExactPath("image_b", pathB) + ',' +
      Key("same_sector_data") + (ComparisonStatus(c) == 0 ? "true" : "false") + ',' +
      Key("compared_in_full") + (c.complete ? "true" : "false") + ',' + Key("difference_count") +
      Number(c.differenceCount) + ',' + Key("differences_listed") + Number(c.listedCount) + ',' +
      Key("cut_difference_count") + Number(CutDifferenceCount(c)) + ',' + Key("uncompared_count") +
      Number(c.uncomparedCount) + ',' + Key("differences") + '[' + DifferencesJson(c) + "]," +
      Key("header_differences") + '[';
  for (std::size_t i = 0; i < c.headerDifferences.size(); ++i) {
    json += (i == 0 ? "" : ",") + HeaderJson(c.headerDifferences[i]);
  }
  json += "]," + Key("cut") + '[';
  for (std::size_t i = 0; i < c.cut.size(); ++i) {
    json += (i == 0 ? "" : ",") + CutJson(c.cut[i]);
  }
  return json + "]}\n";
}
