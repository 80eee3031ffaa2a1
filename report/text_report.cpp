#include "report/text_report.h"

#include "dumps/digests.h"
#include "report/cut_words.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "report/sjis_name.h"
#include "report/survey_words.h"
#include "report/track_listing.h"

namespace {

std::string Number(int value) { return std::to_string(value); }

std::string MediaTypeText(int mediaType) {
  const char* name = MediaName(mediaType);
  return HexByte(static_cast<unsigned>(mediaType)) +
         (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

std::string WriteProtectText(int writeProtect) {
  std::string hex = HexByte(static_cast<unsigned>(writeProtect));
  switch (writeProtect) {
    case 0x00:
      return hex + " (not protected)";
    case d88::kWriteProtected:
      return hex + " (protected)";
    default:
      return hex;
  }
}

std::string FlagsText(const CutFacts& c) {
  std::string text;
  if (!c.flagged.empty()) {
    text += "; " + FlaggedCountText(c) + ':';
    for (std::size_t i = 0; i < c.flagged.size(); ++i) {
      text += std::string(i == 0 ? " " : ", ") + FlaggedSectorText(c.flagged[i]);
    }
  }
  if (c.unchecked > 0) {
    text += "; " + UncheckedText(c);
  }
  return text;
}

// The digests of the file tasvek writes, when it writes one and the build has them.
std::string WrittenDigestsText(const CutFacts& c) {
  if (c.result == RunResult::kPassedOver) {
    return "";
  }
  const Digests written = DigestBytes(c.file.data(), c.file.size());
  std::string text;
  if (!written.crc32.empty()) {
    text += "; crc32 " + written.crc32;
  }
  if (!written.sha1.empty()) {
    text += (text.empty() ? "; sha1 " : ", sha1 ") + written.sha1;
  }
  return text;
}

}  // namespace

std::string TextHead(const std::string& path, const FileFormat& format, int diskCount,
                     const std::string& member, const std::string& lines) {
  const std::string head = "image: " + EscapedText(path.c_str()) +
                           (member.empty() ? "" : ": " + EscapedText(member.c_str())) +
                           "\nformat: ";
  if (format.kind != FileKind::kD88) {
    return head + "not a D88 image (" + FormatReasonText(format) + ")\n" + lines;
  }
  return head + "D88\ndisks: " + Number(diskCount) + '\n' + lines;
}

bool WriteTextDisk(ReportSink& sink, const DiskFacts& d) {
  std::string text = "\ndisk " + Number(d.index) + "\n  start: " + SizeText(d.start);
  if (!d.headerRead) {
    return Emit(sink, text + "\n  header: cannot be read\n");
  }
  if (d.sameAsDisk >= 0) {
    return Emit(sink, text + ", the same as disk " + Number(d.sameAsDisk) + "'s: shown there\n");
  }
  std::string decoded;
  const std::string sjis =
      DecodeShiftJisName(d.name, decoded) ? "\n  name (Shift_JIS): " + decoded : std::string();
  text += "\n  size: " + SizeText(d.size) + "\n  name: \"" + EscapedText(d.name.c_str()) + '"' +
          sjis + "\n  media type: " + MediaTypeText(d.mediaType) +
          "\n  write protect: " + WriteProtectText(d.writeProtect) + '\n';
  if (!Emit(sink, text) || !WriteTracksText(sink, d.tracks)) {
    return false;
  }
  return !d.tracks.empty() || Emit(sink, "  tracks: none\n");
}

std::string TextCut(const std::vector<CutFacts>& cut, bool read) {
  std::string text = "\ncut by tasvek from disk 0\n";
  if (!read) {
    return text + "  " + CutNotReadText() + '\n';
  }
  for (const CutFacts& c : cut) {
    const CutEntry& e = *c.entry;
    text += "  " + std::string(e.name) + ": track " + Number(e.track) + " sector " +
            Number(e.sector) + ", " + Number(e.length) + " bytes: " + VerdictText(c) +
            FlagsText(c) + WrittenDigestsText(c) + '\n';
  }
  return text;
}

std::string TextNotes(const std::vector<Note>& notes) {
  if (notes.empty()) {
    return "";
  }
  std::string text = "\nnotes\n";
  for (const Note& n : notes) {
    text += std::string("  ") + (n.disk >= 0 ? "disk " + Number(n.disk) : "file") + ": " +
            NoteName(n.kind) + ", " + NoteText(n) + '\n';
  }
  return text;
}

std::string TextProblems(const std::vector<Problem>& problems) {
  if (problems.empty()) {
    return "";
  }
  std::string text = "\nproblems\n";
  for (const Problem& p : problems) {
    text += "  disk " + Number(p.disk) + (p.track >= 0 ? " track " + Number(p.track) : "") + ": " +
            ProblemName(p.kind) + ", " + ProblemText(p) + '\n';
  }
  return text;
}
