#include "report/fs_listing.h"

#include <cstddef>
#include <cstdint>

#include "report/append_text.h"
#include "report/escaped_text.h"
#include "report/fs_names.h"
#include "report/fs_words.h"
#include "report/json_utf8.h"

namespace {

constexpr std::size_t kTypeColumns = 6;
constexpr std::size_t kSizeColumns = 11;
constexpr std::size_t kDateColumns = 16;

void Pad(std::string& text, std::size_t from, std::size_t columns) {
  const std::size_t written = text.size() - from;
  if (written < columns) {
    text.append(columns - written, ' ');
  }
}

void AppendTwoDigits(std::string& text, int value) {
  if (value >= 0 && value < 10) {
    text += '0';
  }
  AppendNumber(text, value);
}

// "YYYY-MM-DD", then " HH:MM" where the kind records a time, or ":SS" after it too with
// `seconds` (and "T" between them for JSON).
void AppendDate(std::string& text, const FsDate& d, bool json) {
  AppendNumber(text, d.year);
  text += '-';
  AppendTwoDigits(text, d.month);
  text += '-';
  AppendTwoDigits(text, d.day);
  if (d.hour < 0) {
    return;
  }
  text += json ? 'T' : ' ';
  AppendTwoDigits(text, d.hour);
  text += ':';
  AppendTwoDigits(text, d.minute);
  if (json) {
    text += ':';
    AppendTwoDigits(text, d.second);
  }
}

void Key(std::string& json, const char* key) {
  json += '"';
  json += key;
  json += "\":";
}

void Number(std::string& json, const char* key, std::int64_t value, bool known = true) {
  Key(json, key);
  if (known) {
    AppendNumber(json, value);
  } else {
    json += "null";
  }
}

void Text(std::string& json, const char* key, const char* text) {
  Key(json, key);
  if (text == nullptr) {
    json += "null";
  } else {
    AppendJsonString(json, text);
  }
}

// "KEY": the name read, and "KEY_hex": null where it reads faithfully, else its stored bytes.
void NameMembers(std::string& json, const char* key, const std::string& hexKey,
                 const FsNameText& name) {
  Key(json, key);
  static_cast<void>(AppendJsonUtf8String(json, name.utf8));
  json += ",\"" + hexKey + "\":";
  if (name.faithful) {
    json += "null";
  } else {
    json += '"';
    AppendHexBytes(json, name.stored);
    json += '"';
  }
}

void AppendImageMembers(std::string& json, const std::string& imagePath, int disk) {
  json += "{\"image\":";
  const bool valid = AppendJsonUtf8String(json, imagePath);
  json += ",\"image_hex\":";
  if (valid) {
    json += "null";
  } else {
    json += '"';
    AppendHexBytes(json, imagePath);
    json += '"';
  }
  json += ',';
  Number(json, "disk", disk);
}

void AppendFileSystemObject(std::string& json, const FsVolume& v) {
  json += ",\"file_system\":{";
  AppendFsKindMembers(json, v);
  const bool known = v.kind != FsKind::kNone;
  json += ',';
  Text(json, "unit", known ? FsUnitWord(v.kind) : nullptr);
  json += ',';
  Number(json, "sector_size", v.sectorSize, known);
  json += ',';
  Number(json, "sectors_per_track", v.sectorsPerTrack, known);
  json += ',';
  Number(json, "tracks", v.tracks, known);
  json += ',';
  Number(json, "fat_copies", v.copies, known && v.copies > 0);
  json += ',';
  Number(json, "cluster_size", v.unitBytes, known);
  json += ',';
  Number(json, "total_clusters", v.totalUnits, known);
  json += ',';
  Number(json, "free_clusters", v.freeUnits, known);
  json += ',';
  Number(json, "free_bytes", v.freeBytes, known && v.freeBytes >= 0);
  json += ',';
  Number(json, "directory_entries", v.directoryEntries, known);
  json += ',';
  Number(json, "files", FsFileCount(v), known);
  json += ',';
  if (known && !v.label.empty()) {
    NameMembers(json, "label", "label_hex", DecodeFsName(v.label, v.nameSet));
  } else {
    json += "\"label\":null,\"label_hex\":null";
  }
  json += ',';
  Key(json, "layout");
  if (known && !v.layoutName.empty()) {
    static_cast<void>(AppendJsonUtf8String(json, v.layoutName));
  } else {
    json += "null";
  }
  json += '}';
}

void AppendFileObject(std::string& json, const FsVolume& v, int index) {
  const FsFile& f = v.files[static_cast<std::size_t>(index)];
  json += '{';
  NameMembers(json, "path", "path_hex", FsPathOf(v, index));
  json += ",\"name\":";
  static_cast<void>(AppendJsonUtf8String(json, DecodeFsName(f.name, v.nameSet).utf8));
  json += ',';
  Number(json, "size", f.size);
  json += ',';
  Text(json, "type", FsFileTypeName(f.type));
  json += ',';
  Number(json, "attributes", f.attributes);
  json += ',';
  Number(json, "user", f.user, v.kind == FsKind::kCpm);
  json += ",\"date\":";
  if (f.date.year >= 0) {
    json += '"';
    AppendDate(json, f.date, true);
    json += '"';
  } else {
    json += "null";
  }
  json += ',';
  Number(json, "load_address", f.loadAddress, f.loadAddress >= 0);
  json += ',';
  Number(json, "exec_address", f.execAddress, f.execAddress >= 0);
  json += ',';
  Number(json, "clusters", static_cast<std::int64_t>(f.units.size()));
  json += ",\"chain_broken\":";
  json += f.chainBroken ? "true" : "false";
  json += '}';
}

void PathOrNull(std::string& json, const char* key, const FsVolume& v, int file) {
  Key(json, key);
  if (file >= 0 && static_cast<std::size_t>(file) < v.files.size()) {
    static_cast<void>(AppendJsonUtf8String(json, FsPathOf(v, file).utf8));
  } else {
    json += "null";
  }
}

void AppendFaultObject(std::string& json, const FsVolume& v, const FsFault& f) {
  json += '{';
  Text(json, "kind", FsFaultName(f.kind));
  json += ',';
  Text(json, "misfit", FsMisfitName(f.misfit));
  json += ',';
  PathOrNull(json, "file", v, f.file);
  json += ',';
  PathOrNull(json, "other_file", v, f.otherFile);
  json += ',';
  Number(json, "unit", f.unit, f.unit >= 0);
  json += ',';
  Number(json, "expected", f.expected, f.expected >= 0);
  json += ',';
  Number(json, "found", f.found, f.found >= 0);
  json += ',';
  Number(json, "copy", f.copy, f.copy >= 0);
  json += '}';
}

}  // namespace

