// d88fs run as a process in a fresh directory: its exit status, the exact bytes of its
// standard output and error, and every file it leaves behind, on N88-BASIC 2D disks built
// here byte by byte (system track at track index 37: directory in sectors 1-12, FAT copies
// in 14-16; cluster c on track c / 2, sectors 1-8 when even, 9-16 when odd).
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "d88fs/fs_options.h"
#include "fuzz/json_check.h"
#include "report/sjis_name.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {
namespace {

namespace fs = std::filesystem;

const char kImage[] = "disk.d88";

struct Entry {
  std::string name;  // 6 bytes, space padded
  std::string ext;   // 3 bytes
  int attribute;
  std::vector<int> chain;
  int lastSectors;  // 1..8: the last cluster's FAT code is 0xC0 + this
};

// Sector `s` (0..7) of cluster `c` of file `name`: its name, the cluster and the sector,
// then '.' to the end of the 256 bytes.
std::string SectorOf(const std::string& name, int c, int s) {
  std::string text = name + " c" + std::to_string(c) + " s" + std::to_string(s) + "\n";
  text.resize(256, '.');
  return text;
}

// The bytes of a whole file as Disk::Add writes them.
std::string Contents(const Entry& e) {
  std::string out;
  for (std::size_t i = 0; i < e.chain.size(); ++i) {
    const int sectors = i + 1 == e.chain.size() ? e.lastSectors : 8;
    for (int s = 0; s < sectors; ++s) {
      out += SectorOf(e.name, e.chain[i], s);
    }
  }
  return out;
}

struct Disk {
  Bytes raw = Bytes(std::size_t{80} * 16 * 256, 0xE5);
  int entries = 0;

  Disk() {
    std::fill(Sector(37, 1), Sector(37, 1) + std::ptrdiff_t{16} * 256, 0xFF);
    SetFat(74, 0xFE);
    SetFat(75, 0xFE);
  }
  unsigned char* Sector(int track, int r) {
    return raw.data() +
           (static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(r - 1)) * 256;
  }
  void SetFat(int cluster, int code) {
    for (int r = 14; r <= 16; ++r) {
      Sector(37, r)[cluster] = static_cast<unsigned char>(code);
    }
  }
  // The entry; its chain in the FAT and its sectors' bytes unless `fatOnly`.
  void Add(const Entry& e, bool fatOnly = false) {
    unsigned char* entry =
        Sector(37, 1 + entries / 16) + static_cast<std::ptrdiff_t>(entries % 16) * 16;
    ++entries;
    const std::string padded = (e.name + "      ").substr(0, 6) + (e.ext + "   ").substr(0, 3);
    std::copy(padded.begin(), padded.end(), entry);
    std::fill(entry + 9, entry + 16, 0);
    entry[9] = static_cast<unsigned char>(e.attribute);
    entry[10] = static_cast<unsigned char>(e.chain.front());
    for (std::size_t i = 0; i < e.chain.size(); ++i) {
      const int c = e.chain[i];
      if (!fatOnly) {
        SetFat(c, i + 1 == e.chain.size() ? 0xC0 + e.lastSectors : e.chain[i + 1]);
      }
      for (int s = 0; s < 8; ++s) {
        const std::string text = SectorOf(e.name, c, s);
        std::copy(text.begin(), text.end(), Sector(c / 2, (c % 2) * 8 + 1 + s));
      }
    }
  }
  Bytes Image() const {
    RawGeometry g;
    g.cylinders = 40;
    g.sectorsPerTrack = 16;
    g.n = 1;
    g.mediaType = 0x00;
    return BuildDisk(DiskOfRawImage(raw, g));
  }
};

const Entry kBasic{"GAME", "", 0x80, {10, 11}, 3};
const Entry kText{"README", "TXT", 0x00, {20}, 1};
const Entry kKana{"\xB6\xC5", "DAT", 0x01, {30, 5, 151}, 8};

Bytes ThreeFiles() {
  Disk d;
  d.Add(kBasic);
  d.Add(kText);
  d.Add(kKana);
  return d.Image();
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every file under `dir`, by its path from there, with its bytes ("/" after a folder's).
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).generic_string();
    if (e.is_symlink()) {
      tree[name] = "-> link";
    } else if (e.is_directory()) {
      tree[name + "/"] = "";
    } else {
      const Bytes bytes = ReadFile(e.path());
      tree[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return tree;
}

// Windows takes a narrow file name in its ANSI code page, and get writes names outside ASCII
// there as %XX of their stored bytes.
#if defined(_WIN32)
constexpr bool kUtf8FileNames = false;
#else
constexpr bool kUtf8FileNames = true;
#endif

// The streams' text with the platform's line ends (CR LF on Windows) read back as "\n".
ProcessResult WithPlainLines(ProcessResult r) {
  r.out = PlainText(r.out);
  r.err = PlainText(r.err);
  return r;
}

ProcessResult D88fs(const TempDir& dir, const std::vector<std::string>& args) {
  return WithPlainLines(RunProcess(D88FS_PATH, args, dir.Path()));
}

TEST(D88fsLsTest, TextLists) {
  TempDir dir;
  WriteFile(dir.Path() / kImage, ThreeFiles());
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const std::string basic = "basic        2,816  -                 GAME\n";
  const std::string text = "ascii          256  -                 README.TXT\n";
  const std::string kana = "binary       6,144  -                 \xEF\xBD\xB6\xEF\xBE\x85.DAT\n";
  const std::vector<Row> rows = {
      {{"ls", kImage}, 0, ""},
      {{"ls", kImage, "*.txt"}, 0, ""},
      {{"ls", kImage, "[a-h]*", "*.DAT"}, 0, ""},
      {{"ls", kImage, "?.DAT"}, 1, "d88fs: no file matches \"?.DAT\"\n"},
      {{"ls", kImage, "??.DAT", "NONE*"}, 1, "d88fs: no file matches \"NONE*\"\n"},
      {{"ls", "--disk", "0", "--fs", "n88", kImage, "GAME"}, 0, ""},
  };
  const std::vector<std::string> outs = {basic + text + kana, text, basic + kana, "", kana, basic};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.args.back());
    const ProcessResult r = D88fs(dir, row.args);
    EXPECT_EQ(r.exitStatus, row.status);
    EXPECT_EQ(r.out, PlainText(outs[i]));
    EXPECT_EQ(r.err, PlainText(row.err));
  }
}

TEST(D88fsLsTest, JsonLines) {
  TempDir dir;
  Disk d;
  d.Add(kText);
  WriteFile(dir.Path() / kImage, d.Image());
  const ProcessResult r = D88fs(dir, {"ls", "--json", kImage});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            PlainText("{\"image\":\"disk.d88\",\"image_hex\":null,\"disk\":0,\"file_system\":{"
                      "\"kind\":\"n88\",\"reason\":\"system_track\",\"unit\":\"cluster\","
                      "\"sector_size\":256,\"sectors_per_track\":16,\"tracks\":80,"
                      "\"fat_copies\":3,\"cluster_size\":2048,\"total_clusters\":158,"
                      "\"free_clusters\":157,\"free_bytes\":321536,\"directory_entries\":192,"
                      "\"files\":1,\"label\":null,\"label_hex\":null,\"layout\":null},"
                      "\"files\":[{\"path\":\"README.TXT\",\"path_hex\":null,"
                      "\"name\":\"README.TXT\",\"size\":256,\"type\":\"ascii\",\"attributes\":0,"
                      "\"user\":null,\"date\":null,\"load_address\":null,\"exec_address\":null,"
                      "\"clusters\":1,\"chain_broken\":false}]}\n"));
  const std::string line = r.out.substr(0, r.out.find('\n'));
  EXPECT_TRUE(IsJsonDocument(line));
}

