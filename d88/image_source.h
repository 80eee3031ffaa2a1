// What the reader does with its ImageSource (d88_reader.h): the stream of an image file, or an
// image in memory, moved through alike: 64-bit positions counted from the start of the image,
// never negative, which may lie past its end, where reads give nothing.
#ifndef D88_IMAGE_SOURCE_H_
#define D88_IMAGE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "d88/d88_reader.h"
#include "d88/file_position.h"

namespace d88 {
namespace detail {

inline bool IsOpen(const ImageSource& source) { return source.inMemory || source.file != nullptr; }

// The image in memory, for reads from its start.
ImageSource MemorySource(const void* bytes, std::size_t size);

// Closes the file, or forgets the memory; afterwards nothing is open.
void Close(ImageSource& source);

// Moves to `position` bytes from the start. False for a negative position or a failed seek;
// a position past the end of an image in memory is kept, as a file's seek keeps it.
bool Seek(ImageSource& source, std::int64_t position);

// Moves `distance` bytes forward over bytes that are not wanted. False when the image ends
// before the distance does or a seek fails; the next read then gives nothing either.
bool Skip(ImageSource& source, std::uint32_t distance);

// Copies up to `size` bytes from the position on and moves past them. Returns the bytes
// copied: fewer than `size` where the image ends or a read fails.
std::size_t ReadMemory(ImageSource& source, void* dest, std::size_t size);
inline std::size_t Read(ImageSource& source, void* dest, std::size_t size) {
  return source.inMemory ? ReadMemory(source, dest, size) : ReadBytes(dest, size, source.file);
}

// The size of the image in bytes; -1 when the end of a file cannot be found. Moves the
// position of a file.
std::int64_t Size(ImageSource& source);

// Reads up to `size` bytes at `position`: in memory as Seek and Read do; from a file without
// the stream (ReadFileAt), so only before the stream is first read. Returns the bytes read,
// or -1 when a file's read fails with an error.
std::int64_t ReadAt(ImageSource& source, std::int64_t position, void* dest, std::size_t size);

}  // namespace detail
}  // namespace d88

#endif  // D88_IMAGE_SOURCE_H_
