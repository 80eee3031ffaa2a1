// Opens an image file for binary reading without ever waiting: a FIFO that no process writes
// to would hold an open for reading until one does; and a twin stream for the header walk.
#ifndef D88_OPEN_IMAGE_FILE_H_
#define D88_OPEN_IMAGE_FILE_H_

#include <cstdio>

namespace d88 {
namespace detail {

// The file at `path` as a stream in mode "rb", or null with errno set: by the open, or ESPIPE
// for a FIFO or a socket, whose bytes cannot be positioned and whose open may wait.
std::FILE* OpenImageFile(const char* path);

// A second stream in mode "rb" on the file that `image` has open, without a buffer, for the
// walk over the disk headers: each header is then read alone, not with a whole buffer of the
// bytes around it. It shares the file's position with `image`, so use it before `image` has
// been read or positioned. Null when no such stream can be made.
std::FILE* OpenUnbufferedTwin(std::FILE* image);

}  // namespace detail
}  // namespace d88

#endif  // D88_OPEN_IMAGE_FILE_H_
