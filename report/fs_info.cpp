#include "report/fs_info.h"

#include <cstdint>

#include "report/append_text.h"
#include "report/fs_listing.h"
#include "report/fs_words.h"

void AppendFsInfoLine(std::string& text, const FsVolume& volume) {
  text += "  file system: ";
  text += FsVolumeText(volume);
  text += '\n';
}

void AppendFsInfoMember(std::string& json, const FsVolume& volume) {
  const bool known = volume.kind != FsKind::kNone;
  json += ",\"file_system\":{";
  AppendFsKindMembers(json, volume);
  json += ",\"files\":";
  if (known) {
    AppendNumber(json, FsFileCount(volume));
  } else {
    json += "null";
  }
  json += ",\"free_bytes\":";
  if (known && volume.freeBytes >= 0) {
    AppendNumber(json, volume.freeBytes);
  } else {
    json += "null";
  }
  json += '}';
}

const char* FsFaultNoteName() { return "file_system_faults"; }

std::string FsFaultNoteText(const FsVolume& volume) {
  const auto count = static_cast<std::int64_t>(volume.faults.size());
  std::string text = "the ";
  text += FsKindName(volume.kind) != nullptr ? FsKindName(volume.kind) : "";
  text += " file system holds ";
  AppendGroupedNumber(text, count);
  text += count == 1 ? " fault" : " faults";
  text += " (d88fs check names them)";
  return text;
}
