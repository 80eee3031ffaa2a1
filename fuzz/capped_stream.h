// A stream that keeps what a command writes to it, up to a bound: a write past it fails as a
// write to a full disk does, so that a report that needs more ends in the command's error.
#ifndef FUZZ_CAPPED_STREAM_H_
#define FUZZ_CAPPED_STREAM_H_

#include <cstddef>
#include <cstdio>
#include <string>

struct CappedText {
  std::string text;
  std::size_t limit = 0;
};

// Opens a stream that appends to `out.text`; close it with fclose before reading the text.
std::FILE* OpenCapped(CappedText& out);

#endif  // FUZZ_CAPPED_STREAM_H_
