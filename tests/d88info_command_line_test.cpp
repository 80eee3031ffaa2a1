// d88info's command line as a process: its options, its messages and exit status for images
// that cannot be opened or reports that cannot be written, and several images in one run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "info/d88info_command.h"
#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/pipe_file.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "Usage: d88info [--json] [--softlist FILE]... [--dat FILE]... [--summary] IMAGE...\n"
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "An archive (ZIP, gzip ...) is reported member by member.\n"
    "\n"
    "  --json           one JSON document for each image, one a line\n"
    "  --softlist FILE  name the images that this software list holds as known dumps\n"
    "  --dat FILE       name the images that this DAT file holds as known dumps\n"
    "  --summary        end with the totals: images, known, unknown, not D88, damaged\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options: every later argument is an image\n";

TEST(D88InfoCommandLineTest, ReadsItsOptionsAndRefusesAWrongCommandLine) {
  struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string usage = kUsage;
#if defined(_WIN32)
  // Windows refuses control characters in a file name before it looks for the file.
  const std::string badNameReason = "Invalid argument";
#else
  const std::string badNameReason = "No such file or directory";
#endif
  const CommandCase cases[] = {
      {{}, 1, "", usage},
      {{"--json"}, 1, "", usage},
      {{kImageName, "--softlist"}, 1, "", "d88info: --softlist needs a FILE\n" + usage},
      {{"--frob", kImageName}, 1, "", "d88info: unknown option --frob\n" + usage},
      {{kImageName, "-x\x1B"}, 1, "", "d88info: unknown option -x\\x1B\n" + usage},
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, std::string("d88info ") + TASVEK_VERSION + "\n", ""},
      {{"missing.d88"}, 1, "", "d88info: cannot open missing.d88: No such file or directory\n"},
      {{"--", "--json"}, 1, "", "d88info: cannot open --json: No such file or directory\n"},
      {{"-"}, 1, "", "d88info: cannot open -: No such file or directory\n"},
      {{"\x1B]0;x\x07.d88"},
       1,
       "",
       "d88info: cannot open \\x1B]0;x\\x07.d88: " + badNameReason + "\n"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    const Bytes image = BuildDisk(StandardDisk('A', 80));
    WriteFile(dir.Path() / kImageName, image);
    const ProcessResult result = RunProcess(D88INFO_PATH, c.args, dir.Path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{kImageName, image}}));
  }
}

TEST(D88InfoCommandLineTest, AFileThatOpensButCannotBeReadIsNoImage) {
  TempDir dir;
  fs::create_directory(dir.Path() / "folder.d88");
#if defined(_WIN32)
  // Windows refuses to open a directory as a file in the first place.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder.d88", "d88info: cannot open folder.d88: Permission denied\n"}};
#else
  const PipeFile pipe(BuildDisk(DiskData{}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder.d88", "d88info: cannot open folder.d88: Is a directory\n"},
      {pipe.Path(), "d88info: cannot open " + pipe.Path() + ": Illegal seek\n"}};
#endif
  for (const auto& [path, err] : cases) {
    SCOPED_TRACE(path);
    const ProcessResult result = RunProcess(D88INFO_PATH, {path}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, StreamText(err));
    EXPECT_EQ(FilesIn(dir.Path()), (std::map<std::string, Bytes>{{"folder.d88", {}}}));
  }
}

// An empty file is no image: its whole report is the line that says so, and the file's digests.
TEST(D88InfoCommandLineTest, AnEmptyFileIsNoImage) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, {});
  const ProcessResult text = RunProcess(D88INFO_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(WithoutDigests(PlainText(text.out)),
            "image: image.d88\nformat: not a D88 image (empty file)\n");
  EXPECT_NE(text.out.find(StreamText("\ndata sha1: not computed, the file is no D88 image\n")),
            std::string::npos);
  const ProcessResult json = RunProcess(D88INFO_PATH, {"--json", kImageName}, dir.Path());
  EXPECT_EQ(json.exitStatus, 0);
  std::string document = PlainText(json.out);
  const std::size_t digests = document.find(",\"member\":null,");
  const std::size_t disks = document.find(",\"disks\":");
  ASSERT_LT(digests, disks) << document;
  document.erase(digests, disks - digests);
  EXPECT_EQ(
      document,
      "{\"image\":\"image.d88\",\"image_hex\":null,\"format\":\"not_d88\","
      "\"container\":null,\"raw_geometry\":null,\"disk_count\":0,\"disks\":[],\"cut_read\":false,"
      "\"cut_note\":null,\"cut_needs_unpacking\":false,\"cut\":[],\"notes\":[],\"problems\":[]}"
      "\n");
}

TEST(D88InfoCommandLineTest, AnImageWithoutACompleteDiskHeaderHasNoDisks) {
  // A name, as a header of only zero bytes is no disk at all.
  Bytes header(687, 0);
  header[0] = 'A';
  const ProcessResult result = RunInfo(header);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            "image: image.d88\n"
            "format: D88\n"
            "disks: 0\n"
            "\n"
            "cut by tasvek from disk 0\n"
            "  PROG: track 2 sector 1, 47104 bytes: passed over, sector C 1 H 0 R 1 N 1 of track "
            "2 cannot be read, no file: the image has no disk 0\n"
            "  OP: track 35 sector 15, 1280 bytes: passed over, sector C 17 H 1 R 15 N 1 of track "
            "35 cannot be read, no file: the image has no disk 0\n"
            "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track "
            "34 cannot be read, no file: the image has no disk 0\n");
}

