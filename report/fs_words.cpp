#include "report/fs_words.h"

#include <cstddef>

#include "report/append_text.h"
#include "report/escaped_text.h"
#include "report/fs_names.h"

namespace {

struct KindName {
  FsKind kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {FsKind::kN88, "n88"},       {FsKind::kFat12, "fat12"}, {FsKind::kHu, "hu"},
    {FsKind::kFbasic, "fbasic"}, {FsKind::kCpm, "cpm"},
};

std::string PathShown(const FsVolume& volume, int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= volume.files.size()) {
    return "an entry";
  }
  return FsPathOf(volume, file).shown;
}

std::string Number(std::int64_t value) {
  std::string text;
  AppendGroupedNumber(text, value);
  return text;
}

const char* MisfitText(FsMisfit misfit) {
  switch (misfit) {
    case FsMisfit::kNoBootParameters:
      return "the boot sector holds no parameters";
    case FsMisfit::kBadMediaByte:
      return "the media byte is not the kind's";
    case FsMisfit::kGeometry:
      return "the disk's geometry is not the layout's";
    case FsMisfit::kFatCopiesDisagree:
      return "the FAT copies disagree";
    case FsMisfit::kDirectory:
      return "the directory does not fit the layout";
    case FsMisfit::kSystemTrackMissing:
      return "the system track is missing";
    case FsMisfit::kReservedUnitsUnmarked:
      return "the file system's own clusters are not marked reserved";
    case FsMisfit::kFatEntryInvalid:
      return "a FAT entry is neither a cluster, an end code nor free";
    case FsMisfit::kNoFiles:
      return "the directory holds no file";
    case FsMisfit::kNone:
    default:
      return "a check of the kind fails";
  }
}

// What the kind was recognised by, and the geometry it reads, in the parentheses of
// FsVolumeText.
std::string BasisText(const FsVolume& v) {
  if (v.sectorSize <= 0) {
    // A forced reading that found no geometry to tell.
    return v.basis == FsBasis::kForced ? "forced" : FsBasisName(v.basis);
  }
  std::string geometry;
  AppendGroupedNumber(geometry, v.sectorSize);
  geometry += "-byte sectors, ";
  AppendNumber(geometry, v.sectorsPerTrack);
  geometry += " a track";
  if (v.copies > 0) {
    geometry += ", ";
    AppendNumber(geometry, v.copies);
    geometry += v.copies == 1 ? " FAT copy" : " FAT copies";
  }
  switch (v.basis) {
    case FsBasis::kBootSector:
      return "boot sector: " + geometry;
    case FsBasis::kMediaByte:
      return "media byte: " + geometry;
    case FsBasis::kSystemTrack:
      return "system track: " + geometry;
    case FsBasis::kBuiltInLayout:
      return "built-in layout " + DecodeFsName(v.layoutName, FsNameSet::kJisX0201).shown;
    case FsBasis::kGivenLayout:
      return "layout " + DecodeFsName(v.layoutName, FsNameSet::kJisX0201).shown + " as given";
    case FsBasis::kForced:
      return "forced: " + geometry;
    case FsBasis::kNotRecognised:
    case FsBasis::kAmbiguous:
    case FsBasis::kNoDisk:
    default:
      return geometry;
  }
}

}  // namespace

const char* FsKindName(FsKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) {
      return k.name;
    }
  }
  return nullptr;
}

