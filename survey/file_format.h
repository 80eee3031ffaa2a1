// Whether a file is a D88 image at all, told from its first bytes, so that a ZIP archive, a
// picture or a text is named for what it is instead of being shown as a wrecked disk.
#ifndef SURVEY_FILE_FORMAT_H_
#define SURVEY_FILE_FORMAT_H_

#include <string>

#include "d88/d88_reader.h"

struct FileFormat {
  bool d88 = true;
  // What the first bytes show the file to be, when that is known: "zip", "gzip", "bzip2",
  // "xz", "7z", "lzh", "rar", "png", "jpeg", "gif", "pdf" or "text"; null otherwise.
  const char* container = nullptr;
  // Why the file is no D88 image, in words: "a ZIP archive", "empty file", ...; empty for a
  // D88 image.
  std::string reason;
};

// Looks at the first disk header's bytes of the reader's open image. A D88 image, damaged,
// truncated or hostile, keeps its header's reserved bytes 0x11..0x19 zero, or at least a disk
// size and a track table that can hold a disk; a file that starts with another format's magic
// bytes, a text, random bytes or an empty file is no D88 image.
FileFormat IdentifyFileFormat(D88Reader& reader);

#endif  // SURVEY_FILE_FORMAT_H_
