// The files get writes under DIR: each folder entered without following a link, each file
// written whole under a temporary name beside it and only then renamed, never over what is
// not a regular file. A failure removes the temporary file; so does any signal that can be
// caught, while the caller holds the commands' guard (cli/temporary_name_guard.h).
#ifndef D88FS_FILE_OUTPUT_H_
#define D88FS_FILE_OUTPUT_H_

#include <cstddef>
#include <string>

// A folder written into: open on POSIX (its descriptor), its path for messages and, on
// Windows, for the writes.
struct OutputFolder {
  int fd = -1;
  std::string path;
};

// Opens DIR itself, which must be a folder (a link to one is the user's choice). False with
// errno set.
bool OpenOutputFolder(const std::string& path, OutputFolder& folder);

// Enters the folder `name` of `parent`, making it when it is not there. False with errno set
// (ELOOP when it is a link, ENOTDIR when something else) when it is no folder of its own.
bool EnterOutputFolder(const OutputFolder& parent, const std::string& name, OutputFolder& child);

void CloseOutputFolder(OutputFolder& folder);

// What `name` in `folder` is now, the link itself where it is one, and which file it is
// (device and inode; `identified` false where the host does not tell them).
enum class PlaceKind { kNone, kRegular, kOther };
struct PlaceFacts {
  PlaceKind kind = PlaceKind::kNone;
  bool identified = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
};
PlaceFacts FactsOfPlace(const OutputFolder& folder, const std::string& name);

// Which file `path` leads to, links followed; `identified` false where it cannot be found out
// or the host does not tell it (then the reader's IsOpenImage decides).
PlaceFacts FactsOfFile(const std::string& path);

// Writes the `size` bytes as `name` in `folder`: a new file beside it, then renamed over
// whatever regular file is there. False with errno set, and no file left, on failure.
bool WriteWholeFile(const OutputFolder& folder, const std::string& name, const unsigned char* bytes,
                    std::size_t size);

#endif  // D88FS_FILE_OUTPUT_H_
