#include "d88/image_source.h"

#include <cstring>

namespace d88 {
namespace detail {

namespace {

// The bytes of the image in memory from the position on; 0 at or past its end.
std::size_t RemainingInMemory(const ImageSource& source) {
  const auto at = static_cast<std::uint64_t>(source.position);
  return at < source.size ? static_cast<std::size_t>(source.size - at) : 0;
}

}  // namespace

ImageSource MemorySource(const void* bytes, std::size_t size) {
  ImageSource source;
  source.bytes = static_cast<const unsigned char*>(bytes);
  source.size = size;
  source.inMemory = true;
  return source;
}

void Close(ImageSource& source) {
  if (source.file != nullptr) {
    // A stream that was only read loses nothing when its close fails.
    static_cast<void>(std::fclose(source.file));
  }
  source = ImageSource();
}

bool Seek(ImageSource& source, std::int64_t position) {
  if (!source.inMemory) {
    return SeekFromStart(source.file, position);
  }
  if (position < 0) {
    return false;
  }
  source.position = position;
  return true;
}

bool Skip(ImageSource& source, std::uint32_t distance) {
  if (!source.inMemory) {
    return SkipForward(source.file, distance);
  }
  const bool within = distance <= RemainingInMemory(source);
  // Positions stay far below 2^63: every one is a disk start below 64 x 2^32 plus 32-bit
  // steps, each followed by a read that fails past the end.
  source.position += distance;
  return within;
}

std::size_t ReadMemory(ImageSource& source, void* dest, std::size_t size) {
  const std::size_t remaining = RemainingInMemory(source);
  const std::size_t count = size < remaining ? size : remaining;
  if (count > 0) {
    std::memcpy(dest, source.bytes + source.position, count);
    source.position += static_cast<std::int64_t>(count);
  }
  return count;
}

std::int64_t Size(ImageSource& source) {
  return source.inMemory ? static_cast<std::int64_t>(source.size) : FileSize(source.file);
}

std::int64_t ReadAt(ImageSource& source, std::int64_t position, void* dest, std::size_t size) {
  if (!source.inMemory) {
    return ReadFileAt(source.file, position, dest, size);
  }
  return Seek(source, position) ? static_cast<std::int64_t>(ReadMemory(source, dest, size)) : -1;
}

}  // namespace detail
}  // namespace d88
