// The names a disk's file system stores, as a person reads them: ASCII, JIS X 0201 katakana
// as U+FF61..U+FF9F, Shift_JIS where the kind stores it; and whether the reading gives the
// stored bytes back without doubt.
#ifndef REPORT_FS_NAMES_H_
#define REPORT_FS_NAMES_H_

#include <string>
#include <vector>

#include "fs/file_system.h"

struct FsNameText {
  // UTF-8; each byte that does not decode faithfully (a control byte, a byte of no character,
  // a '/' within a name) as U+FFFD. For JSON.
  std::string utf8;
  // UTF-8 as `utf8`, but each such byte, and the backslash, as \xNN: for text, which must
  // never send a control sequence to a terminal and must read back without doubt.
  std::string shown;
  // The stored bytes; for a path, the names' bytes joined by '/', "U:" in front for a CP/M
  // user area U above 0.
  std::string stored;
  bool faithful = true;  // utf8 gives `stored` back exactly
};

// One stored name.
FsNameText DecodeFsName(const std::string& bytes, FsNameSet set);

// The other way, for a name a person gave (a file's base name, UTF-8): the bytes the kind
// stores. ASCII as itself (a..z upper-cased when `upper`), U+FF61..U+FF9F as JIS X 0201
// 0xA1..0xDF, and for kShiftJis any other character through Shift_JIS where the system can.
// False when a character has no bytes in the set, or is a control character or '/': the
// name is refused, never stored as something else.
bool EncodeFsName(const std::string& utf8, FsNameSet set, bool upper, std::string& bytes);

// The path of file `index` of `volume`: its directories' names and its own, joined by '/'.
// A parent index out of range, or a chain of parents that comes back, ends the walk there.
FsNameText FsPathOf(const FsVolume& volume, int index);

// File `index` and the directories above it, from it up to the root: a parent index out of
// range, or one met before, ends the walk there.
std::vector<int> FsAncestry(const FsVolume& volume, int index);

// The bytes of `bytes` as upper-case hex digits, two a byte, appended to `text`.
void AppendHexBytes(std::string& text, const std::string& bytes);

#endif  // REPORT_FS_NAMES_H_
