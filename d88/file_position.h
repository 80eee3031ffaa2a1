// 64-bit seeks and the reads on the image stream, the same on every host: a plain fseek
// takes a long, which is 32 bits on Windows.
#ifndef D88_FILE_POSITION_H_
#define D88_FILE_POSITION_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace d88 {
namespace detail {

// Moves to `position` bytes from the start of the file. False for a negative position or a
// failed seek.
bool SeekFromStart(std::FILE* file, std::int64_t position);

// Moves `distance` bytes forward from the current position. False on a failed seek.
bool SeekForward(std::FILE* file, std::uint32_t distance);

// Moves `distance` bytes forward over data that is not wanted, such as the data of a record
// that a scan passes: a short distance by reading through the stream's buffer (glibc's fseeko
// costs a system call even when it lands inside the buffer), a long one by a seek. False when
// the file ends before the distance does, or on a failed seek; the next read then fails too.
bool SkipForward(std::FILE* file, std::uint32_t distance);
// The longest distance that SkipForward reads rather than seeks: a sector of size code 0..5.
constexpr std::uint32_t kSkipByReading = 4096;

// The size of the file in bytes, found by a seek to its end; -1 when that fails. Leaves the
// position at the end.
std::int64_t FileSize(std::FILE* file);

// Reads up to `size` bytes at `position` from the file under `file`, without moving the
// stream's position or filling its buffer: a positioned read of the descriptor (on Windows a
// seek and read of it), one system call for a header. Use it before the stream itself has
// been read or positioned, whose idea of the file's position it would otherwise upset on
// Windows. Returns the bytes read, fewer than `size` where the file ends, or -1 when a read
// fails with an error (errno says which), also after some bytes.
std::int64_t ReadFileAt(std::FILE* file, std::int64_t position, void* dest, std::size_t size);

// std::fread without taking the stream's lock where the host allows: a stream that only one
// thread uses, such as the reader's own, needs none, and a scan reads thousands of headers.
inline std::size_t ReadBytes(void* bytes, std::size_t size, std::FILE* file) {
#if defined(__GLIBC__)
  return fread_unlocked(bytes, 1, size, file);
#else
  return std::fread(bytes, 1, size, file);
#endif
}

}  // namespace detail
}  // namespace d88

#endif  // D88_FILE_POSITION_H_
