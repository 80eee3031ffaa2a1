// Opens an image file for binary reading without ever waiting: a FIFO that no process writes
// to would hold an open for reading until one does.
#ifndef D88_OPEN_IMAGE_FILE_H_
#define D88_OPEN_IMAGE_FILE_H_

#include <cstdio>

namespace d88 {
namespace detail {

// The file at `path` as a stream in mode "rb", or null with errno set: by the open, or ESPIPE
// for a FIFO or a socket, whose bytes cannot be positioned and whose open may wait.
std::FILE* OpenImageFile(const char* path);

}  // namespace detail
}  // namespace d88

#endif  // D88_OPEN_IMAGE_FILE_H_
