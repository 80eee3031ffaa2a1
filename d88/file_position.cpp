#include "d88/file_position.h"

#include <sys/types.h>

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

}  // namespace detail
}  // namespace d88
