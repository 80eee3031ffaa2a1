#include "d88fs/local_names.h"

#include <cstddef>

#include "report/append_text.h"
#include "report/fs_names.h"

namespace {

bool Refused(unsigned char ch) {
  switch (ch) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '%':
      return true;
    default:
      return ch < 0x20 || ch > 0x7E;
  }
}

// Windows takes a narrow file name in its ANSI code page, not in UTF-8: a name there is written
// in ASCII, whatever lies outside it as %XX of the stored bytes, never as other characters.
#if defined(_WIN32)
constexpr bool kUtf8FileNames = false;
#else
constexpr bool kUtf8FileNames = true;
#endif

}  // namespace

std::string LocalName(const std::string& stored, FsNameSet set) {
  if (stored.empty()) {
    return "%";
  }
  if (stored == ".") {
    return "%2E";
  }
  if (stored == "..") {
    return "%2E%2E";
  }
  const FsNameText read = DecodeFsName(stored, set);
  bool plain = read.faithful;
  for (const char ch : read.utf8) {
    const auto byte = static_cast<unsigned char>(ch);
    plain = plain && (byte >= 0x80 ? kUtf8FileNames : !Refused(byte));
  }
  if (plain) {
    return read.utf8;
  }
  std::string name;
  for (const char ch : stored) {
    const auto byte = static_cast<unsigned char>(ch);
    if (Refused(byte)) {
      name += '%';
      AppendHex(name, byte, 2);
    } else {
      name += ch;
    }
  }
  return name;
}

std::vector<std::string> LocalPath(const FsVolume& volume, int index) {
  std::vector<std::string> path;
  const int count = static_cast<int>(volume.files.size());
  for (const int at : FsAncestry(volume, index)) {
    path.insert(path.begin(),
                LocalName(volume.files[static_cast<std::size_t>(at)].name, volume.nameSet));
  }
  if (index >= 0 && index < count && volume.files[static_cast<std::size_t>(index)].user > 0) {
    path.insert(path.begin(), std::to_string(volume.files[static_cast<std::size_t>(index)].user));
  }
  return path;
}
