/*
 * Builds the text report as strings, one function for each section, and writes nothing itself.
 * TextDisk, TextCut and a non-empty TextProblems begin with a blank line and end with a newline,
 * so the sections can be joined as they are. Names taken from the image or the command line go
 * through EscapedText before they are shown.
 */
#include "info/text_report.h"

#include "info/escaped_text.h"
#include "info/field_names.h"
#include "info/track_listing.h"

namespace {

std::string Number(int value) { return std::to_string(value); }

std::string MediaTypeText(int mediaType) {
  const char* name = MediaName(mediaType);
  return HexByte(static_cast<unsigned>(mediaType)) +
         (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

// The raw byte is shown in each case; a value such as 0x01 gets no wording.
std::string WriteProtectText(int writeProtect) {
  std::string hex = HexByte(static_cast<unsigned>(writeProtect));
  switch (writeProtect) {
    case 0x00:
      return hex + " (not protected)";
    case 0x10:
      return hex + " (protected)";
    default:
      return hex;
  }
}

// What follows the verdict on a cut line: empty when there is nothing to tell, else parts that
// each begin with a semicolon, so they can be appended directly.
std::string FlagsText(const CutFacts& c) {
  std::string text;
  if (!c.flagged.empty()) {
    const std::size_t count = c.flagged.size();
    text += "; " + std::to_string(count) + (count == 1 ? " sector" : " sectors") + " flagged:";
    for (std::size_t i = 0; i < count; ++i) {
      const FlaggedSector& s = c.flagged[i];
      text += std::string(i == 0 ? " " : ", ") + "track " + Number(s.track) + " R " +
              Number(s.fields.r) + ' ' + FlagText(s.fields);
    }
  }
  if (c.unchecked > 0) {
    text += "; " + Number(c.unchecked) +
            (c.unchecked == 1
                 ? " sector not checked for flags, its record lies too far into its track"
                 : " sectors not checked for flags, their records lie too far into their tracks");
  }
  return text;
}

// The digests of the file tasvek writes, when it writes one and the build has them.
std::string WrittenDigestsText(const Digests& written) {
  std::string text;
  if (!written.crc32.empty()) {
    text += "; crc32 " + written.crc32;
  }
  if (!written.sha1.empty()) {
    // The first digest shown opens the part and a second one joins it: "; crc32 X, sha1 Y", or ";
    // sha1 Y" alone.
    text += (text.empty() ? "; sha1 " : ", sha1 ") + written.sha1;
  }
  return text;
}

}  // namespace

// `lines` is added unchanged, so it must bring its own newlines or be empty.
std::string TextHead(const std::string& path, int diskCount, const std::string& member,
                     const std::string& lines) {
  return "image: " + EscapedText(path.c_str()) +
         (member.empty() ? "" : ": " + EscapedText(member.c_str())) +
         "\ndisks: " + Number(diskCount) + '\n' + lines;
}

std::string TextDisk(const DiskFacts& d) {
  // The start line is left without its newline, so that the case of a repeated disk can continue
  // it.
  std::string text = "\ndisk " + Number(d.index) + "\n  start: " + SizeText(d.start);
  // Tested first, so a disk with an unread header is reported as such even when it repeats
  // another.
  if (!d.headerRead) {
    return text + "\n  header: cannot be read\n";
  }
  if (d.sameAsDisk >= 0) {
    return text + ", the same as disk " + Number(d.sameAsDisk) + "'s: shown there\n";
  }
  text += "\n  size: " + SizeText(d.size) + "\n  name: \"" + EscapedText(d.name.c_str()) +
          "\"\n  media type: " + MediaTypeText(d.mediaType) +
          "\n  write protect: " + WriteProtectText(d.writeProtect) + '\n';
  for (const TrackFacts& t : d.tracks) {
    text += TrackText(t);
  }
  if (d.tracks.empty()) {
    text += "  tracks: none\n";
  }
  return text;
}

std::string TextCut(const std::vector<CutFacts>& cut, bool read) {
  std::string text = "\ncut by tasvek from disk 0\n";
  if (!read) {
    return text +
           "  not read: the size of the image cannot be found (it is no regular file), so "
           "tasvek's reads of it have no bound\n";
  }
  for (const CutFacts& c : cut) {
    // The entry must not be null here, as in the JSON form.
    const CutEntry& e = *c.entry;
    text += "  " + std::string(e.name) + ": track " + Number(e.track) + " sector " +
            Number(e.sector) + ", " + Number(e.length) + " bytes: " + VerdictText(c) +
            FlagsText(c) + WrittenDigestsText(c.written) + '\n';
  }
  return text;
}

std::string TextProblems(const std::vector<Problem>& problems) {
  // Without problems the heading is left out too, so the report ends with the cut.
  if (problems.empty()) {
    return "";
  }
  std::string text = "\nproblems\n";
  for (const Problem& p : problems) {
    // A negative track means the problem concerns the whole disk, and the line then names the disk
    // alone.
    text += "  disk " + Number(p.disk) + (p.track >= 0 ? " track " + Number(p.track) : "") + ": " +
            p.kind + ", " + p.detail + '\n';
  }
  return text;
}
