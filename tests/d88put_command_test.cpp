// d88put run as a process in a fresh directory: its exit status, the exact bytes of its
// standard output and error, and every file it leaves behind. The copy it should write is built
// independently, from the disk's records with the files' bytes in the run's sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/put_files.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

namespace {

namespace fs = std::filesystem;

const char kImageName[] = "image.d88";
const char kOutputName[] = "out.d88";
const Bytes kOldOutput = {'o', 'l', 'd'};

using Files = std::map<std::string, Bytes>;

// The record of sector `r` of `track` in a disk whose tracks hold sectors 1..16 in order.
SectorRecord& Record(DiskData& disk, int track, int r) {
  for (TrackData& t : disk.tracks) {
    if (t.track == track) {
      return t.records[static_cast<std::size_t>(r - 1)];
    }
  }
  ADD_FAILURE() << "no track " << track;
  return disk.tracks[0].records[0];
}

// The disk with `file` in the 256-byte sectors from sector `r` of `track` on, sector 16 of a
// track followed by sector 1 of the next.
DiskData WithRun(DiskData disk, int track, int r, const Bytes& file) {
  for (std::size_t at = 0; at < file.size(); at += 256) {
    Record(disk, track, r)
        .data.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + 256));
    if (++r > 16) {
      r = 1;
      ++track;
    }
  }
  return disk;
}

DiskData WithFiles(DiskData disk, const Files& files) {
  if (files.count("PROG") != 0) {
    disk = WithRun(disk, 2, 1, files.at("PROG"));
  }
  if (files.count("OP") != 0) {
    disk = WithRun(disk, 35, 15, files.at("OP"));
  }
  if (files.count("CAST") != 0) {
    disk = WithRun(disk, 34, 8, files.at("CAST"));
  }
  return disk;
}

DiskData Disk() { return CutTracksOnly('A'); }

// The disk as an older writer stores it: the header ends at 0x2A0 after 160 track entries,
// so that entries 160 to 163 are the first record's bytes.
Bytes ShortHeader(const DiskData& disk) {
  Bytes image = BuildDisk(disk);
  image.erase(image.begin() + 0x2A0, image.begin() + 0x2B0);
  for (std::size_t entry = 0x20; entry < 0x2A0; entry += 4) {
    const std::uint32_t offset = image[entry] | image[entry + 1] << 8 | image[entry + 2] << 16 |
                                 static_cast<std::uint32_t>(image[entry + 3]) << 24;
    if (offset != 0) {
      PutLe32(image, entry, offset - 16);
    }
  }
  PutLe32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
  return image;
}

struct PutCase {
  const char* what;
  std::function<DiskData()> disk;
  std::function<Bytes(const DiskData&)> image;  // the image of the disk; null: BuildDisk
  Files files;                                  // written to the folder "in"
  std::vector<std::string> options;             // before IMAGE and OUTPUT
  int status;
  std::string out;
  std::string err;  // and for a status of 0, OUTPUT is the image with the files put
};

const std::string kNotWritten = "d88put: out.d88 not written\n";

const std::string kAllPut =
    "putting ... PROG\nPROG: 184 sectors, 184 changed\n"
    "putting ... OP\nOP: 5 sectors, 5 changed\n"
    "putting ... CAST\nCAST: 6 sectors, 6 changed\n";

template <typename Change>
std::function<DiskData()> DiskWith(Change change) {
  return [change] {
    DiskData disk = Disk();
    change(disk);
    return disk;
  };
}

