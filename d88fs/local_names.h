// The names that get gives the files it writes: a disk's name as it reads where that is safe,
// else its stored bytes escaped, so that no stored name leaves the folder written into.
#ifndef D88FS_LOCAL_NAMES_H_
#define D88FS_LOCAL_NAMES_H_

#include <string>
#include <vector>

#include "fs/file_system.h"

// One stored name as a name in the folder: the name read (UTF-8) where it reads faithfully,
// is neither "." nor ".." and holds none of  / \ : * ? " < > | %  (which some hosts refuse);
// else each of its bytes that is a control byte, above 0x7E or one of those as %XX (two
// upper-case hex digits), "." as %2E and ".." as %2E%2E; an empty name as a lone "%".
// Different stored names never give the same name.
std::string LocalName(const std::string& stored, FsNameSet set);

// The names of the folders and the file that file `index` is written as, from DIR down: "U"
// for a CP/M user area U above 0, then its directories' and its own LocalName.
std::vector<std::string> LocalPath(const FsVolume& volume, int index);

#endif  // D88FS_LOCAL_NAMES_H_
