// 64-bit seeks on the image stream, the same on every host: a plain fseek takes a long,
// which is 32 bits on Windows.
#ifndef D88_FILE_POSITION_H_
#define D88_FILE_POSITION_H_

#include <cstdint>
#include <cstdio>

// Moves to `position` bytes from the start of the file. False for a negative position or a
// failed seek.
bool SeekFromStart(std::FILE* file, std::int64_t position);

// Moves `distance` bytes forward from the current position. False on a failed seek.
bool SeekForward(std::FILE* file, std::uint32_t distance);

#endif  // D88_FILE_POSITION_H_
