#include "survey/image_in_memory.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define TASVEK_MAPS_FILES 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Whether `size` bytes may hold the image the reader walked: none is 0 or above the limit, and
// a device such as /dev/zero gives a size of 0 however many headers the walk read from it.
bool FitsInMemory(const D88Reader& reader, std::int64_t size) {
  const int diskCount = reader.GetDiskCount();
  return size > 0 && size <= kMaxImageInMemory &&
         (diskCount <= 0 || size >= reader.GetDiskStart(diskCount - 1) + d88::kHeaderSize);
}

}  // namespace

bool HoldInMemory(D88Reader& reader, std::vector<unsigned char>& bytes) {
  const std::int64_t size = reader.GetImageSize();
  if (!FitsInMemory(reader, size)) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::int64_t got = 0;
  while (got < size) {
    const int want = static_cast<int>(std::min<std::int64_t>(size - got, INT_MAX));
    const int n = reader.ReadImageBytes(got, bytes.data() + got, want);
    if (n <= 0) {
      break;
    }
    got += n;
  }
  // From here on the reader reads the bytes as they were read, a file changed meanwhile too.
  if (got != size || !reader.OpenMemory(bytes.data(), bytes.size())) {
    bytes.clear();
    return false;
  }
  return true;
}

bool MapInMemory(D88Reader& reader, const char* path, MappedImage& mapped) {
  mapped = MappedImage{};
#if defined(TASVEK_MAPS_FILES)
  // O_NONBLOCK: a FIFO put at the path since the reader opened it is refused below, not waited on.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info = {};
  void* at = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      FitsInMemory(reader, static_cast<std::int64_t>(info.st_size))) {
    at = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (at == MAP_FAILED) {
    return false;
  }
  mapped.bytes = static_cast<const unsigned char*>(at);
  mapped.size = static_cast<std::size_t>(info.st_size);
  return true;
#else
  static_cast<void>(reader);
  static_cast<void>(path);
  return false;
#endif
}

void UnmapImage(MappedImage& mapped) {
#if defined(TASVEK_MAPS_FILES)
  if (mapped.bytes != nullptr) {
    // The mapping was made writable by no one: munmap takes a pointer that is not const.
    // cppcheck takes the one unmapping for two.
    // cppcheck-suppress doubleFree
    static_cast<void>(munmap(const_cast<unsigned char*>(mapped.bytes), mapped.size));
  }
#endif
  mapped = MappedImage{};
}
