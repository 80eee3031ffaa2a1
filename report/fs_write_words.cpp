#include "report/fs_write_words.h"

#include "report/fs_names.h"
#include "report/fs_words.h"

namespace {

std::string Units(std::int64_t count, FsKind kind) {
  std::string text;
  AppendGroupedNumber(text, count);
  return text + " " + FsUnitWord(kind) + (count == 1 ? "" : "s");
}

std::string FileShown(const FsProof& proof, FsNameSet set) {
  std::string shown;
  if (proof.user > 0) {
    shown = std::to_string(proof.user) + ":";
  }
  return shown + DecodeFsName(proof.path, set).shown;
}

}  // namespace

std::string FsWriteRefusalText(FsKind kind, const FsWriteResult& result) {
  switch (result.refusal) {
    case FsWriteRefusal::kNone:
      return "no refusal";
    case FsWriteRefusal::kNoRoom:
      if (result.needed >= 0 && result.available >= 0) {
        std::string available;
        AppendGroupedNumber(available, result.available);
        return "no room on the disk: it needs " + Units(result.needed, kind) + ", " + available +
               (result.available == 1 ? " is" : " are") + " free";
      }
      return "no room on the disk";
    case FsWriteRefusal::kDirectoryFull:
      return "the directory is full";
    case FsWriteRefusal::kNameTooLong:
      return "the name is too long for the file system's name fields";
    case FsWriteRefusal::kNameCharacters:
      return result.at >= 0 ? "the name's byte " + std::to_string(result.at + 1) +
                                  " is one the file system cannot store"
                            : "the name holds a byte the file system cannot store";
    case FsWriteRefusal::kReadOnly:
      return "the file on the disk is read-only (--force writes it all the same)";
    case FsWriteRefusal::kNoFileSystem:
      return "the disk holds no file system that is recognised";
    case FsWriteRefusal::kFaults:
      return "check finds faults in the file system (d88fs check names them)";
    case FsWriteRefusal::kNotWritable:
      return std::string(FsKindName(kind) != nullptr ? FsKindName(kind) : "this file system") +
             " is not written on this disk's layout here";
    case FsWriteRefusal::kTooLarge:
      return "the file is larger than the file system can record";
    case FsWriteRefusal::kBadMedia:
      return "the file system has no layout on that media here";
    case FsWriteRefusal::kNameTaken:
      return "an entry that is no file (a directory or a label) holds the name";
    case FsWriteRefusal::kSectorMissing:
      return "a sector that the write must change is missing from the image";
    case FsWriteRefusal::kSizeNotRecorded:
      return "the file system cannot record the file's size (an empty ASCII file reads as its "
             "chain)";
  }
  return "refused";
}

std::string FsProofFailureText(const FsProof& proof, FsNameSet set) {
  switch (proof.failure) {
    case FsProofFailure::kNone:
      return "it proved";
    case FsProofFailure::kNotRecognised:
      return "the copy does not read as the same file system";
    case FsProofFailure::kFileMissing:
      return FileShown(proof, set) + " is not listed in the copy";
    case FsProofFailure::kFileBytesDiffer:
      return FileShown(proof, set) + " reads other bytes in the copy than it should";
    case FsProofFailure::kFileUnexpected:
      return FileShown(proof, set) + " is listed in the copy but should not be";
    case FsProofFailure::kFaults:
      return "check finds faults in the copy";
    case FsProofFailure::kChangedOutside: {
      std::string text = "the copy changed the image at byte ";
      AppendGroupedNumber(text, proof.offset);
      return text + ", outside the file system's sectors written";
    }
  }
  return "it did not prove";
}

const char* FsMediaName(FsMedia media) {
  switch (media) {
    case FsMedia::k2D:
      return "2d";
    case FsMedia::k2DD:
      return "2dd";
    case FsMedia::k2HD:
      return "2hd";
  }
  return "2d";
}