TEST(D88fsLsTest, NoFileSystemIsAMessage) {
  TempDir dir;
  WriteFile(dir.Path() / kImage, BuildDisk(CutTracksOnly('A')));
  const ProcessResult text = D88fs(dir, {"ls", kImage});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, PlainText("d88fs: disk 0 of \"disk.d88\": file system: none recognised\n"));
  const ProcessResult json = D88fs(dir, {"ls", "--json", kImage});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_NE(json.out.find("\"file_system\":{\"kind\":null,\"reason\":\"not_recognised\""),
            std::string::npos);
  EXPECT_NE(json.out.find("\"files\":[]}"), std::string::npos);
  const ProcessResult check = D88fs(dir, {"check", kImage});
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, text.err);
}

TEST(D88fsGetTest, WritesEachFileWholeUnderDir) {
  TempDir dir;
  WriteFile(dir.Path() / kImage, ThreeFiles());
  fs::create_directory(dir.Path() / "out");
  const ProcessResult r = D88fs(dir, {"get", "-C", "out", kImage});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> expected = {
      {"GAME", Contents(kBasic)},
      {"README.TXT", Contents(kText)},
      // Windows takes file names in its ANSI code page: there, a name outside ASCII is written
      // as %XX of the stored bytes.
      {kUtf8FileNames ? "\xEF\xBD\xB6\xEF\xBE\x85.DAT" : "%B6%C5.DAT", Contents(kKana)}};
  EXPECT_EQ(Tree(dir.Path() / "out"), expected);
  // A pattern takes only what it matches; a file there is left as it is without --force.
  fs::create_directory(dir.Path() / "two");
  WriteFile(dir.Path() / "two" / "GAME", AsBytes("mine"));
  const ProcessResult again = D88fs(dir, {"get", "-C", "two", kImage, "GAME", "readme.*"});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(again.err, PlainText("d88fs: \"two/GAME\" exists; it is left as it is (--force "
                                 "replaces it)\n"));
  EXPECT_EQ(Tree(dir.Path() / "two"), (std::map<std::string, std::string>{
                                          {"GAME", "mine"}, {"README.TXT", Contents(kText)}}));
  const ProcessResult forced = D88fs(dir, {"get", "--force", "-C", "two", kImage, "GAME"});
  EXPECT_EQ(forced.exitStatus, 0);
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(Tree(dir.Path() / "two")["GAME"], Contents(kBasic));
  EXPECT_EQ(Tree(dir.Path() / "two").size(), 2u);
}

