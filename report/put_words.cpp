#include "report/put_words.h"

#include <cstddef>

#include "cut/cut_table.h"
#include "report/cut_words.h"
#include "report/survey_words.h"

namespace {

constexpr int kSectorSize = 128 << kCutSizeCode;

std::string SectorText(d88::RunPosition at) {
  return "C " + std::to_string(at.c) + " H " + std::to_string(at.h) + " R " + std::to_string(at.r) +
         " N " + std::to_string(kCutSizeCode) + " of track " + std::to_string(at.track);
}

std::string FlaggedListText(const PutOutcome& outcome) {
  std::string text;
  for (const FlaggedSector& s : outcome.flagged) {
    text += (text.empty() ? "" : "; ") + FlaggedSectorText(s);
  }
  return text;
}

std::string CountText(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string IdWords(const RecordFields& id) {
  return "C " + std::to_string(id.c) + " H " + std::to_string(id.h) + " R " + std::to_string(id.r) +
         " N " + std::to_string(id.n);
}

// "track 0 record 3 (C 0 H 0 R 4 N 1)", with "disk 1 " before it on another disk.
std::string RecordWords(const ImagePart& part) {
  return (part.disk == 0 ? "" : "disk " + std::to_string(part.disk) + " ") + "track " +
         std::to_string(part.track) + " record " + std::to_string(part.record) + " (" +
         IdWords(part.id) + ")";
}

}  // namespace

std::string PutLineText(const PutOutcome& o) {
  std::string text = std::string(o.entry->name) + ": " +
                     CountText(static_cast<std::size_t>(o.sectors), "sector", "sectors") + ", " +
                     std::to_string(o.changed) + " changed";
  if (!o.flagged.empty()) {
    text += ", " + std::to_string(o.flagged.size()) + " flagged: " + FlaggedListText(o);
  }
  return text;
}

std::string RefusalText(const PutOutcome& o) {
  const std::string name = o.entry->name;
  switch (o.refusal) {
    case PutRefusal::kSize:
      return name + " is " + std::to_string(o.size) + (o.size == 1 ? " byte" : " bytes") +
             "; its run holds " + std::to_string(o.entry->length);
    case PutRefusal::kFirstSector:
      return name + ": the first sector of its run, " + SectorText(o.at) +
             ", cannot be read: " + CauseName(o.cause);
    case PutRefusal::kBreaksOff:
      return name + ": its run breaks off at sector " + SectorText(o.at) + ": " +
             CauseName(o.cause);
    case PutRefusal::kDataSize:
      return name + ": sector " + SectorText(o.at) + " holds " + std::to_string(o.dataSize) +
             " data bytes, not " + std::to_string(kSectorSize);
    case PutRefusal::kFlagged:
      return name + ": " + CountText(o.flagged.size(), "sector", "sectors") +
             " of its run flagged: " + FlaggedListText(o) + "; --force writes over them";
    case PutRefusal::kOverlap:
      return name + ": the data of sector " + SectorText(o.at) + " lie over " +
             ImagePartText(o.over) + "; d88put writes only sector data";
    case PutRefusal::kUnlisted:
      return name + ": " +
             (o.over.disk < 0
                  ? std::string("the image's parts cannot be listed")
                  : "track " + std::to_string(o.over.track) + " of disk " +
                        std::to_string(o.over.disk) + " holds more records than are listed") +
             "; whether its run's sectors lie over another part is not known";
    case PutRefusal::kReadsBack:
      return name + ": written, its run would not read back as " + name +
             ": its sectors lie over the records or sectors of a run";
    case PutRefusal::kNone:
    default:
      return "";
  }
}

std::string ImagePartText(const ImagePart& part) {
  switch (part.kind) {
    case PartKind::kDiskHeader:
      return "disk " + std::to_string(part.disk) + "'s header";
    case PartKind::kRecordHeader:
      return "the record header of " + RecordWords(part);
    case PartKind::kRecordData:
      return "the data of " + RecordWords(part);
    case PartKind::kDisk:
      return "disk " + std::to_string(part.disk);
    case PartKind::kNone:
    default:
      return "";
  }
}

std::string FilePutText(const std::string& output, const std::string& file) {
  return output + " is " + file + ", a file put; the files put are never written";
}

std::string NotReadBackText(const std::string& output) {
  return "the copy does not read back as the files put; " + output + " not written";
}

std::string NotReadBackWrittenText(const std::string& output) {
  return "the copy written does not read back byte for byte; " + output + " not written";
}

std::string NoFilesText(const std::string& dir) {
  // "PROG, OP or CAST", from the table.
  std::string names;
  for (int i = 0; i < kCutEntryCount; ++i) {
    names += (i == 0                    ? ""
              : i + 1 == kCutEntryCount ? " or "
                                        : ", ") +
             std::string(kCutTable[i].name);
  }
  return "no " + names + " in " + dir;
}

std::string ArchiveRefusalText(const FileFormat& format, const std::string& imageName) {
  if (!IsPacked(format.kind)) {
    return "";
  }
  return imageName + " is " + FormatReasonText(format) + "; unpack the image first";
}
