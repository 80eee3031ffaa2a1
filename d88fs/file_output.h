// The files get writes under DIR: each folder entered without following a link, each file
// written whole before it takes its name, never over what is not a regular file. A new name is
// given to a file that had none while it was written (Linux's O_TMPFILE), which no failure or
// signal can leave behind; a file replaced, or a new one where the file system makes no
// unnamed file, is written under a temporary name beside it and renamed. A failure removes the
// temporary file; so does any signal that can be caught, while the caller holds the commands'
// guard (cli/temporary_name_guard.h).
#ifndef D88FS_FILE_OUTPUT_H_
#define D88FS_FILE_OUTPUT_H_

#include <cstddef>
#include <string>

// Whether a folder makes files of no name and how they are named: found by its first new file
// (a folder entered starts from its parent's finding), so that a file system without them costs
// one refused open, not one a file.
enum class UnnamedFiles { kUntried, kByDescriptor, kThroughProc, kNone };

// A folder written into: open on POSIX (its descriptor), its path for messages and, on
// Windows, for the writes.
struct OutputFolder {
  int fd = -1;
  std::string path;
  UnnamedFiles unnamed = UnnamedFiles::kUntried;
};

// Opens DIR itself, which must be a folder (a link to one is the user's choice). False with
// errno set.
bool OpenOutputFolder(const std::string& path, OutputFolder& folder);

// Enters the folder `name` of `parent`, making it when it is not there. False with errno set
// (ELOOP when it is a link, ENOTDIR when something else) when it is no folder of its own.
bool EnterOutputFolder(const OutputFolder& parent, const std::string& name, OutputFolder& child);

void CloseOutputFolder(OutputFolder& folder);

// What `name` in `folder` is now, the link itself where it is one, and which file it is
// (device and inode; `identified` false where the host does not tell them), with its
// permissions, owner and group for a file that replaces it.
enum class PlaceKind { kNone, kRegular, kOther };
struct PlaceFacts {
  PlaceKind kind = PlaceKind::kNone;
  bool identified = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  unsigned int mode = 0;  // the permission bits
  unsigned long long owner = 0;
  unsigned long long group = 0;
};
PlaceFacts FactsOfPlace(const OutputFolder& folder, const std::string& name);

// Which file `path` leads to, links followed; `identified` false where it cannot be found out
// or the host does not tell it (then the reader's IsOpenImage decides).
PlaceFacts FactsOfFile(const std::string& path);

// Writes the `size` bytes as `name` of `folder` where that name is free, as a file of no name
// linked to it once whole; no failure or signal leaves anything. kNameTaken where it is not
// free (nothing is replaced); kNoUnnamedFile, with nothing written, where the folder makes no
// unnamed file (not on Linux, or its file system does not); kFailed with errno set.
enum class NewFileWrite { kWritten, kNameTaken, kNoUnnamedFile, kFailed };
NewFileWrite WriteNewFile(OutputFolder& folder, const std::string& name, const unsigned char* bytes,
                          std::size_t size);

// Writes the `size` bytes as `name` in `folder`, where FactsOfPlace found `there`: where the
// name is free, a file of no name linked to it once written (EEXIST when the name was taken
// meanwhile: nothing is replaced); else, or where the folder makes no unnamed file, a new file
// beside it renamed over the regular file there, whose permissions it keeps (and its owner and
// group, where the process may give them). False with errno set, and no file left, on failure.
bool WriteWholeFile(OutputFolder& folder, const std::string& name, const PlaceFacts& there,
                    const unsigned char* bytes, std::size_t size);

#endif  // D88FS_FILE_OUTPUT_H_