TEST(D88PutCommandTest, PutsTheFilesOrSaysWhyNot) {
  const Files all = {{"PROG", kNewProg}, {"OP", kNewOp}, {"CAST", kNewCast}};
  const PutCase cases[] = {
      {"all three", Disk, nullptr, all, {"--from", "in"}, 0, kAllPut, ""},
      {"only OP, the rest of the image as it was",
       Disk,
       nullptr,
       {{"OP", kNewOp}},
       {"--from", "in"},
       0,
       "putting ... OP\nOP: 5 sectors, 5 changed\n",
       ""},
      {"a file that equals its run changes no sector",
       Disk,
       nullptr,
       {{"CAST", RunText('A', 34, 8, 6)}},
       {"--from", "in/"},
       0,
       "putting ... CAST\nCAST: 6 sectors, 0 changed\n",
       ""},
      {"the 672-byte header", Disk, ShortHeader, all, {"--from", "in"}, 0, kAllPut, ""},
      {"several disks: only disk 0 changes",
       Disk,
       [](const DiskData& d) {
         return Concat({BuildDisk(d), BuildDisk(StandardDisk('B', 40))});
       },
       all,
       {"--from", "in"},
       0,
       kAllPut,
       ""},
      {"bytes after the last disk stay",
       Disk,
       [](const DiskData& d) {
         return Concat({BuildDisk(d), Bytes(300, 0xE5)});
       },
       {{"OP", kNewOp}},
       {"--from", "in"},
       0,
       "putting ... OP\nOP: 5 sectors, 5 changed\n",
       ""},
      {"no file in the folder",
       Disk,
       nullptr,
       {},
       {"--from", "in"},
       1,
       "",
       "d88put: no PROG, OP or CAST in in\n"},
      {"a file one byte short",
       Disk,
       nullptr,
       {{"PROG", Bytes(47103, 'x')}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG is 47103 bytes; its run holds 47104\n" + kNotWritten},
      {"a file of one byte",
       Disk,
       nullptr,
       {{"PROG", Bytes(1, 'x')}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG is 1 byte; its run holds 47104\n" + kNotWritten},
      {"a file one byte long, and a sound one: nothing is written",
       Disk,
       nullptr,
       {{"OP", kNewOp}, {"CAST", Bytes(1537, 'x')}},
       {"--from", "in"},
       1,
       "putting ... OP\nOP: 5 sectors, 5 changed\nputting ... CAST\n",
       "d88put: CAST is 1537 bytes; its run holds 1536\n" + kNotWritten},
      {"the first sector's track missing",
       DiskWith([](DiskData& d) { RemoveTrack(d, 2); }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG: the first sector of its run, C 1 H 0 R 1 N 1 of track 2, cannot be read: "
       "no_track\n" +
           kNotWritten},
      {"a run that breaks off at a missing track",
       DiskWith([](DiskData& d) { RemoveTrack(d, 5); }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG: its run breaks off at sector C 2 H 1 R 1 N 1 of track 5: no_track\n" +
           kNotWritten},
      {"a record of sector count 0 ends the scan",
       DiskWith([](DiskData& d) { Record(d, 34, 1).sectorCount = 0; }),
       nullptr,
       {{"CAST", kNewCast}},
       {"--from", "in"},
       1,
       "putting ... CAST\n",
       "d88put: CAST: the first sector of its run, C 17 H 0 R 8 N 1 of track 34, cannot be read: "
       "count_zero_ends_scan\n" +
           kNotWritten},
      {"a sector that the track does not hold",
       DiskWith([](DiskData& d) { Record(d, 36, 2).r = 99; }),
       nullptr,
       {{"OP", kNewOp}},
       {"--from", "in"},
       1,
       "putting ... OP\n",
       "d88put: OP: its run breaks off at sector C 18 H 0 R 2 N 1 of track 36: no_such_id\n" +
           kNotWritten},
      {"a sector with less data than 256 bytes",
       DiskWith([](DiskData& d) { Record(d, 3, 4).data.resize(128); }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG: its run breaks off at sector C 1 H 1 R 4 N 1 of track 3: data_short\n" +
           kNotWritten},
      {"a sector with more data than 256 bytes",
       DiskWith([](DiskData& d) { Record(d, 3, 4).data.resize(512, 0); }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--from", "in", "--force"},
       1,
       "putting ... PROG\n",
       "d88put: PROG: sector C 1 H 1 R 4 N 1 of track 3 holds 512 data bytes, not 256\n" +
           kNotWritten},
      {"the image ends in the data of the run's last sector",
       Disk,
       [](const DiskData& d) {
         Bytes image = BuildDisk(d);
         // Track 36 is the last one; its record 2 is sector 3, OP's last.
         image.resize(image.size() - std::size_t{16} * 272 + std::size_t{2} * 272 + 16 + 100);
         return image;
       },
       {{"OP", kNewOp}},
       {"--from", "in"},
       1,
       "putting ... OP\n",
       "d88put: OP: its run breaks off at sector C 18 H 0 R 3 N 1 of track 36: end_of_file\n" +
           kNotWritten},
      {"a track offset beyond the disk size",
       Disk,
       [](const DiskData& d) {
         Bytes image = BuildDisk(d);
         PutLe32(image, 0x20 + 4 * 34, static_cast<std::uint32_t>(image.size() + 1));
         return image;
       },
       {{"CAST", kNewCast}},
       {"--from", "in"},
       1,
       "putting ... CAST\n",
       "d88put: CAST: the first sector of its run, C 17 H 0 R 8 N 1 of track 34, cannot be read: "
       "offset_past_disk\n" +
           kNotWritten},
      {"an image shorter than one disk header",
       Disk,
       [](const DiskData& d) {
         Bytes image = BuildDisk(d);
         image.resize(687);
         return image;
       },
       {{"CAST", kNewCast}},
       {"--from", "in"},
       1,
       "putting ... CAST\n",
       "d88put: CAST: the first sector of its run, C 17 H 0 R 8 N 1 of track 34, cannot be read: "
       "no_track\n" +
           kNotWritten},
      {"a sector with a status, without --force",
       DiskWith([](DiskData& d) { Record(d, 3, 4).status = 0xB0; }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--from", "in"},
       1,
       "putting ... PROG\n",
       "d88put: PROG: 1 sector of its run flagged: track 3 R 4 data CRC error; --force writes "
       "over them\n" +
           kNotWritten},
      {"a status and a deleted-data mark, with --force",
       DiskWith([](DiskData& d) {
         Record(d, 3, 4).status = 0xB0;
         Record(d, 13, 8).deleted = 0x10;
       }),
       nullptr,
       {{"PROG", kNewProg}},
       {"--force", "--from", "in"},
       0,
       "putting ... PROG\nPROG: 184 sectors, 184 changed, 2 flagged: track 3 R 4 data CRC error; "
       "track 13 R 8 deleted data\n",
       ""},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const DiskData disk = c.disk();
    const auto imageOf = [&c](const DiskData& d) { return c.image ? c.image(d) : BuildDisk(d); };
    const Bytes image = imageOf(disk);
    WriteFile(dir.Path() / kImageName, image);
    WriteFile(dir.Path() / kOutputName, kOldOutput);
    fs::create_directory(dir.Path() / "in");
    for (const auto& [name, bytes] : c.files) {
      WriteFile(dir.Path() / "in" / name, bytes);
    }
    std::vector<std::string> args = c.options;
    args.push_back(kImageName);
    args.push_back(kOutputName);
    const ProcessResult result = RunProcess(D88PUT_PATH, args, dir.Path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    const Files expected = {
        {kImageName, image},
        {kOutputName, c.status == 0 ? imageOf(WithFiles(disk, c.files)) : kOldOutput},
        {"in", {}}};
    EXPECT_EQ(FilesIn(dir.Path()), expected) << "no temporary file is left";
    EXPECT_EQ(FilesIn(dir.Path() / "in"), c.files);
  }
}

const std::string kUsage =
    "Usage: d88put [--force] [--from DIR] IMAGE OUTPUT\n"
    "Writes a copy of IMAGE to OUTPUT in which PROG, OP and CAST from DIR fill the sectors\n"
    "that tasvek cuts them from; every other byte is IMAGE's.\n"
    "Exit status 0 when every file found was put and OUTPUT written, else 1.\n"
    "\n"
    "  --force      write over sectors with a status or a deleted-data mark too\n"
    "  --from DIR   take the files from DIR (default: the current directory)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options: every later argument is a file\n";

// d88put in a directory holding the image, an old OUTPUT, a changed PROG and a folder "in":
// a command line or a path it refuses, with status 1 and every file left as it was.
struct PathCase {
  const char* what;
  std::vector<std::string> args;
  // Makes what the row needs; false when this host cannot (a link), and the row is skipped.
  std::function<bool(const fs::path& dir)> prepare;  // null: nothing more
  std::string err;
};

TEST(D88PutCommandTest, RefusesACommandLineOrPathsItCannotUse) {
  const PathCase cases[] = {
    {"no argument", {}, nullptr, kUsage},
    {"one argument", {kImageName}, nullptr, kUsage},
    {"three arguments", {kImageName, kOutputName, "x"}, nullptr, kUsage},
    {"--from without a folder", {kImageName, kOutputName, "--from"}, nullptr, kUsage},
    {"an unknown option",
     {"--quick", kImageName, kOutputName},
     nullptr,
     "d88put: unknown option --quick\n" + kUsage},
    {"a report option of the other commands",
     {"--json", kImageName, kOutputName},
     nullptr,
     "d88put: unknown option --json\n" + kUsage},
    {"an image that does not exist",
     {"missing.d88", kOutputName},
     nullptr,
     "d88put: cannot open missing.d88: No such file or directory\n"},
    {"an image inside a ZIP archive",
     {"packed.zip", kOutputName},
     [](const fs::path& d) {
       WriteFile(d / "packed.zip", {'P', 'K', 3, 4, 20, 0, 0, 0});
       return true;
     },
     "d88put: packed.zip is a ZIP archive; unpack the image first\n"},
    {"an image that is gzip-compressed",
     {"image.d88.gz", kOutputName},
     [](const fs::path& d) {
       WriteFile(d / "image.d88.gz", {0x1F, 0x8B, 8, 0, 0, 0});
       return true;
     },
     "d88put: image.d88.gz is gzip-compressed data; unpack the image first\n"},
    {"a text file",
     {"notes.txt", kOutputName},
     [](const fs::path& d) {
       WriteFile(d / "notes.txt", {'h', 'i', '\n'});
       return true;
     },
     "d88put: notes.txt is not a D88 image (a text file)\n"},
    {"an image larger than 256 MiB",
     {"big.d88", kOutputName},
     [](const fs::path& d) {
       WriteFile(d / "big.d88", BuildDisk(Disk()));
       std::error_code error;
       fs::resize_file(d / "big.d88", (std::uintmax_t{256} << 20) + 1, error);
       return !error;
     },
     "d88put: big.d88 is larger than 256 MiB, more than any disk image holds\n"},
    {"OUTPUT is IMAGE",
     {kImageName, kImageName},
     nullptr,
     "d88put: image.d88 is the image itself; the image is never written\n"},
    {"OUTPUT is IMAGE by another path",
     {kImageName, "in/../image.d88"},
     nullptr,
     "d88put: in/../image.d88 is the image itself; the image is never written\n"},
    {"OUTPUT is a symbolic link to IMAGE",
     {kImageName, "link.d88"},
     [](const fs::path& d) {
       std::error_code error;
       fs::create_symlink(kImageName, d / "link.d88", error);
       return !error;
     },
     "d88put: link.d88 is the image itself; the image is never written\n"},
    {"OUTPUT is a hard link to IMAGE",
     {kImageName, "hard.d88"},
     [](const fs::path& d) {
       std::error_code error;
       fs::create_hard_link(d / kImageName, d / "hard.d88", error);
       return !error;
     },
     "d88put: hard.d88 is the image itself; the image is never written\n"},
    {"OUTPUT is the PROG it reads",
     {kImageName, "PROG"},
     nullptr,
     "d88put: PROG is ./PROG, a file put; the files put are never written\n"},
    {"OUTPUT is a file put, by another path",
     {"--from", "in", kImageName, "./in/../in/OP"},
     [](const fs::path& d) {
       WriteFile(d / "in" / "OP", kNewOp);
       return true;
     },
     "d88put: ./in/../in/OP is in/OP, a file put; the files put are never written\n"},
    {"OUTPUT is a link to a file put, whose size is wrong",
     {kImageName, "link"},
     [](const fs::path& d) {
       WriteFile(d / "CAST", Bytes(5, 'c'));
       std::error_code error;
       fs::create_symlink("CAST", d / "link", error);
       return !error;
     },
     "d88put: link is ./CAST, a file put; the files put are never written\n"},
    {"OUTPUT is a folder",
     {kImageName, "in"},
     nullptr,
     "d88put: in exists and is not a regular file; it is left as it is\n"},
#if !defined(_WIN32)
    {"OUTPUT is a device",
     {kImageName, "/dev/null"},
     nullptr,
     "d88put: /dev/null exists and is not a regular file; it is left as it is\n"},
    {"OUTPUT is a link to a device",
     {kImageName, "null"},
     [](const fs::path& d) {
       std::error_code error;
       fs::create_symlink("/dev/null", d / "null", error);
       return !error;
     },
     "d88put: null exists and is not a regular file; it is left as it is\n"},
#endif
    {"the folder does not exist",
     {"--from", "nowhere", kImageName, kOutputName},
     nullptr,
     "d88put: cannot read nowhere: No such file or directory\n"},
    {"the folder is a file",
     {"--from", kImageName, kImageName, kOutputName},
     nullptr,
     "d88put: image.d88 is not a folder\n"},
    {"a file of the folder is a folder",
     {kImageName, kOutputName},
     [](const fs::path& d) { return fs::create_directory(d / "OP"); },
     "d88put: ./OP is not a regular file\n"},
    {"OUTPUT's folder does not exist",
     {kImageName, "missing/out.d88"},
     nullptr,
     "putting ... PROG\n"},
    {"OUTPUT's folder is a file", {kImageName, "image.d88/out.d88"}, nullptr, "putting ... PROG\n"},
  };
  const Bytes image = BuildDisk(Disk());
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / kImageName, image);
    WriteFile(dir.Path() / kOutputName, kOldOutput);
    WriteFile(dir.Path() / "PROG", kNewProg);
    fs::create_directory(dir.Path() / "in");
    if (c.prepare && !c.prepare(dir.Path())) {
      continue;
    }
    const Files before = FilesIn(dir.Path());
    const ProcessResult result = RunProcess(D88PUT_PATH, c.args, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    if (c.err.rfind("putting", 0) == 0) {
      // The system's reason for a folder that cannot hold OUTPUT varies with the host.
      EXPECT_EQ(result.out, StreamText("putting ... PROG\nPROG: 184 sectors, 184 changed\n"));
      const std::string prefix = "d88put: cannot write " + c.args[1] + ": ";
      EXPECT_EQ(result.err.substr(0, prefix.size()), prefix);
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, StreamText(c.err));
    }
    EXPECT_EQ(FilesIn(dir.Path()), before) << "nothing is written, nothing left behind";
  }
}

TEST(D88PutCommandTest, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  const ProcessResult help = RunProcess(D88PUT_PATH, {"--help"}, dir.Path());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.out, StreamText(kUsage));
  const ProcessResult version = RunProcess(D88PUT_PATH, {"--version"}, dir.Path());
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, StreamText(std::string("d88put ") + TASVEK_VERSION + "\n"));
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

struct HostileCase {
  const char* what;
  Bytes image;
  Files files;
  std::vector<std::string> options;
  std::string out;
  std::string err;
};

// Images in which a run's sectors are also other parts of the image (tests/put_files.h): each
// file whose sectors would change one is refused, naming the first sector and the part, with
// --force too; nothing is written.
TEST(D88PutCommandTest, RefusesRunsThatLieOverOtherPartsOfTheImage) {
  const std::string kProgRefused = "d88put: PROG: the data of sector ";
  const std::string kOnlyData = "; d88put writes only sector data\n";
  const HostileCase cases[] = {
      {"a track 0 record inside PROG's last sector, with --force",
       WithTrack0InsideProg(BuildDisk(Disk())),
       {{"PROG", kNewProg}, {"CAST", kNewCast}},
       {"--force"},
       "putting ... PROG\nputting ... CAST\nCAST: 6 sectors, 6 changed\n",
       kProgRefused +
           "C 6 H 1 R 8 N 1 of track 13 lie over the record header of track 0 record 0 (C 0 H 0 "
           "R 1 N 1)" +
           kOnlyData + kNotWritten},
      {"disk 1's header starting inside PROG's last sector",
       WithDisk1InsideProg(BuildDisk(Disk())),
       {{"PROG", kNewProg}},
       {},
       "putting ... PROG\n",
       kProgRefused + "C 6 H 1 R 8 N 1 of track 13 lie over disk 1's header" + kOnlyData +
           kNotWritten},
      {"a sector whose data cover the disk header's fields",
       WithProgSectorInTheHeader(BuildDisk(Track13First())),
       {{"PROG", kNewProg}},
       {},
       "putting ... PROG\n",
       kProgRefused + "C 6 H 1 R 1 N 1 of track 13 lie over disk 0's header" + kOnlyData +
           kNotWritten},
      {"a record whose data cover PROG's first sector",
       WithRecordDataOverProg(BuildDisk(Disk())),
       {{"PROG", kNewProg}},
       {},
       "putting ... PROG\n",
       kProgRefused +
           "C 1 H 0 R 1 N 1 of track 2 lie over the data of track 0 record 0 (C 0 H 0 R 1 N 1)" +
           kOnlyData + kNotWritten},
      {"PROG's last track in disk 1, past disk 0's end",
       WithProgInDisk1(),
       {{"PROG", kNewProg}},
       {},
       "putting ... PROG\n",
       kProgRefused + "C 6 H 1 R 1 N 1 of track 13 lie over disk 1" + kOnlyData + kNotWritten},
      {"the planted header of a track that would lose OP's sectors",
       WithRunsThatWouldNotReadBack(BuildDisk(Disk())),
       {{"PROG", kNewProg}, {"OP", kNewOp}},
       {},
       "putting ... PROG\nputting ... OP\nOP: 5 sectors, 5 changed\n",
       kProgRefused +
           "C 1 H 0 R 1 N 1 of track 2 lie over the record header of track 35 record 0 (C 17 H "
           "1 R 1 N 1)" +
           kOnlyData + kNotWritten},
      {"more records on a track than are listed",
       WithTooManyRecords(),
       {{"OP", kNewOp}},
       {},
       "putting ... OP\n",
       "d88put: OP: track 0 of disk 0 holds more records than are listed; whether its run's "
       "sectors lie over another part is not known\n" +
           kNotWritten},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / kImageName, c.image);
    for (const auto& [name, bytes] : c.files) {
      WriteFile(dir.Path() / name, bytes);
    }
    std::vector<std::string> args = c.options;
    args.push_back(kImageName);
    args.push_back(kOutputName);
    const ProcessResult result = RunProcess(D88PUT_PATH, args, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, StreamText(c.out));
    EXPECT_EQ(result.err, StreamText(c.err));
    Files expected = c.files;
    expected[kImageName] = c.image;
    EXPECT_EQ(FilesIn(dir.Path()), expected) << "nothing is written";
  }
}

// The round trip: tasvek cuts, PROG and OP change, d88put puts them back; tasvek cuts the
// changed files from the copy, and d88diff names only the sectors changed.
TEST(D88PutCommandTest, RoundTripsWithTasvekAndD88diff) {
  TempDir dir;
  const Bytes image = BuildDisk(Disk());
  WriteFile(dir.Path() / kImageName, image);
  ASSERT_EQ(RunProcess(TASVEK_PATH, {kImageName}, dir.Path()).exitStatus, 0);
  Bytes prog = ReadFile(dir.Path() / "PROG");
  Bytes op = ReadFile(dir.Path() / "OP");
  prog[std::size_t{256} * 20 + 3] ^= 0xFF;  // sector 21 of the run: track 3, sector 5
  op[std::size_t{256} * 3] ^= 0xFF;         // sector 4: track 36, sector 2
  op[std::size_t{256} * 3 + 10] ^= 0xFF;
  WriteFile(dir.Path() / "PROG", prog);
  WriteFile(dir.Path() / "OP", op);

  const ProcessResult put = RunProcess(D88PUT_PATH, {kImageName, kOutputName}, dir.Path());
  EXPECT_EQ(put.exitStatus, 0);
  EXPECT_EQ(put.out, StreamText("putting ... PROG\nPROG: 184 sectors, 1 changed\n"
                                "putting ... OP\nOP: 5 sectors, 1 changed\n"
                                "putting ... CAST\nCAST: 6 sectors, 0 changed\n"));
  EXPECT_EQ(put.err, "");
  EXPECT_EQ(ReadFile(dir.Path() / kImageName), image);

  const ProcessResult diff = RunProcess(D88DIFF_PATH, {kImageName, kOutputName}, dir.Path());
  EXPECT_EQ(diff.exitStatus, 1);
  EXPECT_EQ(PlainText(diff.out),
            "disk 0 track 3 R 5: 1 data byte differs at offset 0x03\n"
            "disk 0 track 36 R 2: 2 data bytes differ from offset 0x00\n"
            "PROG: differs from file offset 0x1403; sector track 3 R 5\n"
            "OP: differs from file offset 0x300; sector track 36 R 2\n"
            "CAST: same\n"
            "sector data differ: 2 differences, 2 cut files differ, 0 header differences\n");

  const fs::path again = dir.Path() / "again";
  fs::create_directory(again);
  ASSERT_EQ(RunProcess(TASVEK_PATH, {"../out.d88"}, again).exitStatus, 0);
  EXPECT_EQ(FilesIn(again),
            (Files{{"PROG", prog}, {"OP", op}, {"CAST", ReadFile(dir.Path() / "CAST")}}));
}

TEST(D88PutCommandTest, TheSameImagePutTwiceGivesTheSameBytes) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, ShortHeader(Disk()));
  WriteFile(dir.Path() / "OP", kNewOp);
  WriteFile(dir.Path() / "CAST", kNewCast);
  ASSERT_EQ(RunProcess(D88PUT_PATH, {kImageName, "one.d88"}, dir.Path()).exitStatus, 0);
  ASSERT_EQ(RunProcess(D88PUT_PATH, {kImageName, "two.d88"}, dir.Path()).exitStatus, 0);
  // Put into its own copy, the same files change nothing more.
  const ProcessResult again = RunProcess(D88PUT_PATH, {"one.d88", "three.d88"}, dir.Path());
  EXPECT_EQ(again.out, StreamText("putting ... OP\nOP: 5 sectors, 0 changed\n"
                                  "putting ... CAST\nCAST: 6 sectors, 0 changed\n"));
  const Bytes one = ReadFile(dir.Path() / "one.d88");
  EXPECT_FALSE(one.empty());
  EXPECT_EQ(ReadFile(dir.Path() / "two.d88"), one);
  EXPECT_EQ(ReadFile(dir.Path() / "three.d88"), one);
}

}  // namespace

}  // namespace tasvek_test