TEST(D88fsGetTest, NoStoredNameLeavesDir) {
  TempDir dir;
  Disk d;
  const std::vector<Entry> entries = {
      {"..", "", 0x00, {10}, 1},      {"../X", "", 0x00, {11}, 1},
      {"/ETC", "", 0x00, {12}, 1},    {std::string("A\0B", 3), "", 0x00, {13}, 1},
      {"\x1B[2J", "", 0x00, {14}, 1}, {"C:\\X", "", 0x00, {15}, 1}};
  for (const Entry& e : entries) {
    d.Add(e);
  }
  WriteFile(dir.Path() / kImage, d.Image());
  fs::create_directories(dir.Path() / "a" / "out");
  // Such names are no N88-BASIC disk's own: only --fs reads them.
  const ProcessResult r = D88fs(dir, {"get", "--fs", "n88", "-C", "a/out", kImage});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> expected = {{"out/", ""},
                                                       {"out/%2E%2E", Contents(entries[0])},
                                                       {"out/..%2FX", Contents(entries[1])},
                                                       {"out/%2FETC", Contents(entries[2])},
                                                       {"out/A%00B", Contents(entries[3])},
                                                       {"out/%1B[2J", Contents(entries[4])},
                                                       {"out/C%3A%5CX", Contents(entries[5])}};
  EXPECT_EQ(Tree(dir.Path() / "a"), expected);
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);  // the image and a/
}

TEST(D88fsGetTest, NeverOverTheImageNorThroughALink) {
  TempDir dir;
  Disk d;
  d.Add(kText);
  const Bytes image = d.Image();
  // The image's own name is one of its files; a hard link to it is another name of it.
  WriteFile(dir.Path() / "README.TXT", image);
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force);
    std::vector<std::string> args = {"get", "README.TXT"};
    if (force) {
      args.insert(args.begin() + 1, "--force");
    }
    const ProcessResult r = D88fs(dir, args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, PlainText("d88fs: \"./README.TXT\" is the image itself; the image is never "
                               "written\n"));
    EXPECT_EQ(ReadFile(dir.Path() / "README.TXT"), image);
  }
  fs::create_directory(dir.Path() / "out");
  std::error_code error;
  fs::create_hard_link(dir.Path() / "README.TXT", dir.Path() / "out" / "README.TXT", error);
  if (!error) {
    const ProcessResult r = D88fs(dir, {"get", "--force", "-C", "out", "README.TXT"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, PlainText("d88fs: \"out/README.TXT\" is the image itself; the image is "
                               "never written\n"));
    EXPECT_EQ(ReadFile(dir.Path() / "README.TXT"), image);
  }
#if !defined(_WIN32)
  // A link where a file or a folder is to be written is never followed, --force or not.
  Disk sub;
  sub.Add(kText);
  WriteFile(dir.Path() / kImage, sub.Image());
  fs::create_directory(dir.Path() / "elsewhere");
  fs::create_directory(dir.Path() / "l");
  fs::create_symlink("../elsewhere/README.TXT", dir.Path() / "l" / "README.TXT");
  const ProcessResult r = D88fs(dir, {"get", "--force", "-C", "l", kImage});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err,
            "d88fs: \"l/README.TXT\" exists and is not a regular file; it is left as it "
            "is\n");
  EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
#endif
}

TEST(D88fsGetTest, BrokenChainOnlyWithForce) {
  TempDir dir;
  Disk d;
  d.Add(kText);
  // The file's FAT entries are left free: its chain ends at once.
  d.Add({"BROKEN", "", 0x01, {40}, 8}, true);
  WriteFile(dir.Path() / kImage, d.Image());
  fs::create_directory(dir.Path() / "out");
  const ProcessResult r = D88fs(dir, {"get", "--fs", "n88", "-C", "out", kImage});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, PlainText("d88fs: \"BROKEN\": its chain is broken, 0 of 0 bytes read; not "
                             "written (--force writes what reads)\n"));
  EXPECT_EQ(Tree(dir.Path() / "out"),
            (std::map<std::string, std::string>{{"README.TXT", Contents(kText)}}));
  const ProcessResult forced = D88fs(dir, {"get", "--fs", "n88", "--force", "-C", "out", kImage});
  EXPECT_EQ(forced.exitStatus, 1);
  EXPECT_EQ(forced.err, PlainText("d88fs: \"BROKEN\": its chain is broken; written with the 0 "
                                  "of 0 bytes that read\n"));
  EXPECT_EQ(Tree(dir.Path() / "out").count("BROKEN"), 1u);
  EXPECT_EQ(Tree(dir.Path() / "out").size(), 2u);
}

#if defined(OUTPUT_TRIALS_PATH)

