#include "d88/open_image_file.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace d88 {
namespace detail {

#if defined(_WIN32)

// Windows names no FIFO by a path that fopen takes; its named pipes open at once or fail.
std::FILE* OpenImageFile(const char* path) { return std::fopen(path, "rb"); }

std::FILE* OpenUnbufferedTwin(std::FILE* image) {
  const int fd = _dup(_fileno(image));
  std::FILE* twin = fd >= 0 ? _fdopen(fd, "rb") : nullptr;
  if (twin == nullptr) {
    if (fd >= 0) {
      _close(fd);
    }
    return nullptr;
  }
  static_cast<void>(std::setvbuf(twin, nullptr, _IONBF, 0));
  return twin;
}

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

std::FILE* OpenUnbufferedTwin(std::FILE* image) {
  const int fd = fcntl(fileno(image), F_DUPFD_CLOEXEC, 0);
  std::FILE* twin = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (twin == nullptr) {
    if (fd >= 0) {
      close(fd);
    }
    return nullptr;
  }
  // Unbuffered, a read of 688 bytes is one read of 688 bytes from the file.
  static_cast<void>(std::setvbuf(twin, nullptr, _IONBF, 0));
  return twin;
}

#endif

}  // namespace detail
}  // namespace d88
