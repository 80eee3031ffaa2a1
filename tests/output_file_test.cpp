// WriteOutputFile (cli/output_file.h) called as another command would call it: a new file, a
// replaced one, and a byte changed before the flush (through the options' beforeFlush), each
// with the unnamed file where the file system makes one and with the temporary name: the
// outcome, the file's bytes and nothing else left in the folder.
#include "cli/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "tests/image_builder.h"
#include "tests/temp_dir.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tasvek_test {

namespace {

using Files = std::map<std::string, Bytes>;

// Inverts byte 5 of the file, as a disk that gives back another byte would.
void FlipByte5(int fd) {
  unsigned char byte = 0;
#if defined(_WIN32)
  if (_lseeki64(fd, 5, SEEK_SET) == 5 && _read(fd, &byte, 1) == 1 &&
      _lseeki64(fd, 5, SEEK_SET) == 5) {
    byte = static_cast<unsigned char>(byte ^ 0xFF);
    static_cast<void>(_write(fd, &byte, 1));
  }
#else
  if (pread(fd, &byte, 1, 5) == 1) {
    byte = static_cast<unsigned char>(byte ^ 0xFF);
    static_cast<void>(pwrite(fd, &byte, 1, 5));
  }
#endif
}

struct WriteCase {
  const char* what;
  bool existing;  // a file of the name is there before
  bool flip;      // byte 5 changes before the flush
  OutputWrite outcome;
};

TEST(OutputFileTest, WritesWholeOrNotAtAllEitherWay) {
  const Bytes bytes = {'n', 'e', 'w', ' ', 'c', 'o', 'p', 'y', '\n'};
  const Bytes old = {'o', 'l', 'd'};
  const WriteCase cases[] = {
      {"a new file", false, false, OutputWrite::kWritten},
      {"a file replaced", true, false, OutputWrite::kWritten},
      {"a new file that does not read back", false, true, OutputWrite::kNotReadBack},
      {"a replaced file that does not read back", true, true, OutputWrite::kNotReadBack},
  };
  for (const bool unnamed : {true, false}) {
    for (const WriteCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", unnamed where allowed" : ", named"));
      TempDir dir;
      const std::string path = dir.File("out.bin");
      Files expected;
      if (c.existing) {
        WriteFile(path, old);
        expected["out.bin"] = old;
      }
      OutputOptions options;
      options.tempPrefix = ".test-";
      options.unnamedAllowed = unnamed;
      options.beforeFlush = c.flip ? FlipByte5 : nullptr;
      EXPECT_EQ(WriteOutputFile(path, bytes.data(), bytes.size(), options), c.outcome);
      if (c.outcome == OutputWrite::kWritten) {
        expected["out.bin"] = bytes;
      }
      EXPECT_EQ(FilesIn(dir.Path()), expected);
    }
  }
}

TEST(OutputFileTest, AFolderThatIsNotThereFailsWithItsReason) {
  TempDir dir;
  const Bytes bytes = {1, 2, 3};
  errno = 0;
  EXPECT_EQ(WriteOutputFile(dir.File("missing/out.bin"), bytes.data(), bytes.size()),
            OutputWrite::kFailed);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace

}  // namespace tasvek_test