// The variables of a trial of tests/output_trials.cpp, and the library preloaded, for the
// processes started while it lives.
struct Trial {
  std::vector<std::string> names;
  explicit Trial(const std::vector<std::pair<std::string, std::string>>& variables) {
    for (const auto& [name, value] : variables) {
      setenv(name.c_str(), value.c_str(), 1);
      names.push_back(name);
    }
    setenv("LD_PRELOAD", OUTPUT_TRIALS_PATH, 1);
    names.emplace_back("LD_PRELOAD");
  }
  ~Trial() {
    for (const std::string& name : names) {
      unsetenv(name.c_str());
    }
  }
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;
};

bool PreloadsWork() {
  return std::getenv("TASVEK_TEST_LAUNCHER") == nullptr && std::getenv("ASAN_OPTIONS") == nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBuiltWithAddressSanitizer = true;
#else
constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
constexpr bool kBuiltWithAddressSanitizer = false;
#endif

// The three files, as get writes them into a folder of its own.
std::map<std::string, std::string> ThreeFilesGot() {
  return {{"GAME", Contents(kBasic)},
          {"README.TXT", Contents(kText)},
          {kUtf8FileNames ? "\xEF\xBD\xB6\xEF\xBE\x85.DAT" : "%B6%C5.DAT", Contents(kKana)}};
}

// The ways get writes a file: a new name given to a file of none (O_TMPFILE), the same where
// the file system makes none (a temporary name renamed), and a file there replaced.
struct WriteWay {
  const char* name;
  bool noUnnamedFiles;
  bool replacing;
};
const WriteWay kWriteWays[] = {
    {"new name, unnamed file", false, false},
    {"new name, no unnamed files", true, false},
    {"replacing", false, true},
};

// DIR "out" as `way` finds it: empty, or holding three files of other bytes to be replaced;
// and the variables of the trial for it.
std::map<std::string, std::string> PrepareOut(
    const TempDir& dir, const WriteWay& way,
    std::vector<std::pair<std::string, std::string>>& trial) {
  fs::create_directory(dir.Path() / "out");
  std::map<std::string, std::string> before;
  if (way.replacing) {
    for (const auto& [name, bytes] : ThreeFilesGot()) {
      before[name] = "old " + name;
      WriteFile(dir.Path() / "out" / name, AsBytes(before[name]));
    }
  }
  if (way.noUnnamedFiles) {
    trial.emplace_back("TASVEK_TRIAL_NO_TMPFILE", "1");
  }
  return before;
}

// A signal that ends get as it writes its first file, by each way it writes one: DIR is left
// as it was, with neither a temporary name nor a part of a file. No core file is made, so
// that none is left either. SIGBUS raised, not a fault of the mapped image, ends it as any other.
TEST(D88fsGetTest, ASignalWhileWritingLeavesNothing) {
  if (!PreloadsWork()) {
    GTEST_SKIP() << "the trials preload a library into d88fs itself";
  }
  struct rlimit coreWas = {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &coreWas), 0);
  struct rlimit noCore = coreWas;
  noCore.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                         SIGUSR1, SIGUSR2, SIGXFSZ, SIGBUS,  SIGRTMIN};
  for (const WriteWay& way : kWriteWays) {
    for (const int signal : signals) {
      SCOPED_TRACE(std::string(way.name) + ", signal " + std::to_string(signal));
      TempDir dir;
      WriteFile(dir.Path() / kImage, ThreeFiles());
      std::vector<std::pair<std::string, std::string>> variables = {
          {"TASVEK_TRIAL_SIGNAL_ON_WRITE", std::to_string(signal)}};
      const std::map<std::string, std::string> before = PrepareOut(dir, way, variables);
      const Trial trial(variables);
      const ProcessResult r = D88fs(dir, {"get", "--force", "-C", "out", kImage});
      // AddressSanitizer keeps SIGBUS for itself and ends the process with status 1 instead.
      if (signal == SIGBUS && kBuiltWithAddressSanitizer) {
        EXPECT_NE(r.exitStatus, 0);
      } else {
        EXPECT_EQ(r.exitStatus, -1) << "the signal ends it";
      }
      EXPECT_EQ(Tree(dir.Path() / "out"), before);
    }
  }
  static_cast<void>(setrlimit(RLIMIT_CORE, &coreWas));
}

// Each way writes every file whole and leaves nothing else; a replaced file keeps its
// permissions, a new one gets those of the umask (0644 under 022).
TEST(D88fsGetTest, EachWayWritesWholeAndAReplacedFileKeepsItsMode) {
  if (!PreloadsWork()) {
    GTEST_SKIP() << "the trials preload a library into d88fs itself";
  }
  const mode_t umaskWas = umask(022);
  const std::pair<const char*, fs::perms> modes[] = {
      {"GAME", static_cast<fs::perms>(0600)},
      {"README.TXT", static_cast<fs::perms>(0750)},
      {kUtf8FileNames ? "\xEF\xBD\xB6\xEF\xBE\x85.DAT" : "%B6%C5.DAT",
       static_cast<fs::perms>(0444)}};
  for (const WriteWay& way : kWriteWays) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    WriteFile(dir.Path() / kImage, ThreeFiles());
    std::vector<std::pair<std::string, std::string>> variables;
    PrepareOut(dir, way, variables);
    if (way.replacing) {
      for (const auto& [name, mode] : modes) {
        fs::permissions(dir.Path() / "out" / name, mode);
      }
    }
    const Trial trial(variables);
    const ProcessResult r = D88fs(dir, {"get", "--force", "-C", "out", kImage});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Tree(dir.Path() / "out"), ThreeFilesGot());
    for (const auto& [name, mode] : modes) {
      const fs::perms expected = way.replacing ? mode : static_cast<fs::perms>(0644);
      EXPECT_EQ(fs::status(dir.Path() / "out" / name).permissions(), expected) << name;
    }
  }
  static_cast<void>(umask(umaskWas));
}

