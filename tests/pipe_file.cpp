#include "tests/pipe_file.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

namespace tasvek_test {

PipeFile::PipeFile(const Bytes& bytes) {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) {
    return;
  }
  const int writeEnd = ends[1];
  readEnd = ends[0];
  path = "/dev/fd/" + std::to_string(readEnd);
  // Nobody reads yet, so the writing end must not wait: bytes past the pipe's buffer are
  // dropped, which a test then sees in what is read.
  static_cast<void>(fcntl(writeEnd, F_SETFL, O_NONBLOCK));
  static_cast<void>(write(writeEnd, bytes.data(), bytes.size()));
  close(writeEnd);
}

PipeFile::~PipeFile() {
  if (readEnd >= 0) {
    close(readEnd);
  }
}

}  // namespace tasvek_test

#endif
