#include "survey/image_in_memory.h"

#include <algorithm>
#include <climits>
#include <cstddef>

bool HoldInMemory(D88Reader& reader, std::vector<unsigned char>& bytes) {
  const std::int64_t size = reader.GetImageSize();
  const int diskCount = reader.GetDiskCount();
  // A device such as /dev/zero gives a size of 0 however many headers the walk read from it.
  if (size <= 0 || size > kMaxImageInMemory ||
      (diskCount > 0 && size < reader.GetDiskStart(diskCount - 1) + d88::kHeaderSize)) {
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