#if defined(__linux__)
TEST(D88InfoCommandLineTest, AReportThatCannotBeWrittenIsAFailure) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the shell that redirects the output cannot run under the launcher";
  }
  TempDir dir;
  WriteFile(dir.Path() / kImageName, BuildDisk(StandardDisk('A', 80)));
  const ProcessResult result = RunProcess(
      "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", D88INFO_PATH, kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "d88info: cannot write the report: No space left on device\n");
}
#endif

TEST(D88InfoCommandLineTest, ReportsSeveralImagesInTurn) {
  TempDir dir;
  const Bytes first = FieldsImage();
  const Bytes second = BuildDisk(SmallDisk());
  WriteFile(dir.Path() / "a.d88", first);
  WriteFile(dir.Path() / "b.d88", second);
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "JSON" : "text");
    std::vector<std::string> options;
    if (json) {
      options.emplace_back("--json");
    }
    const auto run = [&](std::vector<std::string> images) {
      std::vector<std::string> args = options;
      args.insert(args.end(), images.begin(), images.end());
      return RunProcess(D88INFO_PATH, args, dir.Path());
    };
    const ProcessResult a = run({"a.d88"});
    const ProcessResult b = run({"b.d88"});
    const ProcessResult both = run({"a.d88", "missing.d88", "b.d88"});
    EXPECT_EQ(both.exitStatus, 1);
    // Text reports are separated by a blank line; JSON documents are one a line.
    EXPECT_EQ(both.out, a.out + (json ? "" : StreamText("\n")) + b.out);
    EXPECT_EQ(both.err,
              StreamText("d88info: cannot open missing.d88: No such file or directory\n"));
    EXPECT_EQ(a.out.rfind(StreamText(json ? "{\"image\":\"a.d88\","
                                          : "image: a.d88\nformat: D88\ndisks: 1\n"),
                          0),
              0u);
    if (json) {
      EXPECT_TRUE(IsJsonLines(PlainText(both.out)));
      EXPECT_EQ(JsonValues(PlainText(both.out), "image"),
                (std::vector<std::string>{"a.d88", "b.d88"}));
    }
  }
}

}  // namespace

#if defined(__GLIBC__)
namespace {

// A stream whose writes fail from the `failFrom`th on, up to but not including the
// `workFrom`th, keeping the bytes of the writes before the first failure.
struct FlakyStream {
  int failFrom = 0;
  int workFrom = 0;
  int writes = 0;
  std::string taken;
};

ssize_t FlakyWrite(void* cookie, const char* bytes, std::size_t size) {
  auto* stream = static_cast<FlakyStream*>(cookie);
  const int write = ++stream->writes;
  if (write >= stream->failFrom && write < stream->workFrom) {
    errno = ENOSPC;
    return -1;
  }
  if (write < stream->failFrom) {
    stream->taken.append(bytes, size);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

TEST(D88InfoCommandLineTest, StopsAtTheFirstWriteThatFailsEvenWhenTheLastFlushWorks) {
  TempDir dir;
  WriteFile(dir.Path() / "a.d88", BuildDisk(StandardDisk('A', 80)));
  const std::string image = dir.File("a.d88");
  const std::string missing = dir.File("missing.d88");
  struct FailCase {
    int failFrom;
    int workFrom;
  };
  // The write that fails is the first, the second or the fifth piece of the report; after it
  // either every write fails (the flush at the end has nothing left to write and succeeds) or
  // every write works again.
  const FailCase cases[] = {{1, 2}, {2, 3}, {5, 6}, {1, 1 << 30}, {5, 1 << 30}};
  for (const FailCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.failFrom) + " " + std::to_string(c.workFrom));
    FlakyStream flaky;
    flaky.failFrom = c.failFrom;
    flaky.workFrom = c.workFrom;
    const cookie_io_functions_t io{nullptr, FlakyWrite, nullptr, nullptr};
    std::FILE* out = fopencookie(&flaky, "w", io);
    ASSERT_NE(out, nullptr);
    // Unbuffered, every piece of the report is written at once.
    ASSERT_EQ(std::setvbuf(out, nullptr, _IONBF, 0), 0);
    char* errText = nullptr;
    std::size_t errSize = 0;
    std::FILE* err = open_memstream(&errText, &errSize);
    ASSERT_NE(err, nullptr);
    D88Reader reader;
    const char* const argv[] = {"d88info", image.c_str(), image.c_str(), missing.c_str(), nullptr};
    EXPECT_EQ(RunD88InfoTo(reader, 4, argv, {out, err}), 1);
    ASSERT_EQ(std::fclose(err), 0);
    // Nothing more is read after the failure: neither the second copy nor the missing image.
    EXPECT_EQ(std::string(errText, errSize),
              "d88info: cannot write the report: No space left on device\n");
    std::free(errText);
    EXPECT_EQ(flaky.taken.substr(0, 7), c.failFrom == 1 ? "" : "image: ");
    EXPECT_EQ(flaky.taken.find("disk 1"), std::string::npos);
    static_cast<void>(std::fclose(out));
  }
}
#endif

}  // namespace tasvek_test
