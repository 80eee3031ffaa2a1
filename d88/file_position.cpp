#include "d88/file_position.h"

#include <sys/types.h>

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace d88 {
namespace detail {
namespace {

bool Seek(std::FILE* file, std::int64_t offset, int origin) {
#if defined(_WIN32)
  return _fseeki64(file, offset, origin) == 0;
#else
  static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed");
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

// The most that one read asks for: _read takes an unsigned int.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

}  // namespace

bool SeekFromStart(std::FILE* file, std::int64_t position) {
  return position >= 0 && Seek(file, position, SEEK_SET);
}

bool SeekForward(std::FILE* file, std::uint32_t distance) {
  return Seek(file, std::int64_t{distance}, SEEK_CUR);
}

bool SkipForward(std::FILE* file, std::uint32_t distance) {
  if (distance > kSkipByReading) {
    return SeekForward(file, distance);
  }
  unsigned char discarded[kSkipByReading];
  return ReadBytes(discarded, distance, file) == distance;
}

std::int64_t FileSize(std::FILE* file) {
  if (!Seek(file, 0, SEEK_END)) {
    return -1;
  }
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

std::int64_t ReadFileAt(std::FILE* file, std::int64_t position, void* dest, std::size_t size) {
  if (position < 0) {
    errno = EINVAL;
    return -1;
  }
  auto* bytes = static_cast<unsigned char*>(dest);
  std::size_t done = 0;
#if defined(_WIN32)
  const int fd = _fileno(file);
  if (_lseeki64(fd, position, SEEK_SET) < 0) {
    return -1;
  }
#else
  const int fd = fileno(file);
#endif
  // A read may stop short of what was asked before the end of the file (a signal, a device);
  // only a read of nothing is the end.
  while (done < size) {
    const std::size_t want = size - done < kLargestRead ? size - done : kLargestRead;
#if defined(_WIN32)
    const int got = _read(fd, bytes + done, static_cast<unsigned int>(want));
#else
    const ssize_t got = pread(fd, bytes + done, want,
                              static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) {
      continue;
    }
#endif
    if (got < 0) {
      return -1;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace detail
}  // namespace d88
