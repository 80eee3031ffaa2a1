// What every command's entry on bytes takes and where it speaks: an image or a file already in
// memory with the name a file of it would have, and the two streams.
#ifndef CLI_SOURCE_H_
#define CLI_SOURCE_H_

#include <cstddef>
#include <cstdio>
#include <string>

// The `size` bytes at `data` (kept alive by the caller while the command runs), named `name` in
// what is said of them, as a file that holds them would be named.
struct Source {
  std::string name;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Where a command's output goes (`out`) and its messages (`err`).
struct Io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

#endif  // CLI_SOURCE_H_
