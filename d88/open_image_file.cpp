#include "d88/open_image_file.h"

#include <cerrno>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88 {
namespace detail {

#if defined(_WIN32)

// Windows names no FIFO by a path that fopen takes; its named pipes open at once or fail.
std::FILE* OpenImageFile(const char* path) { return std::fopen(path, "rb"); }

#else

std::FILE* OpenImageFile(const char* path) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer; with it the open returns at once,
  // and the file's kind tells whether it can be an image at all.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    const int error = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? ESPIPE : errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  // Reads of a device such as /dev/zero must wait for their bytes as plain reads do.
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* file =
      flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

#endif

}  // namespace detail
}  // namespace d88
