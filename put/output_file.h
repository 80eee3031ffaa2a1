// OUTPUT written whole or not at all: the bytes go to a new file beside it under a temporary
// name, are flushed to the disk, and only then is the file renamed to OUTPUT. A failure, or
// an interrupt, hangup or termination signal before the rename, removes the temporary file,
// so that OUTPUT is either the new file or what it was before.
#ifndef PUT_OUTPUT_FILE_H_
#define PUT_OUTPUT_FILE_H_

#include <cstddef>
#include <string>

// What an existing OUTPUT is: nothing yet, a regular file (to be replaced), or anything else
// (a directory, a device, a FIFO, a socket), which is never replaced.
enum class OutputKind { kNone, kRegular, kOther };
// Links are followed: a link to a device is taken for the device.
OutputKind KindOfOutput(const std::string& path);

// Writes `size` bytes to a new file beside `path` and flushes it to the disk; on success
// `tempPath` names it and it is removed on a signal until CommitOutput or DiscardOutput. False
// with errno set, and no file left, when it cannot be created or written.
bool WriteTempBeside(const std::string& path, const unsigned char* bytes, std::size_t size,
                     std::string& tempPath);

// Renames the temporary file to `path`, replacing what was there (a link is replaced, not the
// file it leads to). False with errno set, and the temporary file removed, on failure.
bool CommitOutput(const std::string& tempPath, const std::string& path);

// Removes the temporary file.
void DiscardOutput(const std::string& tempPath);

#endif  // PUT_OUTPUT_FILE_H_
