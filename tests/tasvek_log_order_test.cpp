// tasvek with its standard output in a file, as in a log: each progress line is in the file
// before the file it names is created, and a FIFO without a writer is refused at once.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

namespace {

// Closes a descriptor on every way out of a test, a failed assertion's too.
class ClosedAtEnd {
 public:
  explicit ClosedAtEnd(int fd) : fd(fd) {}
  ~ClosedAtEnd() {
    if (fd >= 0) {
      close(fd);
    }
  }
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

 private:
  int fd;
};

std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// "PROG" is a FIFO whose buffer holds less than PROG: tasvek waits in its write of PROG until
// the test reads, so what the log holds once PROG's first bytes arrive is what tasvek wrote
// before it created PROG, and nothing of the files after it.
TEST(TasvekLogOrderTest, EachProgressLineIsInTheLogBeforeItsFileIsCreated) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the command is started here without the launcher";
  }
  TempDir dir;
  WriteFile(dir.Path() / "image.d88", BuildDisk(CutTracksOnly('A')));
  const std::string fifo = dir.File("PROG");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const ClosedAtEnd fifoClosed(fd);
  ASSERT_GE(fd, 0);
#if defined(F_SETPIPE_SZ)
  static_cast<void>(fcntl(fd, F_SETPIPE_SZ, 4096));
#endif
  const std::string log = dir.File("log");

  posix_spawn_file_actions_t actions;
  ASSERT_EQ(posix_spawn_file_actions_init(&actions), 0);
  ASSERT_EQ(posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600),
            0);
  const std::string image = dir.File("image.d88");
  const std::string program = TASVEK_PATH;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(image.c_str()), nullptr};
  // The child writes its files into the working directory it starts in.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  std::filesystem::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  pollfd ready{fd, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 10000), 1);
  EXPECT_EQ(ReadText(log), "cutting ... PROG\n");
  // The rest of PROG, until tasvek closes it.
  static_cast<void>(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK));
  char buffer[4096];
  std::size_t got = 0;
  for (ssize_t n = 0; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(got, 47104u);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadText(log), "cutting ... PROG\ncutting ... OP\ncutting ... CAST\n");
}

// A FIFO that no process writes to: both commands refuse it at once instead of waiting.
TEST(TasvekLogOrderTest, AFifoWithoutAWriterIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo.d88").c_str(), 0600), 0);
  const ProcessResult tasvek = RunProcess(TASVEK_PATH, {"fifo.d88"}, dir.Path());
  EXPECT_EQ(tasvek.exitStatus, 1);
  EXPECT_EQ(tasvek.out, "");
  EXPECT_EQ(tasvek.err,
            "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82"
            "\xAB\x82\xDC\x82\xB9\x82\xF1.\n");
  const ProcessResult info = RunProcess(D88INFO_PATH, {"fifo.d88"}, dir.Path());
  EXPECT_EQ(info.exitStatus, 1);
  EXPECT_EQ(info.out, "");
  EXPECT_EQ(info.err, "d88info: cannot open fifo.d88: Illegal seek\n");
}

}  // namespace

}  // namespace tasvek_test

#endif
