// A pipe that already holds a few bytes, named by a path as a shell names the pipe of a
// process substitution, so that a program can be given a stream that opens but cannot be
// positioned.
#ifndef TESTS_PIPE_FILE_H_
#define TESTS_PIPE_FILE_H_

#if !defined(_WIN32)

#include <string>

#include "tests/image_builder.h"

namespace tasvek_test {

class PipeFile {
 public:
  // `bytes` should fit the pipe's buffer (a few kilobytes are safe): they are written before
  // anyone reads, and the writing end is closed after them.
  explicit PipeFile(const Bytes& bytes);
  ~PipeFile();
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;

  // "/dev/fd/N" for the reading end; a child process inherits it.
  const std::string& Path() const { return path; }

 private:
  int readEnd = -1;
  std::string path;
};

}  // namespace tasvek_test

#endif

#endif  // TESTS_PIPE_FILE_H_