// nohup's SIGHUP, ignored when get starts, stays ignored: every file is written.
TEST(D88fsGetTest, AnIgnoredHangupStaysIgnored) {
  if (!PreloadsWork()) {
    GTEST_SKIP() << "the trials preload a library into d88fs itself";
  }
  TempDir dir;
  WriteFile(dir.Path() / kImage, ThreeFiles());
  fs::create_directory(dir.Path() / "out");
  const Trial trial({{"TASVEK_TRIAL_SIGNAL_ON_WRITE", std::to_string(SIGHUP)}});
  const auto hangupWas = std::signal(SIGHUP, SIG_IGN);
  const ProcessResult r = D88fs(dir, {"get", "-C", "out", kImage});
  static_cast<void>(std::signal(SIGHUP, hangupWas));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Tree(dir.Path() / "out").size(), 3u);
  EXPECT_EQ(Tree(dir.Path() / "out")["GAME"], Contents(kBasic));
}

// IMAGE cut short by another program once mapped: each command that maps it says so in one
// line and ends with status 1, never by the fault; get leaves nothing in DIR.
TEST(D88fsReadTest, AnImageCutShortWhileMappedIsOneLine) {
  if (!PreloadsWork()) {
    GTEST_SKIP() << "the trials preload a library into d88fs itself";
  }
  const std::vector<std::vector<std::string>> runs = {
      {"ls", kImage}, {"ls", "--json", kImage}, {"check", kImage}, {"get", "-C", "out", kImage}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TempDir dir;
    WriteFile(dir.Path() / kImage, ThreeFiles());
    fs::create_directory(dir.Path() / "out");
    const Trial trial({{std::string("TASVEK_TRIAL_CUT_MAPPED"), std::string("1")}});
    const ProcessResult r = D88fs(dir, args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, PlainText("d88fs: \"disk.d88\" changed while it was read: another program "
                               "cut it short\n"));
    EXPECT_EQ(Tree(dir.Path() / "out"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(fs::file_size(dir.Path() / kImage), 0u) << "the trial cut it";
  }
}

#endif  // OUTPUT_TRIALS_PATH

TEST(D88fsCheckTest, CleanAndFaulty) {
  TempDir dir;
  WriteFile(dir.Path() / "clean.d88", ThreeFiles());
  Disk cross;
  cross.Add(kText);
  cross.Add({"OTHER", "", 0x01, {20}, 1});  // the same cluster as README.TXT
  WriteFile(dir.Path() / "cross.d88", cross.Image());
  const ProcessResult clean = D88fs(dir, {"check", "clean.d88"});
  EXPECT_EQ(clean.exitStatus, 0);
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(clean.out, PlainText("file system: n88 (system track: 256-byte sectors, 16 a track, 3 "
                                 "FAT copies), 3 files, 311,296 bytes free\nno faults\n"));
  const ProcessResult faulty = D88fs(dir, {"check", "--fs", "n88", "cross.d88"});
  EXPECT_EQ(faulty.exitStatus, 1);
  EXPECT_EQ(faulty.err, "");
  EXPECT_NE(faulty.out.find(PlainText("fault: README.TXT and OTHER share cluster 20\n")),
            std::string::npos)
      << faulty.out;
  const ProcessResult json = D88fs(dir, {"check", "--json", "--fs", "n88", "cross.d88"});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_TRUE(IsJsonDocument(json.out.substr(0, json.out.find('\n'))));
  EXPECT_NE(json.out.find("{\"kind\":\"cross_link\",\"misfit\":null,\"file\":\"README.TXT\","
                          "\"other_file\":\"OTHER\",\"unit\":20,"),
            std::string::npos)
      << json.out;
}

TEST(D88fsCommandLineTest, UsageFailures) {
  TempDir dir;
  WriteFile(dir.Path() / kImage, ThreeFiles());
  WriteFile(dir.Path() / "notes.txt", AsBytes("just some words\n"));
  const Bytes gzip = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 0x03, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  WriteFile(dir.Path() / "disk.d88.gz", gzip);
  WriteFile(dir.Path() / "bad.def", AsBytes("seclen 128\n"));
  const std::string good =
      "diskdef a\n  seclen 256\n  tracks 80\n  sectrk 16\n  blocksize 2048\n"
      "  maxdir 64\n  boottrk 2\n  os 2.2\nend\n";
  WriteFile(dir.Path() / "good.def", AsBytes(good));
  // The same, then a comment: to 1 MiB, the most that is read, and a byte past it.
  const std::size_t mebibyte = std::size_t{1024} * 1024;
  WriteFile(dir.Path() / "edge.def", AsBytes(good + std::string(mebibyte - good.size(), '#')));
  WriteFile(dir.Path() / "big.def", AsBytes(good + std::string(mebibyte + 1 - good.size(), '#')));
  struct Row {
    std::vector<std::string> args;
    const char* err;
  };
  const std::vector<Row> rows = {
      {{}, "name a command: ls, get, check, put, rm or new (d88fs --help shows them)"},
      {{"list", kImage}, "unknown command \"list\" (d88fs --help shows them)"},
      {{"ls", "--all", kImage}, "unknown option \"--all\" (d88fs --help shows them)"},
      {{"ls", "-C", "x", kImage}, "ls takes no option -C"},
      {{"check", "--force", kImage}, "check takes no option --force"},
      {{"get", "--json", kImage}, "get takes no option --json"},
      {{"ls", kImage, "--disk"}, "--disk needs N"},
      {{"ls", "--disk", "-1", kImage}, "--disk takes a disk number from 0, not \"-1\""},
      {{"ls", "--disk", "1x", kImage}, "--disk takes a disk number from 0, not \"1x\""},
      {{"ls", "--fs", "fat16", kImage}, "--fs takes n88, fat12, hu, fbasic or cpm, not \"fat16\""},
      {{"ls"}, "ls needs an IMAGE"},
      {{"get", "-C", "."}, "get needs an IMAGE"},
      {{"check", kImage, "*"}, "check takes one IMAGE and no PATTERN"},
      {{"put", kImage, "out.d88"}, "put needs an IMAGE, an OUTPUT and a FILE at least"},
      {{"rm", kImage, "out.d88"}, "rm needs an IMAGE, an OUTPUT and a PATTERN at least"},
      {{"new", "n88"}, "new takes a KIND and an OUTPUT"},
      {{"new", "--type", "ascii", "n88", "out.d88"}, "new takes no option --type"},
      {{"put", "--type", "text", kImage, "out.d88", "notes.txt"},
       "--type takes ascii, binary or basic, not \"text\""},
      {{"new", "--media", "8inch", "n88", "out.d88"},
       "--media takes 2d, 2dd or 2hd, not \"8inch\""},
      {{"rm", "--json", kImage, "out.d88", "*"}, "rm takes no option --json"},
      {{"ls", "--disk", "3", kImage}, "\"disk.d88\" has no disk 3 (it holds 1 disk)"},
      {{"ls", "missing.d88"}, "cannot open missing.d88: No such file or directory"},
      {{"ls", "notes.txt"}, "\"notes.txt\" is not a D88 image (a text file)"},
      {{"ls", "disk.d88.gz"},
       "\"disk.d88.gz\" is gzip-compressed data; d88fs reads the image itself: unpack it first"},
      {{"get", "-C", "nowhere", kImage},
       "cannot use the folder \"nowhere\": No such file or directory"},
      {{"ls", "--cpm-def", "none.def", kImage},
       "cannot read the layout file \"none.def\": No such file or directory"},
      {{"ls", "--cpm-def", "bad.def", kImage},
       "--cpm-def \"bad.def\": line 1: a keyword outside any diskdef"},
      {{"check", "--cpm-def", "good.def:b", kImage},
       "--cpm-def \"good.def\": it holds no diskdef named \"b\""},
      {{"ls", "--cpm-def", "big.def:a", kImage},
       "cannot read the layout file \"big.def\": File too large"},
      {{"ls", "--cpm-def", "edge.def:b", kImage},
       "--cpm-def \"edge.def\": it holds no diskdef named \"b\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    const ProcessResult r = D88fs(dir, row.args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, PlainText(std::string("d88fs: ") + row.err + "\n"));
  }
  EXPECT_EQ(FilesIn(dir.Path()).size(), 7u);
  const ProcessResult version = D88fs(dir, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, PlainText(std::string("d88fs ") + TASVEK_VERSION + "\n"));
  const ProcessResult help = D88fs(dir, {"ls", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out.rfind("Usage: d88fs ls    [--json] [--disk N] [--fs KIND] [--cpm-def "
                           "FILE[:NAME]] IMAGE [PATTERN...]",
                           0),
            0u);
}

// The man page's synopsis against the option table: tests/man_synopsis_test.cpp, for every command.
TEST(D88fsCommandLineTest, TheCommandTableHoldsTheSixCommands) {
  std::set<std::string> commands;
  for (const FsCommandSpec& c : FsCommandTable()) {
    commands.insert(c.name);
  }
  EXPECT_EQ(commands, (std::set<std::string>{"ls", "get", "check", "put", "rm", "new"}));
}

// A PC-98 2HD FAT12 disk (77 x 2 x 8 x 1,024) with no boot parameters, read by its media byte:
// 1 reserved sector, 2 FATs of 2 sectors, 192 root entries (6 sectors), clusters of 1 sector
// from logical sector 11. The root holds a label, GAME.BAS (3,000 bytes, clusters 2-4, dated
// 1990-04-01 12:30:08) and SUB (cluster 5), which holds A.TXT (cluster 6) and a Shift_JIS
// name (cluster 7).
struct FatDisk {
  Bytes raw = Bytes(std::size_t{77} * 2 * 8 * 1024, 0);
  unsigned char* Logical(int l) { return raw.data() + static_cast<std::size_t>(l) * 1024; }
  void SetFat(int cluster, int value) {
    for (int copy = 0; copy < 2; ++copy) {
      unsigned char* fat = Logical(1 + copy * 2);
      const int at = cluster * 3 / 2;
      if (cluster % 2 == 0) {
        fat[at] = static_cast<unsigned char>(value);
        fat[at + 1] = static_cast<unsigned char>((fat[at + 1] & 0xF0) | (value >> 8));
      } else {
        fat[at] = static_cast<unsigned char>((fat[at] & 0x0F) | ((value & 0x0F) << 4));
        fat[at + 1] = static_cast<unsigned char>(value >> 4);
      }
    }
  }
  static void Entry(unsigned char* e, const std::string& name11, int attribute, int cluster,
                    int size) {
    std::copy(name11.begin(), name11.end(), e);
    e[11] = static_cast<unsigned char>(attribute);
    e[22] = 0xC4;  // 12:30:08
    e[23] = 0x63;
    e[24] = 0x81;  // 1990-04-01
    e[25] = 0x14;
    e[26] = static_cast<unsigned char>(cluster);
    e[27] = static_cast<unsigned char>(cluster >> 8);
    for (int i = 0; i < 4; ++i) {
      e[28 + i] = static_cast<unsigned char>(size >> (8 * i));
    }
  }
  FatDisk() {
    for (int copy = 0; copy < 2; ++copy) {
      unsigned char* fat = Logical(1 + copy * 2);
      fat[0] = 0xFE;
      fat[1] = 0xFF;
      fat[2] = 0xFF;
    }
    SetFat(2, 3);
    SetFat(3, 4);
    for (int c = 4; c <= 7; ++c) {
      SetFat(c, 0xFFF);
    }
    unsigned char* root = Logical(5);
    Entry(root, "DISK1      ", 0x08, 0, 0);
    Entry(root + 32, "GAME    BAS", 0x20, 2, 3000);
    Entry(root + 64, "SUB        ", 0x10, 5, 0);
    unsigned char* sub = Logical(11 + 5 - 2);
    Entry(sub, ".          ", 0x10, 5, 0);
    Entry(sub + 32, "..         ", 0x10, 0, 0);
    Entry(sub + 64, "A       TXT", 0x20, 6, 10);
    Entry(sub + 96, "\x83\x5C\x83\x74\x83\x67  TXT", 0x20, 7, 5);
    for (int c = 2; c <= 4; ++c) {
      std::fill(Logical(11 + c - 2), Logical(11 + c - 2) + 1024,
                static_cast<unsigned char>('0' + c));
    }
    const std::string a = "0123456789";
    std::copy(a.begin(), a.end(), Logical(11 + 6 - 2));
    const std::string k = "kanji";
    std::copy(k.begin(), k.end(), Logical(11 + 7 - 2));
  }
  Bytes Image() const {
    RawGeometry g;
    g.cylinders = 77;
    g.sectorsPerTrack = 8;
    g.n = 3;
    g.mediaType = 0x20;
    return BuildDisk(DiskOfRawImage(raw, g));
  }
};

TEST(D88fsFatTest, DirectoriesDatesAndShiftJisNames) {
  std::string kanji;
  const bool decodes = DecodeShiftJisName("\x83\x5C\x83\x74\x83\x67", kanji);
  TempDir dir;
  WriteFile(dir.Path() / kImage, FatDisk().Image());
  const std::string shown = decodes ? kanji + ".TXT" : "\\x83\\x5C\\x83t\\x83g.TXT";
  const std::string listing =
      "file         3,000  1990-04-01 12:30  GAME.BAS\n"
      "dir              0  1990-04-01 12:30  SUB\n"
      "file            10  1990-04-01 12:30  SUB/A.TXT\n"
      "file             5  1990-04-01 12:30  SUB/" +
      shown + "\n";
  const ProcessResult ls = D88fs(dir, {"ls", kImage});
  EXPECT_EQ(ls.exitStatus, 0);
  EXPECT_EQ(ls.err, "");
  EXPECT_EQ(ls.out, PlainText(listing));
  // FAT folds names to upper case: a pattern in lower case finds them; SUB brings its files.
  const ProcessResult sub = D88fs(dir, {"ls", kImage, "sub"});
  EXPECT_EQ(sub.out, PlainText(listing.substr(listing.find("dir "))));
  const ProcessResult txt = D88fs(dir, {"ls", kImage, "s*/a.*"});
  EXPECT_EQ(txt.out, PlainText("file            10  1990-04-01 12:30  SUB/A.TXT\n"));
  const ProcessResult json = D88fs(dir, {"ls", "--json", kImage, "GAME.BAS"});
  EXPECT_NE(json.out.find("\"file_system\":{\"kind\":\"fat12\",\"reason\":\"media_byte\","
                          "\"unit\":\"cluster\",\"sector_size\":1024,\"sectors_per_track\":8,"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"label\":\"DISK1\",\"label_hex\":null"), std::string::npos);
  EXPECT_NE(json.out.find("\"files\":[{\"path\":\"GAME.BAS\",\"path_hex\":null,\"name\":"
                          "\"GAME.BAS\",\"size\":3000,\"type\":\"file\",\"attributes\":32,"
                          "\"user\":null,\"date\":\"1990-04-01T12:30:08\",\"load_address\":null,"
                          "\"exec_address\":null,\"clusters\":3,\"chain_broken\":false}]}"),
            std::string::npos)
      << json.out;
  fs::create_directory(dir.Path() / "out");
  const ProcessResult get = D88fs(dir, {"get", "-C", "out", kImage});
  EXPECT_EQ(get.exitStatus, 0);
  EXPECT_EQ(get.err, "");
  const std::string local = decodes && kUtf8FileNames ? kanji + ".TXT" : "%83%5C%83t%83g.TXT";
  const std::map<std::string, std::string> expected = {
      {"GAME.BAS", std::string(1024, '2') + std::string(1024, '3') + std::string(952, '4')},
      {"SUB/", ""},
      {"SUB/A.TXT", "0123456789"},
      {"SUB/" + local, "kanji"}};
  EXPECT_EQ(Tree(dir.Path() / "out"), expected);
  const ProcessResult check = D88fs(dir, {"check", kImage});
  EXPECT_EQ(check.exitStatus, 0);
  EXPECT_EQ(check.out, PlainText("file system: fat12 (media byte: 1,024-byte sectors, 8 a track, 2 "
                                 "FAT copies), 3 files, 1,244,160 bytes free\nno faults\n"));
#if !defined(_WIN32)
  // A link planted where a folder is to be made is refused, and nothing goes through it.
  fs::create_directory(dir.Path() / "away");
  fs::create_directory(dir.Path() / "l");
  fs::create_directory_symlink("../away", dir.Path() / "l" / "SUB");
  const ProcessResult linked = D88fs(dir, {"get", "-C", "l", kImage, "SUB/A.TXT"});
  EXPECT_EQ(linked.exitStatus, 1);
  EXPECT_EQ(linked.err, "d88fs: cannot use the folder \"l/SUB\": it is a symbolic link\n");
  EXPECT_TRUE(fs::is_empty(dir.Path() / "away"));
#endif
}

// d88info's line for each disk's file system, and its note when check would find faults.
TEST(D88infoFileSystemTest, LineMemberAndNote) {
  TempDir dir;
  WriteFile(dir.Path() / "clean.d88", ThreeFiles());
  Disk cross;
  cross.Add(kText);
  cross.Add({"OTHER", "", 0x01, {20}, 1});
  WriteFile(dir.Path() / "cross.d88", cross.Image());
  const ProcessResult text = WithPlainLines(RunProcess(D88INFO_PATH, {"clean.d88"}, dir.Path()));
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_NE(text.out.find(PlainText("  write protect: 0x00 (not protected)\n"
                                    "  file system: n88 (system track: 256-byte sectors, 16 a "
                                    "track, 3 FAT copies), 3 files, 311,296 bytes free\n")),
            std::string::npos)
      << text.out;
  const ProcessResult json =
      WithPlainLines(RunProcess(D88INFO_PATH, {"--json", "clean.d88"}, dir.Path()));
  EXPECT_NE(json.out.find("]}],\"file_system\":{\"kind\":\"n88\",\"reason\":\"system_track\","
                          "\"files\":3,\"free_bytes\":311296}}]"),
            std::string::npos);
  EXPECT_TRUE(IsJsonDocument(json.out.substr(0, json.out.find('\n'))));
  const ProcessResult faulty = WithPlainLines(RunProcess(D88INFO_PATH, {"cross.d88"}, dir.Path()));
  const ProcessResult faultyJson =
      WithPlainLines(RunProcess(D88INFO_PATH, {"--json", "cross.d88"}, dir.Path()));
  const std::string note =
      "\nnotes\n  disk 0: file_system_faults, the n88 file system holds 1 fault (d88fs check "
      "names them)\n";
  ASSERT_GE(faulty.out.size(), note.size());
  EXPECT_EQ(faulty.out.substr(faulty.out.size() - PlainText(note).size()), PlainText(note));
  EXPECT_NE(faultyJson.out.find("\"notes\":[{\"kind\":\"file_system_faults\",\"disk\":0,"
                                "\"faults\":1,\"detail\":\"the n88 file system holds 1 fault "
                                "(d88fs check names them)\"}],\"problems\":[]}"),
            std::string::npos);
  EXPECT_TRUE(IsJsonDocument(faultyJson.out.substr(0, faultyJson.out.find('\n'))));
}

}  // namespace
}  // namespace tasvek_test