void AppendFsKindMembers(std::string& json, const FsVolume& volume) {
  Text(json, "kind", FsKindName(volume.kind));
  json += ',';
  Text(json, "reason", FsBasisName(volume.basis));
}

void AppendFsListingText(std::string& text, const FsVolume& volume,
                         const std::vector<int>& selected) {
  for (const int index : selected) {
    const FsFile& f = volume.files[static_cast<std::size_t>(index)];
    std::size_t from = text.size();
    text += FsFileTypeName(f.type);
    Pad(text, from, kTypeColumns);
    text += ' ';
    std::string size;
    AppendGroupedNumber(size, f.size);
    if (size.size() < kSizeColumns) {
      text.append(kSizeColumns - size.size(), ' ');
    }
    text += size;
    text += "  ";
    from = text.size();
    if (f.date.year >= 0) {
      AppendDate(text, f.date, false);
    } else {
      text += '-';
    }
    Pad(text, from, kDateColumns);
    text += "  ";
    text += FsPathOf(volume, index).shown;
    text += '\n';
  }
}

void AppendFsListingJson(std::string& json, const std::string& imagePath, int disk,
                         const FsVolume& volume, const std::vector<int>& selected) {
  AppendImageMembers(json, imagePath, disk);
  AppendFileSystemObject(json, volume);
  json += ",\"files\":[";
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (i > 0) {
      json += ',';
    }
    AppendFileObject(json, volume, selected[i]);
  }
  json += "]}\n";
}

void AppendFsCheckText(std::string& text, const FsVolume& volume) {
  text += "file system: " + FsVolumeText(volume) + "\n";
  for (const FsFault& f : volume.faults) {
    text += "fault: " + FsFaultText(volume, f) + "\n";
  }
  const std::size_t count = volume.faults.size();
  if (count == 0) {
    text += "no faults\n";
  } else {
    AppendGroupedNumber(text, static_cast<std::int64_t>(count));
    text += count == 1 ? " fault\n" : " faults\n";
  }
}

void AppendFsCheckJson(std::string& json, const std::string& imagePath, int disk,
                       const FsVolume& volume) {
  AppendImageMembers(json, imagePath, disk);
  AppendFileSystemObject(json, volume);
  json += ",\"faults\":[";
  for (std::size_t i = 0; i < volume.faults.size(); ++i) {
    if (i > 0) {
      json += ',';
    }
    AppendFaultObject(json, volume, volume.faults[i]);
  }
  json += "]}\n";
}