bool FsKindOfName(const std::string& name, FsKind& kind) {
  for (const KindName& k : kKindNames) {
    if (name == k.name) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

const char* FsBasisName(FsBasis basis) {
  switch (basis) {
    case FsBasis::kBootSector:
      return "boot_sector";
    case FsBasis::kMediaByte:
      return "media_byte";
    case FsBasis::kSystemTrack:
      return "system_track";
    case FsBasis::kBuiltInLayout:
      return "built_in_layout";
    case FsBasis::kGivenLayout:
      return "given_layout";
    case FsBasis::kForced:
      return "forced";
    case FsBasis::kAmbiguous:
      return "ambiguous";
    case FsBasis::kNoDisk:
      return "no_disk";
    case FsBasis::kNotRecognised:
    default:
      return "not_recognised";
  }
}

const char* FsFileTypeName(FsFileType type) {
  switch (type) {
    case FsFileType::kDirectory:
      return "dir";
    case FsFileType::kAscii:
      return "ascii";
    case FsFileType::kBinary:
      return "binary";
    case FsFileType::kBasic:
      return "basic";
    case FsFileType::kOther:
      return "other";
    case FsFileType::kFile:
    default:
      return "file";
  }
}

const char* FsUnitWord(FsKind kind) { return kind == FsKind::kCpm ? "block" : "cluster"; }

std::int64_t FsFileCount(const FsVolume& volume) {
  std::int64_t count = 0;
  for (const FsFile& f : volume.files) {
    count += f.type == FsFileType::kDirectory ? 0 : 1;
  }
  return count;
}

std::string FsVolumeText(const FsVolume& v) {
  if (v.kind == FsKind::kNone) {
    switch (v.basis) {
      case FsBasis::kAmbiguous:
        return "none recognised (more than one kind's checks agree)";
      case FsBasis::kNoDisk:
        return "none recognised (no such disk)";
      default:
        return "none recognised";
    }
  }
  std::string text = FsKindName(v.kind);
  text += " (" + BasisText(v) + "), ";
  const std::int64_t files = FsFileCount(v);
  text += Number(files);
  text += files == 1 ? " file" : " files";
  if (v.freeBytes >= 0) {
    text += ", " + Number(v.freeBytes) + (v.freeBytes == 1 ? " byte free" : " bytes free");
  }
  return text;
}

const char* FsFaultName(FsFaultKind kind) {
  switch (kind) {
    case FsFaultKind::kChainLoop:
      return "chain_loop";
    case FsFaultKind::kChainOutOfRange:
      return "chain_out_of_range";
    case FsFaultKind::kChainEndsEarly:
      return "chain_ends_early";
    case FsFaultKind::kChainOnFreeUnit:
      return "chain_on_free_unit";
    case FsFaultKind::kCrossLink:
      return "cross_link";
    case FsFaultKind::kLostUnit:
      return "lost_unit";
    case FsFaultKind::kFatCopiesDisagree:
      return "fat_copies_disagree";
    case FsFaultKind::kFreeCountWrong:
      return "free_count_wrong";
    case FsFaultKind::kSectorMissing:
      return "sector_missing";
    case FsFaultKind::kEntryOutOfRange:
      return "entry_out_of_range";
    case FsFaultKind::kDirectoryLoop:
      return "directory_loop";
    case FsFaultKind::kDirectoryTooDeep:
      return "directory_too_deep";
    case FsFaultKind::kMisfit:
    default:
      return "misfit";
  }
}

const char* FsMisfitName(FsMisfit misfit) {
  switch (misfit) {
    case FsMisfit::kNoBootParameters:
      return "no_boot_parameters";
    case FsMisfit::kBadMediaByte:
      return "bad_media_byte";
    case FsMisfit::kGeometry:
      return "geometry";
    case FsMisfit::kFatCopiesDisagree:
      return "fat_copies_disagree";
    case FsMisfit::kDirectory:
      return "directory";
    case FsMisfit::kSystemTrackMissing:
      return "system_track_missing";
    case FsMisfit::kReservedUnitsUnmarked:
      return "reserved_units_unmarked";
    case FsMisfit::kFatEntryInvalid:
      return "fat_entry_invalid";
    case FsMisfit::kNoFiles:
      return "no_files";
    case FsMisfit::kNone:
    default:
      return nullptr;
  }
}

std::string FsFaultText(const FsVolume& volume, const FsFault& f) {
  const std::string unit = std::string(FsUnitWord(volume.kind)) + " " + Number(f.unit);
  const std::string file = PathShown(volume, f.file);
  switch (f.kind) {
    case FsFaultKind::kChainLoop:
      return file + ": its chain comes back to " + unit;
    case FsFaultKind::kChainOutOfRange:
      return file + ": its chain points at " + unit + ", outside the disk";
    case FsFaultKind::kChainEndsEarly:
      return file + ": its chain holds " + Number(f.found) + " bytes of the " + Number(f.expected) +
             " its size says";
    case FsFaultKind::kChainOnFreeUnit:
      return file + ": its chain reaches " + unit + ", marked free or reserved";
    case FsFaultKind::kCrossLink:
      return file + " and " + PathShown(volume, f.otherFile) + " share " + unit;
    case FsFaultKind::kLostUnit:
      return unit + " is marked in use, but no file holds it";
    case FsFaultKind::kFatCopiesDisagree:
      return "FAT copy " + Number(f.copy) + " differs from the first at byte " + Number(f.found);
    case FsFaultKind::kFreeCountWrong:
      return "the free count recorded is " + Number(f.found) + ", the one counted " +
             Number(f.expected);
    case FsFaultKind::kSectorMissing:
      return "sector " + Number(f.unit) + " of track " + Number(f.copy) +
             ", which the layout needs, is missing";
    case FsFaultKind::kEntryOutOfRange:
      return file + ": its directory entry holds a value outside its field: " + Number(f.found);
    case FsFaultKind::kDirectoryLoop:
      return file + ": the directory's first " + unit + " is that of a directory above it" +
             (f.unit == 0 ? " (the root)" : "");
    case FsFaultKind::kDirectoryTooDeep:
      return file + ": the directory lies deeper than d88fs follows; not read";
    case FsFaultKind::kMisfit:
    default:
      return std::string("read as ") +
             (FsKindName(volume.kind) != nullptr ? FsKindName(volume.kind) : "none") + " though " +
             MisfitText(f.misfit);
  }
}

std::string CpmDefFailureText(const CpmDefFailure& failure, const std::string& name) {
  std::string text = failure.line > 0 ? "line " + std::to_string(failure.line) + ": " : "";
  switch (failure.problem) {
    case CpmDefProblem::kNoDiskdef:
      return text + "it holds no diskdef";
    case CpmDefProblem::kNameNotFound:
      return text + "it holds no diskdef named \"" + EscapedText(name.c_str()) + "\"";
    case CpmDefProblem::kUnknownKeyword:
      return text + "its first word is no keyword of a diskdef";
    case CpmDefProblem::kMissingValue:
      return text + "a keyword without its value";
    case CpmDefProblem::kBadValue:
      return text + "a value that is no number, out of its range or of no known kind";
    case CpmDefProblem::kOutsideDiskdef:
      return text + "a keyword outside any diskdef";
    case CpmDefProblem::kDiskdefNotEnded:
      return text + "a diskdef with no end";
    case CpmDefProblem::kMissingField:
      return text + "a diskdef without seclen, tracks, sectrk, blocksize or maxdir";
    case CpmDefProblem::kSkewTableLength:
      return text + "skewtab's count of sectors is not sectrk";
    case CpmDefProblem::kSkewAndSkewTable:
      return text + "both skew and skewtab";
    case CpmDefProblem::kDirectoryTooLarge:
      return text + "the directory needs more than 16 blocks, or more than the disk holds";
    case CpmDefProblem::kNone:
    default:
      return text + "it cannot be read";
  }
}

void AppendGroupedNumber(std::string& text, std::int64_t value) {
  std::string digits;
  AppendNumber(digits, value);
  const std::size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
  const std::size_t count = digits.size() - sign;
  text.append(digits, 0, sign);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) {
      text += ',';
    }
    text += digits[sign + i];
  }
}

std::string ImageChangedText(const std::string& quotedImage) {
  return quotedImage + " changed while it was read: another program cut it short";
}
