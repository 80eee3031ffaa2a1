// d88put's OUTPUT: written whole or not at all. Its mode and a long name, on any POSIX host;
// and on Linux, under the faults that tests/output_trials.cpp brings about in the process (a
// byte changed before the flush, a failed write, a signal while it writes), both with the
// unnamed file that the file system gives and with the temporary name used where it gives none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/put_files.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace tasvek_test {

namespace {

// OUTPUT's mode, its name and the signals are POSIX's; on Windows the commands' tests cover it.
#if !defined(_WIN32)

namespace fs = std::filesystem;

using Files = std::map<std::string, Bytes>;

const char kImageName[] = "image.d88";
const Bytes kOldOutput = {'o', 'l', 'd'};
const std::string kPutProg = "putting ... PROG\nPROG: 184 sectors, 184 changed\n";

Bytes Image() { return BuildDisk(CutTracksOnly('A')); }

// A folder holding the image, PROG and an old OUTPUT named `output`.
struct PutFolder {
  TempDir dir;
  Files before;
  explicit PutFolder(const std::string& output) {
    WriteFile(dir.Path() / kImageName, Image());
    WriteFile(dir.Path() / "PROG", kNewProg);
    WriteFile(dir.Path() / output, kOldOutput);
    before = FilesIn(dir.Path());
  }
};

// The copy d88put writes of Image() with kNewProg, made in a folder of its own.
Bytes ExpectedCopy() {
  PutFolder folder("old.d88");
  const ProcessResult result = RunProcess(D88PUT_PATH, {kImageName, "copy.d88"}, folder.dir.Path());
  EXPECT_EQ(result.exitStatus, 0);
  return ReadFile(folder.dir.Path() / "copy.d88");
}

mode_t ModeOf(const fs::path& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(D88PutOutputTest, AReplacedOutputKeepsItsModeAndANewOneTakesTheUmask) {
  const Bytes copy = ExpectedCopy();
  for (const mode_t mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    PutFolder folder("out.d88");
    ASSERT_EQ(chmod((folder.dir.Path() / "out.d88").c_str(), mode), 0);
    const ProcessResult result =
        RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ModeOf(folder.dir.Path() / "out.d88"), mode);
    EXPECT_EQ(ReadFile(folder.dir.Path() / "out.d88"), copy);
  }
  // Only root may give a file to another owner; d88put run as root keeps the old one's.
  if (geteuid() == 0) {
    PutFolder folder("out.d88");
    ASSERT_EQ(chown((folder.dir.Path() / "out.d88").c_str(), 1234, 2345), 0);
    const ProcessResult result =
        RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
    EXPECT_EQ(result.exitStatus, 0);
    struct stat info = {};
    ASSERT_EQ(stat((folder.dir.Path() / "out.d88").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 2345u);
  }
  const mode_t umaskWas = umask(027);
  PutFolder folder("old.d88");
  const ProcessResult result = RunProcess(D88PUT_PATH, {kImageName, "new.d88"}, folder.dir.Path());
  static_cast<void>(umask(umaskWas));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ModeOf(folder.dir.Path() / "new.d88"), 0640u);
}

// The longest names a POSIX file system takes are 255 bytes: the temporary name is short and
// needs no room beside OUTPUT's. (Windows bounds the whole path instead, at 260.)
TEST(D88PutOutputTest, AnOutputOf249CharactersIsWritten) {
  const Bytes copy = ExpectedCopy();
  const std::string name = std::string(245, 'n') + ".d88";
  ASSERT_EQ(name.size(), 249u);
  PutFolder folder("old.d88");
  const ProcessResult result = RunProcess(D88PUT_PATH, {kImageName, name}, folder.dir.Path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  Files expected = folder.before;
  expected[name] = copy;
  EXPECT_EQ(FilesIn(folder.dir.Path()), expected);
}

#if defined(OUTPUT_TRIALS_PATH)

// The trial's variables, and the preloaded library, for the processes started while it lives.
class Trial {
 public:
  Trial(bool named, std::vector<std::pair<std::string, std::string>> variables)
      : variables(std::move(variables)) {
    if (named) {
      this->variables.emplace_back("TASVEK_TRIAL_NO_TMPFILE", "1");
    }
    this->variables.emplace_back("LD_PRELOAD", OUTPUT_TRIALS_PATH);
    // A sanitized d88put wants its runtime first; the trial's library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    asanWas = asan != nullptr ? asan : "";
    hadAsan = asan != nullptr;
    this->variables.emplace_back(
        "ASAN_OPTIONS", asanWas + (asanWas.empty() ? "" : ":") + "verify_asan_link_order=0");
    for (const auto& [name, value] : this->variables) {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~Trial() {
    for (const auto& variable : variables) {
      unsetenv(variable.first.c_str());
    }
    if (hadAsan) {
      setenv("ASAN_OPTIONS", asanWas.c_str(), 1);
    }
  }
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> variables;
  std::string asanWas;
  bool hadAsan = false;
};

bool Launched() { return std::getenv("TASVEK_TEST_LAUNCHER") != nullptr; }

const char* WayName(bool named) { return named ? "a temporary name" : "an unnamed file"; }

// A byte of the copy changed after it was written and before it was flushed, anywhere in the
// file: the copy does not read back byte for byte, OUTPUT stays as it was and nothing is left.
TEST(D88PutOutputTest, AByteChangedBeforeTheFlushIsRefused) {
  if (Launched()) {
    GTEST_SKIP() << "the trials preload a library into d88put itself";
  }
  const std::size_t size = Image().size();
  const std::pair<const char*, std::size_t> bytes[] = {
      {"the disk name", 0x00},
      {"the write-protect byte", 0x1A},
      {"the media type", 0x1B},
      {"the disk size", 0x1D},
      {"track 2's offset", 0x20 + 4 * 2},
      {"the ID of OP's last sector", RecordAt(36, 3) + 2},
      {"a data byte of PROG's", RecordAt(5, 9) + 16 + 7},
      {"a sector no run passes", RecordAt(36, 16) + 16},
      {"the last byte", size - 1},
  };
  for (const bool named : {false, true}) {
    for (const auto& [what, at] : bytes) {
      SCOPED_TRACE(std::string(what) + ", " + WayName(named));
      PutFolder folder("out.d88");
      const Trial trial(named, {{"TASVEK_TRIAL_FLIP_AT", std::to_string(at)}});
      const ProcessResult result =
          RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.out, StreamText(kPutProg));
      EXPECT_EQ(result.err, StreamText("d88put: the copy written does not read back byte for "
                                       "byte; out.d88 not written\n"));
      EXPECT_EQ(FilesIn(folder.dir.Path()), folder.before) << "nothing is left";
    }
  }
}

TEST(D88PutOutputTest, AFailedWriteLeavesNothing) {
  if (Launched()) {
    GTEST_SKIP() << "the trials preload a library into d88put itself";
  }
  for (const bool named : {false, true}) {
    SCOPED_TRACE(WayName(named));
    PutFolder folder("out.d88");
    const Trial trial(named, {{"TASVEK_TRIAL_WRITE_ERROR", "28"}});  // ENOSPC
    const ProcessResult result =
        RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, StreamText(kPutProg));
    EXPECT_EQ(result.err, StreamText("d88put: cannot write out.d88: No space left on device\n"));
    EXPECT_EQ(FilesIn(folder.dir.Path()), folder.before) << "nothing is left";
  }
}

// A signal that ends the process while the copy is written: OUTPUT stays as it was and no
// temporary file is left. No core file is made, so that none is left either.
TEST(D88PutOutputTest, ASignalWhileWritingLeavesNothing) {
  if (Launched()) {
    GTEST_SKIP() << "the trials preload a library into d88put itself";
  }
  struct rlimit coreWas = {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &coreWas), 0);
  struct rlimit noCore = coreWas;
  noCore.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                         SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ, SIGRTMIN};
  for (const bool named : {false, true}) {
    for (const int signal : signals) {
      SCOPED_TRACE(std::string("signal ") + std::to_string(signal) + ", " + WayName(named));
      PutFolder folder("out.d88");
      const Trial trial(named, {{"TASVEK_TRIAL_SIGNAL", std::to_string(signal)}});
      const ProcessResult result =
          RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
      EXPECT_EQ(result.exitStatus, -1) << "the signal ends it";
      EXPECT_EQ(FilesIn(folder.dir.Path()), folder.before) << "nothing is left";
    }
  }
  static_cast<void>(setrlimit(RLIMIT_CORE, &coreWas));
}

