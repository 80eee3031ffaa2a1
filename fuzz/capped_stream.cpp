/*
 * Backs a stdio stream with a caller's CappedText, which must outlive the stream.
 */
#include "fuzz/capped_stream.h"

#include <sys/types.h>

#include <cerrno>

#include "fuzz/fuzz_check.h"

namespace {

ssize_t WriteCapped(void* cookie, const char* data, std::size_t size) {
  CappedText& out = *static_cast<CappedText*>(cookie);
  // Writes are taken whole or not at all: with limit 10 and 8 bytes held, 3 more leave text
  // unchanged.
  if (size > out.limit - out.text.size()) {
    errno = ENOSPC;
    return -1;
  }
  out.text.append(data, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

std::FILE* OpenCapped(CappedText& out) {
  const cookie_io_functions_t calls{nullptr, WriteCapped, nullptr, nullptr};
  std::FILE* file = fopencookie(&out, "w", calls);
  Require(file != nullptr, "a capped stream can be opened");
  return file;
}
