// A file the user named, written whole or not at all: the bytes go to a new file in its
// folder, are flushed to the disk and read back whole, byte for byte, and only then does the
// file take its name, replacing what was there in one rename. Where the file system allows,
// the new file has no name at all until it is proved (Linux's O_TMPFILE); else it has a short
// temporary name beside the file, removed on any failure and on every signal that can be
// caught (the commands' guard, temporary_name_guard.h), so that the name is either the new file or
// what it was before, and nothing else is left. Nothing here prints: the caller says what failed,
// in its own words.
//
// Any command may write its output so: d88put its copy of an image, another command a copy
// made otherwise. The interface knows no command.
#ifndef CLI_OUTPUT_FILE_H_
#define CLI_OUTPUT_FILE_H_

#include <cstddef>
#include <string>

// What an existing file of the name is: nothing yet, a regular file (to be replaced), or
// anything else (a directory, a device, a FIFO, a socket), which is never replaced. Links are
// followed: a link to a device is taken for the device.
enum class OutputKind { kNone, kRegular, kOther };
OutputKind KindOfOutput(const std::string& path);

// How a write ended. On any end but kWritten, the name is as it was and no file is left.
enum class OutputWrite {
  kWritten,
  kFailed,       // the file could not be made, written, flushed or named: errno says why
  kNotReadBack,  // written and flushed, it did not read back as the bytes given
};

struct OutputOptions {
  // The start of the temporary name, where one is needed: "<folder>/<prefix><pid>-<n>", short
  // enough beside any name the system allows. A command names itself, e.g. ".d88put-".
  const char* tempPrefix = ".tmp-";
  // False: a temporary name even where an unnamed file could be made (for tests of that way).
  bool unnamedAllowed = true;
  // For tests: called with the new file's descriptor (open for reading and writing) once
  // every byte is written, before the flush and the read-back.
  void (*beforeFlush)(int fd) = nullptr;
};

// Writes the `size` bytes at `bytes` as the file `path`, a new one or replacing a regular
// file, which keeps its permissions (and its owner and group, where the process may give
// them: as root). A symbolic link of that name is replaced, not the file it leads to. Signals
// that were ignored stay ignored; the handlers of the others are those they were before, once
// it returns.
OutputWrite WriteOutputFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                            const OutputOptions& options = OutputOptions());

#endif  // CLI_OUTPUT_FILE_H_