// nohup's SIGHUP, ignored when d88put starts, stays ignored: the copy is written.
TEST(D88PutOutputTest, AnIgnoredHangupStaysIgnored) {
  if (Launched()) {
    GTEST_SKIP() << "the trials preload a library into d88put itself";
  }
  const Bytes copy = ExpectedCopy();
  for (const bool named : {false, true}) {
    SCOPED_TRACE(WayName(named));
    PutFolder folder("out.d88");
    const Trial trial(named, {{"TASVEK_TRIAL_SIGNAL", std::to_string(SIGHUP)}});
    const auto hangupWas = std::signal(SIGHUP, SIG_IGN);
    const ProcessResult result =
        RunProcess(D88PUT_PATH, {kImageName, "out.d88"}, folder.dir.Path());
    static_cast<void>(std::signal(SIGHUP, hangupWas));
    EXPECT_EQ(result.exitStatus, 0);
    Files expected = folder.before;
    expected["out.d88"] = copy;
    EXPECT_EQ(FilesIn(folder.dir.Path()), expected);
  }
}

// PROG swapped for a FIFO between the look at the folder and the open: opened without
// waiting and looked at once open, it is refused at once.
TEST(D88PutOutputTest, AFileSwappedForAFifoIsRefusedAtOnce) {
  if (Launched()) {
    GTEST_SKIP() << "the trials preload a library into d88put itself";
  }
  PutFolder folder("out.d88");
  fs::create_directory(folder.dir.Path() / "in");
  WriteFile(folder.dir.Path() / "in" / "PROG", kNewProg);
  ASSERT_EQ(mkfifo((folder.dir.Path() / "fifo").c_str(), 0600), 0);
  const Trial trial(false, {{"TASVEK_TRIAL_SWAP", "PROG:fifo"}});
  const ProcessResult result =
      RunProcess(D88PUT_PATH, {"--from", "in", kImageName, "out.d88"}, folder.dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, StreamText("d88put: in/PROG is not a regular file\n"));
  EXPECT_EQ(ReadFile(folder.dir.Path() / "out.d88"), kOldOutput);
}

#endif  // OUTPUT_TRIALS_PATH

#endif  // !_WIN32

}  // namespace

}  // namespace tasvek_test
