#include "report/text_report.h"

#include "dumps/digests.h"
#include "report/append_text.h"
#include "report/cut_words.h"
#include "report/escaped_text.h"
#include "report/field_names.h"
#include "report/fs_info.h"
#include "report/sjis_name.h"
#include "report/survey_words.h"
#include "report/track_listing.h"

namespace {

void AppendMediaType(std::string& text, int mediaType) {
  AppendHexByte(text, static_cast<unsigned>(mediaType));
  const char* name = MediaName(mediaType);
  if (name != nullptr) {
    text += " (";
    text += name;
    text += ')';
  }
}

void AppendWriteProtect(std::string& text, int writeProtect) {
  AppendHexByte(text, static_cast<unsigned>(writeProtect));
  switch (writeProtect) {
    case 0x00:
      text += " (not protected)";
      break;
    case d88::kWriteProtected:
      text += " (protected)";
      break;
    default:
      break;
  }
}

void AppendFlags(std::string& text, const CutFacts& c) {
  if (!c.flagged.empty()) {
    text += "; ";
    text += FlaggedCountText(c);
    text += ':';
    for (std::size_t i = 0; i < c.flagged.size(); ++i) {
      text += i == 0 ? " " : ", ";
      text += FlaggedSectorText(c.flagged[i]);
    }
  }
  if (c.unchecked > 0) {
    text += "; ";
    text += UncheckedText(c);
  }
}

// The digests of the file tasvek writes, when it writes one and the build has them.
void AppendWrittenDigests(std::string& text, const CutFacts& c) {
  if (c.result == RunResult::kPassedOver) {
    return;
  }
  const Digests written = DigestBytes(c.file.data(), c.file.size());
  if (!written.crc32.empty()) {
    text += "; crc32 ";
    text += written.crc32;
  }
  if (!written.sha1.empty()) {
    text += written.crc32.empty() ? "; sha1 " : ", sha1 ";
    text += written.sha1;
  }
}

}  // namespace

void AppendTextHead(std::string& text, const std::string& path, const FileFormat& format,
                    int diskCount, const std::string& member, const std::string& lines) {
  text += "image: ";
  AppendEscapedText(text, path.c_str());
  if (!member.empty()) {
    text += ": ";
    AppendEscapedText(text, member.c_str());
  }
  text += "\nformat: ";
  if (format.kind != FileKind::kD88) {
    text += "not a D88 image (";
    text += FormatReasonText(format);
    text += ")\n";
  } else {
    text += "D88\ndisks: ";
    AppendNumber(text, diskCount);
    text += '\n';
  }
  text += lines;
}

bool WriteTextDisk(ReportSink& sink, std::string& text, const DiskFacts& d,
                   const FsVolume* fileSystem) {
  text += "\ndisk ";
  AppendNumber(text, d.index);
  text += "\n  start: ";
  AppendSizeText(text, d.start);
  if (!d.headerRead) {
    text += "\n  header: cannot be read\n";
    return EmitPiece(sink, text);
  }
  if (d.sameAsDisk >= 0) {
    text += ", the same as disk ";
    AppendNumber(text, d.sameAsDisk);
    text += "'s: shown there\n";
    return EmitPiece(sink, text);
  }
  text += "\n  size: ";
  AppendSizeText(text, d.size);
  text += "\n  name: \"";
  AppendEscapedText(text, d.name.c_str());
  text += '"';
  std::string decoded;
  if (DecodeShiftJisName(d.name, decoded)) {
    text += "\n  name (Shift_JIS): ";
    text += decoded;
  }
  text += "\n  media type: ";
  AppendMediaType(text, d.mediaType);
  text += "\n  write protect: ";
  AppendWriteProtect(text, d.writeProtect);
  text += '\n';
  if (fileSystem != nullptr) {
    AppendFsInfoLine(text, *fileSystem);
  }
  if (!EmitPiece(sink, text) || !WriteTracksText(sink, text, d.tracks)) {
    return false;
  }
  if (d.unformatted) {
    text += "  tracks: none, an unformatted disk: the track table names no track\n";
  } else if (d.tracks.empty()) {
    text += "  tracks: none\n";
  }
  return EmitPiece(sink, text);
}

void AppendTextCut(std::string& text, const std::vector<CutFacts>& cut, bool read, bool unpacked) {
  // tasvek reads no archive: what it cuts from a member it cuts from the unpacked image.
  text +=
      unpacked ? "\ncut by tasvek from disk 0, once unpacked\n" : "\ncut by tasvek from disk 0\n";
  if (!read) {
    text += "  ";
    text += CutNotReadText();
    text += '\n';
    return;
  }
  for (const CutFacts& c : cut) {
    const CutEntry& e = *c.entry;
    text += "  ";
    text += e.name;
    text += ": track ";
    AppendNumber(text, e.track);
    text += " sector ";
    AppendNumber(text, e.sector);
    text += ", ";
    AppendNumber(text, e.length);
    text += " bytes: ";
    text += VerdictText(c);
    AppendFlags(text, c);
    if (c.fillByte >= 0) {
      text += "; ";
      text += FillByteText(c);
    }
    AppendWrittenDigests(text, c);
    text += '\n';
  }
}

void AppendTextNotes(std::string& text, const std::vector<Note>& notes) {
  if (notes.empty()) {
    return;
  }
  text += "\nnotes\n";
  for (const Note& n : notes) {
    text += "  ";
    if (n.disk >= 0) {
      text += "disk ";
      AppendNumber(text, n.disk);
    } else {
      text += "file";
    }
    const NoteWords words = WordsOf(n);
    text += ": ";
    text += words.name;
    text += ", ";
    text += words.text;
    text += '\n';
  }
}

void AppendTextProblems(std::string& text, const std::vector<Problem>& problems) {
  if (problems.empty()) {
    return;
  }
  text += "\nproblems\n";
  for (const Problem& p : problems) {
    text += "  disk ";
    AppendNumber(text, p.disk);
    if (p.track >= 0) {
      text += " track ";
      AppendNumber(text, p.track);
    }
    const ProblemWords words = WordsOf(p);
    text += ": ";
    text += words.name;
    text += ", ";
    text += words.text;
    text += '\n';
  }
}
