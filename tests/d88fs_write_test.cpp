// d88fs put, rm and new run as processes in a fresh directory: the exit status, the exact
// bytes of standard output and error, and every file left behind. The disks start from
// `d88fs new` or are changed at literal offsets; the names as a kind stores them are tested on
// EncodeFsName directly.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88fs/d88fs_command.h"
#include "report/fs_names.h"
#include "report/sjis_name.h"
#include "tests/fs_write_fixtures.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {
namespace {

namespace fs = std::filesystem;

// The streams' text with the platform's line ends (CR LF on Windows) read back as "\n".
ProcessResult WithPlainLines(ProcessResult r) {
  r.out = PlainText(r.out);
  r.err = PlainText(r.err);
  return r;
}

// The process runs with the test's own directory as its working directory, so the plain names in
// `args` resolve inside it and come back unchanged in the messages that the tests compare.
ProcessResult D88fs(const TempDir& dir, const std::vector<std::string>& args) {
  return WithPlainLines(RunProcess(D88FS_PATH, args, dir.Path()));
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `count` bytes that differ from sector to sector and from file to file.
Bytes Pattern(std::size_t count, int seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    // 7 * 256 is a multiple of 256, so without the i / 256 term each 256-byte block would be the
    // same and a swapped sector would go unseen. With seed 1, byte 0 is 1, byte 1 is 8 and byte
    // 256 is (1792 + 1 + 1) & 0xFF = 2.
    bytes[i] =
        static_cast<unsigned char>((i * 7 + i / 256 + static_cast<std::size_t>(seed)) & 0xFF);
  }
  return bytes;
}

// Makes a blank disk of `kind` as `name` in `dir`; fails the test when it cannot.
void NewDiskFile(const TempDir& dir, const std::vector<std::string>& kindAndMedia,
                 const std::string& name) {
  // The arguments come out as `new`, the kind, any --media option, then the file name, for example
  // `new hu --media 2hd blank.d88`.
  std::vector<std::string> args = {"new"};
  args.insert(args.end(), kindAndMedia.begin(), kindAndMedia.end());
  args.push_back(name);
  const ProcessResult r = D88fs(dir, args);
  // ASSERT_EQ needs a function that returns void and leaves just this helper; the calling test
  // goes on, with the failure recorded.
  ASSERT_EQ(r.exitStatus, 0) << r.err;
}

// The listing's lines with the date column (16 characters and 2 spaces after type and size,
// from column 20) taken out, so
// that a file's modification time, local to the host, is not part of what is compared.
std::string Undated(const std::string& listing) {
  std::string out;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    // The line's own "\n" stays with it, so the lines join up again as they were. A last line
    // without "\n" runs to the end of the listing, and an empty listing gives an empty string.
    end = end == std::string::npos ? listing.size() : end + 1;
    const std::string line = listing.substr(at, end - at);
    // Type and size fill 18 characters and 2 spaces follow, so the date takes 20 to 35 and the
    // name starts at 38. "file", 13 spaces, "5  2020-05-06 07:08  HELLO.BIN" becomes "file", 13
    // spaces, "5  HELLO.BIN". A line too short to hold a name after the date is kept whole.
    out += line.size() > 38 ? line.substr(0, 20) + line.substr(38) : line;
    at = end;
  }
  return out;
}

// A disk's N88-BASIC 2D blank, as `new n88` writes it: 688-byte header, 16 sectors of 256
// bytes a track each behind a 16-byte record header; the system track is track index 37.
constexpr std::size_t kN88SystemTrack = 688 + std::size_t{37} * 16 * 272;
// In numbers: 37 tracks of 16 records of 272 bytes are 161,024 bytes, so the system track starts
// at 161,712 and its first directory entry at 161,728, past the record header.
constexpr std::size_t kN88FirstEntry = kN88SystemTrack + 16;  // sector 1's data
// The copies are the last three records of the system track, at indexes 13, 14 and 15, so `copy`
// must be 0 to 2; 3 would land in the next track. Copy 0's data starts at 161,712 + 13 * 272 + 16
// = 165,264, and that first byte belongs to cluster 0.
std::size_t N88FatCopy(int copy) { return kN88SystemTrack + std::size_t(13 + copy) * 272 + 16; }

// `kindAndMedia` is passed to `new` word for word. Its first element selects the expected sizes,
// and its last labels the failure trace, which tells the two hu rows apart as "hu" and "2hd".
struct KindRow {
  std::vector<std::string> kindAndMedia;
  std::string freeLine;  // `new`'s line after "new \"blank.d88\": "
};

// Built on the first call and kept until the program ends, so the reference stays valid. The n88
// figure agrees with the refusal test further down: 323,584 bytes are 158 clusters of 2,048.
const std::vector<KindRow>& WrittenKinds() {
  static const std::vector<KindRow> rows = {
      {{"n88"},
       "n88 (system track: 256-byte sectors, 16 a track, 3 FAT copies), 0 files, 323,584 bytes "
       "free\n"},
      {{"hu"},
       "hu (system track: 256-byte sectors, 16 a track, 1 FAT copy), 0 files, 319,488 bytes "
       "free\n"},
      {{"hu", "--media", "2hd"},
       "hu (system track: 256-byte sectors, 26 a track, 1 FAT copy), 0 files, 1,011,712 bytes "
       "free\n"},
  };
  return rows;
}

// Each command reads the image the one before it wrote and writes a new one: blank, two, three,
// four. A fault in one step therefore shows in the listings of the later steps too.
TEST(D88fsWriteTest, NewPutReplaceRemoveOnEachKind) {
  for (const KindRow& row : WrittenKinds()) {
    SCOPED_TRACE(row.kindAndMedia.back());
    TempDir dir;
    // `new` is run here directly instead of through NewDiskFile because its output, with the
    // geometry and the free space, is itself under test.
    const ProcessResult made = D88fs(dir, [&] {
      std::vector<std::string> args = {"new"};
      args.insert(args.end(), row.kindAndMedia.begin(), row.kindAndMedia.end());
      args.push_back("blank.d88");
      return args;
    }());
    EXPECT_EQ(made.exitStatus, 0);
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.out, PlainText("new \"blank.d88\": " + row.freeLine));
    const bool n88 = row.kindAndMedia[0] == "n88";
    WriteFile(dir.Path() / "A.BIN", Pattern(3000, 1));
    WriteFile(dir.Path() / "B.TXT", AsBytes("ten bytes\n"));
    const ProcessResult put = D88fs(dir, {"put", "blank.d88", "two.d88", "A.BIN", "B.TXT"});
    EXPECT_EQ(put.exitStatus, 0);
    EXPECT_EQ(put.err, "");
    EXPECT_EQ(put.out, PlainText("put A.BIN: 3,000 bytes\nput B.TXT: 10 bytes\n"));
    const ProcessResult listed = D88fs(dir, {"ls", "two.d88"});
    // N88-BASIC lists a file by its whole 256-byte sectors: 3,000 bytes take 12 sectors, shown as
    // 3,072, and 10 bytes take one, shown as 256. Hu lists the exact count. The line that put
    // prints gives the host file's size on both.
    EXPECT_EQ(Undated(listed.out),
              PlainText(n88 ? "binary       3,072  A.BIN\nbinary         256  B.TXT\n"
                            : "binary       3,000  A.BIN\nbinary          10  B.TXT\n"));
    // The bytes put read back (N88-BASIC: the last sector's rest 0x00).
    fs::create_directory(dir.Path() / "out");
    const ProcessResult got = D88fs(dir, {"get", "-C", "out", "two.d88", "A.BIN"});
    EXPECT_EQ(got.exitStatus, 0) << got.err;
    Bytes a = Pattern(3000, 1);
    if (n88) {
      a.resize(3072, 0x00);
    }
    EXPECT_EQ(ReadFile(dir.Path() / "out" / "A.BIN"), a);

    // The same name with more bytes and another seed: on N88-BASIC the file grows from 12 sectors
    // to 20 (5,120 bytes), from two clusters to three, so replacing it has to claim more room, not
    // just overwrite the old data.
    WriteFile(dir.Path() / "A.BIN", Pattern(5000, 2));
    const ProcessResult replaced = D88fs(dir, {"put", "two.d88", "three.d88", "A.BIN"});
    EXPECT_EQ(replaced.exitStatus, 0);
    EXPECT_EQ(replaced.out, PlainText("replaced A.BIN: 5,000 bytes\n"));
    // A.BIN still comes before B.TXT, so a replaced file keeps its place in the listing, and
    // B.TXT's line is unchanged.
    EXPECT_EQ(Undated(D88fs(dir, {"ls", "three.d88"}).out),
              PlainText(n88 ? "binary       5,120  A.BIN\nbinary         256  B.TXT\n"
                            : "binary       5,000  A.BIN\nbinary          10  B.TXT\n"));

    // The pattern is matched against the names on the disk, so it takes A.BIN and leaves B.TXT.
    const ProcessResult removed = D88fs(dir, {"rm", "three.d88", "four.d88", "*.BIN"});
    EXPECT_EQ(removed.exitStatus, 0);
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(removed.out, PlainText("removed A.BIN\n"));
    EXPECT_EQ(Undated(D88fs(dir, {"ls", "four.d88"}).out),
              PlainText(n88 ? "binary         256  B.TXT\n" : "binary          10  B.TXT\n"));
    // `check` exits with 1 when, for instance, a cluster is marked in use and no file holds it.
    // Status 0 here shows that replacing and removing A.BIN left no such cluster behind.
    const ProcessResult checked = D88fs(dir, {"check", "four.d88"});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out;
    // Every copy is the size of the blank: the same tracks and sectors.
    EXPECT_EQ(ReadFile(dir.Path() / "four.d88").size(), ReadFile(dir.Path() / "blank.d88").size());
  }
}

// A FAT12 copy's sectors in order, track by track and R from 1, as the raw image the tools of
// the field read: the track table at byte 0x20, each record a 16-byte header (R at 2, the
// count of the track's records at 4, the data's size at 14) and its data.
[[maybe_unused]] Bytes RawOfD88(const Bytes& d88) {
  // Reads a little-endian number from its highest byte down: the bytes 10 01 give 1 * 256 + 16 =
  // 272. An offset past the end of the image makes at() throw instead of reading beyond the data.
  const auto le = [&](std::size_t at, int bytes) {
    std::size_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      v = v * 256 + d88.at(at + static_cast<std::size_t>(i));
    }
    return v;
  };
  Bytes raw;
  // 164 entries of 4 bytes from 0x20 end at 32 + 656 = 688, the header's size, which is where the
  // first track can start.
  for (std::size_t t = 0; t < 164; ++t) {
    std::size_t at = le(0x20 + 4 * t, 4);
    // An offset of zero means the track is absent; it adds nothing to the raw image, not even
    // filler.
    if (at == 0) {
      continue;
    }
    // The map sorts by R, so sectors recorded in an interleaved order still come out ascending. If
    // one R occurs twice on a track, the later record replaces the earlier.
    std::map<int, Bytes> sectors;
    // The count is taken from the track's first record and used for the whole track, so it has to
    // be read before `at` moves on.
    const std::size_t count = le(at + 4, 2);
    for (std::size_t s = 0; s < count; ++s) {
      const std::size_t size = le(at + 14, 2);
      sectors[d88.at(at + 2)] = Bytes(d88.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                      d88.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
      // Each record's own size leads to the next one: a 1,024-byte sector moves `at` by 1,040. The
      // size has to be read from the current header before this step.
      at += 16 + size;
    }
    for (const auto& sector : sectors) {
      raw.insert(raw.end(), sector.second.begin(), sector.second.end());
    }
  }
  return raw;
}

#if !defined(_WIN32)
// Sets the file's access and modification times to the local time given.
void SetLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute,
                  int second) {
  std::tm local = {};
  // std::tm counts years from 1900 and months from 0, so May 2020 is stored as 120 and 4.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether summer time applies on that date; a fixed 0 or 1
  // could shift the hour in some time zones.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // The first element is the access time and the second the modification time, both with no
  // nanoseconds.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.string().c_str(), times, 0), 0);
}
#endif

// FAT12 through the command, then through dosfstools and mtools where installed. Until the
// FAT12 writer is on the branch, `new fat12` answers that it is not written, and the test
// says so and stops there.
TEST(D88fsWriteTest, Fat12CopiesReadByTheFieldsTools) {
#if defined(_WIN32)
  GTEST_SKIP() << "the times are set through POSIX utimensat";
#else
  TempDir dir;
  const ProcessResult made = D88fs(dir, {"new", "fat12", "blank.d88"});
  // Just this exact message skips the test. Any other failure of `new` goes on to the expectations
  // below and is reported there.
  if (made.err ==
      "d88fs: cannot make a blank fat12 disk on 2hd: fat12 is not written on this "
      "disk's layout here; nothing written\n") {
    GTEST_SKIP() << "the FAT12 writer is not in this build";
  }
  // The free space is 1,221 clusters of 1,024 bytes, 1,250,304 in all, the same count that the "no
  // room" message gives further down.
  EXPECT_EQ(made.exitStatus, 0);
  EXPECT_EQ(made.out,
            "new \"blank.d88\": fat12 (boot sector: 1,024-byte sectors, 8 a track, 2 "
            "FAT copies), 0 files, 1,250,304 bytes free\n");
  WriteFile(dir.Path() / "hello.bin", AsBytes("hello"));
  WriteFile(dir.Path() / "Big.Dat", Pattern(3000, 6));
  // The times are set after the files are written, since writing would move them to the present.
  // The seconds are even because a FAT directory entry records time in steps of two seconds; an
  // odd second could not read back exactly.
  SetLocalTime(dir.Path() / "hello.bin", 2020, 5, 6, 7, 8, 10);
  SetLocalTime(dir.Path() / "Big.Dat", 1999, 12, 31, 23, 59, 58);
  const ProcessResult put = D88fs(dir, {"put", "blank.d88", "one.d88", "hello.bin", "Big.Dat"});
  EXPECT_EQ(put.exitStatus, 0);
  EXPECT_EQ(put.err, "");
  // The host names are in lower or mixed case, and the disk's names come out in capitals, in the
  // messages as in the listing.
  EXPECT_EQ(put.out, "put HELLO.BIN: 5 bytes\nput BIG.DAT: 3,000 bytes\n");
  EXPECT_EQ(D88fs(dir, {"ls", "one.d88"}).out,
            "file             5  2020-05-06 07:08  HELLO.BIN\n"
            "file         3,000  1999-12-31 23:59  BIG.DAT\n");
  // The plain listing stops at the minute, so the 10 seconds are checked through the JSON form.
  // Attribute 32 is 0x20, FAT's archive bit.
  const std::string json = D88fs(dir, {"ls", "--json", "one.d88", "HELLO.BIN"}).out;
  EXPECT_NE(json.find("\"attributes\":32,\"user\":null,\"date\":\"2020-05-06T07:08:10\""),
            std::string::npos)
      << json;
  // Rewriting the file gives it the present time, so the listing of three.d88 below is compared
  // without its date column.
  WriteFile(dir.Path() / "hello.bin", AsBytes("hello again"));
  EXPECT_EQ(D88fs(dir, {"put", "one.d88", "two.d88", "hello.bin"}).out,
            "replaced HELLO.BIN: 11 bytes\n");
  // The pattern is in lower case and the stored name in capitals, so matching here takes no
  // account of case.
  EXPECT_EQ(D88fs(dir, {"rm", "two.d88", "three.d88", "big.*"}).out, "removed BIG.DAT\n");
  EXPECT_EQ(Undated(D88fs(dir, {"ls", "three.d88"}).out), "file            11  HELLO.BIN\n");
  std::string kanji;
  // Decoding one two-byte character shows whether the host can convert Shift_JIS at all; without a
  // converter this block is passed over and the rest of the test still runs.
  if (DecodeShiftJisName("\x83\x5C", kanji)) {
    // A name in Shift_JIS: U+30D5 U+30A1 U+30A4 U+30EB, "fairu", 83 74 83 40 83 43 83 8B.
    WriteFile(dir.Path() / "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt", AsBytes("k"));
    const ProcessResult sjis = D88fs(dir, {"put", "blank.d88", "kanji.d88",
                                           "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt"});
    EXPECT_EQ(sjis.out, "put \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.TXT: 1 byte\n")
        << sjis.err;
    const Bytes disk = ReadFile(dir.Path() / "kanji.d88");
    // This is the directory entry's 11-byte name: four characters of two bytes fill the 8-byte
    // name field exactly, and the extension follows with no dot. The extension is in capitals
    // although the host file ends in ".txt".
    const Bytes stored = AsBytes(
        "\x83\x74\x83\x40\x83\x43\x83\x8B"
        "TXT");
    // The name is searched for in the whole image, so the check does not depend on where the
    // directory lies.
    EXPECT_NE(std::search(disk.begin(), disk.end(), stored.begin(), stored.end()), disk.end());
  }
  // The round trip: every file got, put into a new disk, listed the same; and a disk too full.
  fs::create_directory(dir.Path() / "files");
  // Without a name, `get` takes the files of the disk; the put below then finds both of them in
  // the folder.
  ASSERT_EQ(D88fs(dir, {"get", "-C", "files", "one.d88"}).exitStatus, 0);
  EXPECT_EQ(
      D88fs(dir, {"put", "blank.d88", "again.d88", "files/HELLO.BIN", "files/BIG.DAT"}).exitStatus,
      0);
  // The files were put from paths with a folder in front, yet the listings agree, so the folder is
  // no part of the stored name. The files are given in the disk's order because the comparison
  // covers the order of lines too.
  EXPECT_EQ(Undated(D88fs(dir, {"ls", "again.d88"}).out),
            Undated(D88fs(dir, {"ls", "one.d88"}).out));
  // 1,300,000 bytes need 1,269.5 clusters of 1,024, rounded up to 1,270, more than the 1,221 a
  // blank disk has free.
  WriteFile(dir.Path() / "huge.bin", Bytes(1300000, 0x55));
  const ProcessResult full = D88fs(dir, {"put", "blank.d88", "full.d88", "huge.bin"});
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_EQ(full.err,
            "d88fs: cannot put \"huge.bin\" as HUGE.BIN: no room on the disk: it needs "
            "1,270 clusters, 1,221 are free; nothing written\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "full.d88"));
  const std::string fsck = FieldToolPath("fsck.fat");
  const std::string mdir = FieldToolPath("mdir");
  const std::string mcopy = FieldToolPath("mcopy");
  // A skip leaves the test at this point, but the expectations above have already run and their
  // failures still count.
  if (fsck.empty() || mdir.empty() || mcopy.empty()) {
    GTEST_SKIP() << "fsck.fat (dosfstools) or mdir and mcopy (mtools) are not installed";
  }
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the field's tools are the build machine's, not the emulated host's";
  }
  // One image for each state: empty, two files, one replaced by a longer file, one removed.
  // fsck.fat's -n makes it check without changing the image, so it cannot repair a fault and then
  // pass it.
  for (const char* copy : {"blank.d88", "one.d88", "two.d88", "three.d88"}) {
    SCOPED_TRACE(copy);
    WriteFile(dir.Path() / "raw.img", RawOfD88(ReadFile(dir.Path() / copy)));
    const ProcessResult checked = RunProcess(fsck, {"-n", "raw.img"}, dir.Path());
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
  }
  // The loop left three.d88's contents in raw.img, and BIG.DAT is gone from that disk, so the
  // image has to be made again from one.d88 before mdir and mcopy read it.
  WriteFile(dir.Path() / "raw.img", RawOfD88(ReadFile(dir.Path() / "one.d88")));
  // -i names the image file, "::" stands for its root directory, and -b prints bare paths, which
  // leaves dates and volume details out of the comparison.
  const ProcessResult listed = RunProcess(mdir, {"-i", "raw.img", "-b", "::"}, dir.Path());
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_EQ(listed.out, "::/HELLO.BIN\n::/BIG.DAT\n");
  fs::create_directory(dir.Path() / "back");
  const ProcessResult copied =
      RunProcess(mcopy, {"-i", "raw.img", "::BIG.DAT", "::HELLO.BIN", "back/"}, dir.Path());
  EXPECT_EQ(copied.exitStatus, 0) << copied.err;
  EXPECT_EQ(ReadFile(dir.Path() / "back" / "BIG.DAT"), Pattern(3000, 6));
  EXPECT_EQ(ReadFile(dir.Path() / "back" / "HELLO.BIN"), AsBytes("hello"));
#endif
}

// CP/M through the command: a blank disk holds no file, which detection never takes for CP/M,
// so it is named with --fs cpm until a file is on it. Skipped while `new cpm` answers that
// CP/M is not written.
TEST(D88fsWriteTest, CpmFromABlankDisk) {
  TempDir dir;
  const ProcessResult made = D88fs(dir, {"new", "cpm", "blank.d88"});
  // As with FAT12, just this exact message skips the test; any other failure of `new` is caught by
  // the expectations that follow.
  if (made.err ==
      "d88fs: cannot make a blank cpm disk on 2d: cpm is not written on this disk's "
      "layout here; nothing written\n") {
    GTEST_SKIP() << "the CP/M writer is not in this build";
  }
  EXPECT_EQ(made.exitStatus, 0);
  EXPECT_EQ(made.out,
            "new \"blank.d88\": cpm (forced: 256-byte sectors, 16 a track), 0 files, "
            "309,248 bytes free\n");
  WriteFile(dir.Path() / "hello.com", AsBytes("hello"));
  WriteFile(dir.Path() / "BIG.DAT", Pattern(3000, 7));
  // The blank disk is refused without --fs, and one.d88 is not written; the same output name is
  // then used by the put that names the file system.
  const ProcessResult none = D88fs(dir, {"put", "blank.d88", "one.d88", "hello.com"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.err,
            "d88fs: disk 0 of \"blank.d88\": file system: none recognised; nothing written\n");
  const ProcessResult put =
      D88fs(dir, {"put", "--fs", "cpm", "blank.d88", "one.d88", "hello.com", "BIG.DAT"});
  EXPECT_EQ(put.exitStatus, 0) << put.err;
  EXPECT_EQ(put.out, "put HELLO.COM: 5 bytes\nput BIG.DAT: 3,000 bytes\n");
  // CP/M has no date here, so a "-" stands in the 16-character column and no Undated is needed.
  // The sizes read back exactly, 5 and 3,000, and are not rounded up to CP/M's 128-byte records.
  EXPECT_EQ(D88fs(dir, {"ls", "one.d88"}).out,
            "file             5  -                 HELLO.COM\n"
            "file         3,000  -                 BIG.DAT\n");
  // one.d88 now holds files, so put, rm and ls recognise it without --fs.
  EXPECT_EQ(D88fs(dir, {"put", "one.d88", "two.d88", "hello.com"}).out,
            "replaced HELLO.COM: 5 bytes\n");
  EXPECT_EQ(D88fs(dir, {"rm", "two.d88", "three.d88", "h*"}).out, "removed HELLO.COM\n");
  EXPECT_EQ(D88fs(dir, {"ls", "three.d88"}).out, "file         3,000  -                 BIG.DAT\n");
}

// The bytes a stream was given, read back from its start (unused where the test that reads
// them is left out, on Windows).
[[maybe_unused]] std::string StreamBytes(std::FILE* stream) {
  std::string bytes;
  // A C stream that was written to has to be repositioned before it is read; rewind does that and
  // brings the position back to the first byte.
  std::rewind(stream);
  char buffer[512];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    // The count is passed along, so zero bytes and a short last block are kept as they are.
    bytes.append(buffer, got);
  }
  return bytes;
}

// put on bytes in memory (the page's way) against the command on the same files, with the
// same modification times: the same status, lines and refusals, and the copy byte for byte
// the file the command writes (FAT's dates and times among them). No file is written by it.
TEST(D88fsWriteTest, PutOnBytesIsTheCommandsPut) {
#if defined(_WIN32)
  GTEST_SKIP() << "the times are set through POSIX utimensat";
#else
  // One row gives the expected status and lines for both routes, the process and the call on
  // bytes, so the two cannot drift apart unnoticed.
  struct Row {
    std::vector<std::string> kind;
    std::vector<std::string> files;  // put in this order; B.TXT on the disk already
    int status;
    std::string out;
    std::string err;
  };
  // In the last row A.BIN could be put and comes first, but it gets no line: one refused name
  // stops the whole put. LONGER fits the six-byte name field, while NAME has four letters for an
  // extension of three.
  const std::vector<Row> rows = {
      {{"fat12"}, {"A.BIN", "B.TXT"}, 0, "put A.BIN: 3,000 bytes\nreplaced B.TXT: 10 bytes\n", ""},
      {{"n88"}, {"B.TXT", "A.BIN"}, 0, "replaced B.TXT: 10 bytes\nput A.BIN: 3,000 bytes\n", ""},
      {{"n88"},
       {"A.BIN", "LONGER.NAME"},
       1,
       "",
       "d88fs: cannot put \"LONGER.NAME\" as LONGER.NAME: the name is too long for the file "
       "system's name fields; nothing written\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind[0] + " " + row.files.back());
    TempDir dir;
    NewDiskFile(dir, row.kind, "blank.d88");
    // The disk gets this older B.TXT first, so that putting the new one prints "replaced" while
    // A.BIN prints "put".
    WriteFile(dir.Path() / "B.TXT", AsBytes("old\n"));
    ASSERT_EQ(D88fs(dir, {"put", "blank.d88", "disk.d88", "B.TXT"}).exitStatus, 0);
    WriteFile(dir.Path() / "A.BIN", Pattern(3000, 1));
    WriteFile(dir.Path() / "B.TXT", AsBytes("ten bytes\n"));
    WriteFile(dir.Path() / "LONGER.NAME", AsBytes("abc"));
    for (const char* name : {"A.BIN", "B.TXT", "LONGER.NAME"}) {
      // Both routes take the date from the host file, so the times are fixed after the last write.
      // The seconds are even, as FAT's two-second steps need.
      SetLocalTime(dir.Path() / name, 2024, 5, 6, 7, 8, 10);
    }
    std::vector<std::string> args = {"put", "disk.d88", "disk-put.d88"};
    args.insert(args.end(), row.files.begin(), row.files.end());
    const ProcessResult command = D88fs(dir, args);
    EXPECT_EQ(command.exitStatus, row.status);
    EXPECT_EQ(command.out, PlainText(row.out));
    EXPECT_EQ(command.err, PlainText(row.err));

    const Bytes image = ReadFile(dir.Path() / "disk.d88");
    // `held` owns the contents and `given` just points into them, so `held` must outlive the
    // PutD88FsOnBytes call.
    std::vector<Bytes> held;
    std::vector<GivenFile> given;
    for (const std::string& name : row.files) {
      held.push_back(ReadFile(dir.Path() / name));
      struct stat info = {};
      ASSERT_EQ(stat((dir.Path() / name).string().c_str(), &info), 0);
      given.push_back(
          {name, nullptr, held.back().size(), static_cast<std::int64_t>(info.st_mtime)});
    }
    // The pointers are filled in once `held` has stopped growing, so that no reallocation of it
    // can come between taking an address and using it.
    for (std::size_t i = 0; i < given.size(); ++i) {
      given[i].data = held[i].data();
    }
    // tmpfile gives streams with no name in `dir`, so they do not show up in the FilesIn
    // comparison.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    std::vector<unsigned char> copy;
    // Taken after the command has run, so disk-put.d88 is already in it where the put succeeded;
    // the call on bytes must then leave the folder exactly like this.
    const auto before = FilesIn(dir.Path());
    const int status = PutD88FsOnBytes("disk.d88", image.data(), image.size(), 0, "",
                                       "disk-put.d88", given, copy, out, err);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(StreamBytes(out), row.out);
    EXPECT_EQ(StreamBytes(err), row.err);
    static_cast<void>(std::fclose(out));
    static_cast<void>(std::fclose(err));
    EXPECT_EQ(FilesIn(dir.Path()), before);
    if (row.status == 0) {
      EXPECT_TRUE(copy == ReadFile(dir.Path() / "disk-put.d88"));
    } else {
      // On a refusal neither route leaves a copy: the vector stays empty and the command has made
      // no output file.
      EXPECT_TRUE(copy.empty());
      EXPECT_FALSE(fs::exists(dir.Path() / "disk-put.d88"));
    }
  }
#endif
}

// Disk 1 of an image of two written, disk 0 left byte for byte.
TEST(D88fsWriteTest, OnlyTheDiskNamedChanges) {
  TempDir dir;
  NewDiskFile(dir, {"n88"}, "n88.d88");
  NewDiskFile(dir, {"hu"}, "hu.d88");
  const Bytes first = ReadFile(dir.Path() / "n88.d88");
  Bytes both = first;
  const Bytes second = ReadFile(dir.Path() / "hu.d88");
  // An image of several disks is the single images one after another, so disk 0 takes exactly the
  // first first.size() bytes and the hu disk follows as disk 1.
  both.insert(both.end(), second.begin(), second.end());
  WriteFile(dir.Path() / "two.d88", both);
  WriteFile(dir.Path() / "A.BIN", AsBytes("abc"));
  const ProcessResult put = D88fs(dir, {"put", "--disk", "1", "two.d88", "out.d88", "A.BIN"});
  EXPECT_EQ(put.exitStatus, 0) << put.err;
  EXPECT_EQ(put.out, "put A.BIN: 3 bytes\n");
  const Bytes out = ReadFile(dir.Path() / "out.d88");
  // The size has to be settled first: std::equal below reads first.size() bytes from `out` without
  // a bound of its own.
  ASSERT_EQ(out.size(), both.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
  // Without --disk, ls reads disk 0, which is still the blank n88 disk, so it prints nothing.
  EXPECT_EQ(D88fs(dir, {"ls", "out.d88"}).out, "");
  EXPECT_EQ(Undated(D88fs(dir, {"ls", "--disk", "1", "out.d88"}).out),
            "binary           3  A.BIN\n");
  const ProcessResult removed = D88fs(dir, {"rm", "--disk", "1", "out.d88", "back.d88", "A.BIN"});
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  const Bytes back = ReadFile(dir.Path() / "back.d88");
  EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin()));
}

TEST(D88fsWriteTest, TypeRecordedByTheBasicKinds) {
  struct Row {
    const char* kind;
    const char* type;
  };
  // The same text is put under each type, so the listed type must come from --type and not from a
  // look at the contents.
  const std::vector<Row> rows = {{"n88", "ascii"}, {"n88", "basic"}, {"n88", "binary"},
                                 {"hu", "ascii"},  {"hu", "basic"},  {"hu", "binary"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + row.type);
    TempDir dir;
    NewDiskFile(dir, {row.kind}, "blank.d88");
    WriteFile(dir.Path() / "F", AsBytes("10 PRINT\r\n"));
    ASSERT_EQ(D88fs(dir, {"put", "--type", row.type, "blank.d88", "typed.d88", "F"}).exitStatus, 0);
    const std::string listed = D88fs(dir, {"ls", "typed.d88"}).out;
    // The type is the listing's first word. An empty listing gives an empty string here, which
    // matches no row.
    EXPECT_EQ(listed.substr(0, listed.find(' ')), row.type) << listed;
  }
}

TEST(D88fsWriteTest, RoundTripThroughNew) {
  for (const KindRow& row : WrittenKinds()) {
    SCOPED_TRACE(row.kindAndMedia.back());
    TempDir dir;
    NewDiskFile(dir, row.kindAndMedia, "blank.d88");
    // The sizes cover less than a sector, an exact multiple of 256 and a file over many sectors.
    // N88-BASIC rounds them to 256, 2,048 and 20,224 (79 sectors) on the first put; the files got
    // back have those sizes already, so a second put changes nothing and the listings can agree.
    WriteFile(dir.Path() / "ONE", Pattern(1, 3));
    WriteFile(dir.Path() / "TWO.DAT", Pattern(2048, 4));
    WriteFile(dir.Path() / "THREE.X", Pattern(20000, 5));
    ASSERT_EQ(D88fs(dir, {"put", "blank.d88", "first.d88", "ONE", "TWO.DAT", "THREE.X"}).exitStatus,
              0);
    fs::create_directory(dir.Path() / "files");
    ASSERT_EQ(D88fs(dir, {"get", "-C", "files", "first.d88"}).exitStatus, 0);
    NewDiskFile(dir, row.kindAndMedia, "again.d88");
    const ProcessResult put = D88fs(
        dir, {"put", "again.d88", "second.d88", "files/ONE", "files/TWO.DAT", "files/THREE.X"});
    EXPECT_EQ(put.exitStatus, 0) << put.err;
    const std::string first = Undated(D88fs(dir, {"ls", "first.d88"}).out);
    // Without this, two failed or empty listings would compare equal and the test would pass.
    EXPECT_NE(first, "");
    EXPECT_EQ(Undated(D88fs(dir, {"ls", "second.d88"}).out), first);
  }
}

struct Refusal {
  std::vector<std::string> args;
  const char* err;
};

// Each refusal: exit 1, nothing on standard output, its one line, and the folder as it was.
void ExpectRefusals(const TempDir& dir, const std::vector<Refusal>& rows) {
  // The snapshot holds contents as well as names, so a changed image is noticed as much as a new
  // file. It is taken once, so rows must not depend on one another, and whatever one row leaves
  // behind fails the later rows too.
  const std::map<std::string, Bytes> before = FilesIn(dir.Path());
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.err);
    const ProcessResult r = D88fs(dir, row.args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, PlainText(row.err));
    EXPECT_EQ(FilesIn(dir.Path()), before);
  }
}

TEST(D88fsWriteTest, RefusedWithNothingWritten) {
  TempDir dir;
  NewDiskFile(dir, {"n88"}, "blank.d88");
  NewDiskFile(dir, {"hu"}, "hu.d88");
  // N88-BASIC needs 400,000 / 2,048 = 195.3, so 196 clusters, with 158 free. The same file would
  // not fit hu's 319,488 free bytes either, but there the limit on a file's size is the reason
  // given.
  WriteFile(dir.Path() / "huge.bin", Bytes(400000, 0x55));
  WriteFile(dir.Path() / "a.bin", AsBytes("abc"));
  WriteFile(dir.Path() / "LONGER.NAME", AsBytes("abc"));
  // The name is U+00E9 in UTF-8, which this disk's character set lacks; the message shows its two
  // bytes as \xC3\xA9 escapes.
  WriteFile(dir.Path() / "\xC3\xA9.bin", AsBytes("abc"));
  WriteFile(dir.Path() / "none.d88", BuildDisk(CutTracksOnly('A')));
  fs::create_directory(dir.Path() / "folder");
  fs::create_hard_link(dir.Path() / "blank.d88", dir.Path() / "linked.d88");
  // The image is recognised as OUTPUT under its own name, through a path with "..", and as
  // linked.d88, a hard link whose path has nothing in common with it, so comparing names would not
  // be enough. In the rm row on linked.d88 the unmatched pattern is reported instead, as blank.d88
  // holds no file. The title "SEVENTEEN BYTES!!" is 17 bytes, one over the limit.
  ExpectRefusals(
      dir,
      {
          {{"put", "blank.d88", "out.d88", "huge.bin"},
           "d88fs: cannot put \"huge.bin\" as huge.bin: no room on the disk: it needs 196 "
           "clusters, 158 are free; nothing written\n"},
          {{"put", "hu.d88", "out.d88", "huge.bin"},
           "d88fs: cannot put \"huge.bin\" as huge.bin: the file is larger than the file system "
           "can record; nothing written\n"},
          {{"put", "blank.d88", "out.d88", "LONGER.NAME"},
           "d88fs: cannot put \"LONGER.NAME\" as LONGER.NAME: the name is too long for the file "
           "system's name fields; nothing written\n"},
          {{"put", "blank.d88", "out.d88", "\xC3\xA9.bin"},
           "d88fs: cannot put \"\\xC3\\xA9.bin\": its name \"\\xC3\\xA9.bin\" holds a character "
           "the file system cannot store; nothing written\n"},
          {{"put", "blank.d88", "blank.d88", "a.bin"},
           "d88fs: OUTPUT \"blank.d88\" is the image itself; the image is never written\n"},
          {{"put", "blank.d88", "./folder/../blank.d88", "a.bin"},
           "d88fs: OUTPUT \"./folder/../blank.d88\" is the image itself; the image is never "
           "written\n"},
          {{"rm", "blank.d88", "linked.d88", "*"}, "d88fs: no file matches \"*\"\n"},
          {{"put", "blank.d88", "linked.d88", "a.bin"},
           "d88fs: OUTPUT \"linked.d88\" is the image itself; the image is never written\n"},
          {{"put", "blank.d88", "a.bin", "a.bin"},
           "d88fs: OUTPUT \"a.bin\" is \"a.bin\", a file put; it is never written\n"},
          {{"put", "blank.d88", "folder", "a.bin"},
           "d88fs: \"folder\" exists and is not a regular file; it is left as it is\n"},
          {{"put", "blank.d88", "out.d88", "folder"},
           "d88fs: \"folder\" is not a regular file; only files are put\n"},
          {{"put", "blank.d88", "nowhere/out.d88", "a.bin"},
           "d88fs: cannot write \"nowhere/out.d88\": No such file or directory; nothing "
           "written\n"},
          {{"put", "blank.d88", "out.d88", "missing.bin"},
           "d88fs: cannot read \"missing.bin\": No such file or directory\n"},
          {{"put", "none.d88", "out.d88", "a.bin"},
           "d88fs: disk 0 of \"none.d88\": file system: none recognised; nothing written\n"},
          {{"rm", "none.d88", "out.d88", "*"},
           "d88fs: disk 0 of \"none.d88\": file system: none recognised; nothing written\n"},
          {{"new", "n88", "--media", "2hd", "out.d88"},
           "d88fs: cannot make a blank n88 disk on 2hd: the file system has no layout on that "
           "media here; nothing written\n"},
          {{"new", "fbasic", "out.d88"},
           "d88fs: cannot make a blank fbasic disk on 2d: fbasic is not written on this disk's "
           "layout here; nothing written\n"},
          {{"new", "n88", "folder"},
           "d88fs: \"folder\" exists and is not a regular file; it is left as it is\n"},
          {{"new", "dos", "out.d88"},
           "d88fs: new takes a KIND: n88, fat12, hu, fbasic or cpm, not \"dos\"\n"},
          {{"new", "n88", "--name", "SEVENTEEN BYTES!!", "out.d88"},
           "d88fs: --name takes at most 16 bytes, not 17\n"},
      });
}

TEST(D88fsWriteTest, NeverOverADeviceOrFifo) {
#if defined(_WIN32)
  GTEST_SKIP() << "no FIFO on this host";
#else
  TempDir dir;
  NewDiskFile(dir, {"n88"}, "blank.d88");
  WriteFile(dir.Path() / "a.bin", AsBytes("abc"));
  // Opening a FIFO for writing normally waits for a reader, so the refusal has to come before the
  // output is opened, or the command would hang here.
  ASSERT_EQ(mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
  ExpectRefusals(dir, {
                          {{"put", "blank.d88", "pipe", "a.bin"},
                           "d88fs: \"pipe\" exists and is not a regular file; it is left as it "
                           "is\n"},
                          {{"new", "n88", "/dev/null"},
                           "d88fs: \"/dev/null\" exists and is not a regular file; it is left as "
                           "it is\n"},
                      });
#endif
}

TEST(D88fsWriteTest, FaultsAndReadOnlyNeedForce) {
  TempDir dir;
  NewDiskFile(dir, {"n88"}, "blank.d88");
  WriteFile(dir.Path() / "A.BIN", AsBytes("abc"));
  ASSERT_EQ(D88fs(dir, {"put", "blank.d88", "one.d88", "A.BIN"}).exitStatus, 0);
  // A.BIN's entry made write-protected (bit 4 of byte 9).
  Bytes locked = ReadFile(dir.Path() / "one.d88");
  // Confirms that the offset really is A.BIN's entry before a byte of it is changed. The name is
  // padded with spaces to six bytes and the extension takes three, which puts the attribute at
  // byte 9.
  ASSERT_EQ(std::string(locked.begin() + kN88FirstEntry, locked.begin() + kN88FirstEntry + 9),
            "A     BIN");
  locked[kN88FirstEntry + 9] |= 0x10;
  WriteFile(dir.Path() / "locked.d88", locked);
  // Cluster 0 marked as a last cluster in all three copies, held by no file: a lost cluster.
  Bytes lost = ReadFile(dir.Path() / "one.d88");
  // The three copies get the same value, so they still agree with one another and the lost cluster
  // is the one fault counted. The ASSERT makes sure that cluster 0 was free, for marking a cluster
  // of A.BIN would be a different fault.
  for (int copy = 0; copy < 3; ++copy) {
    ASSERT_EQ(lost[N88FatCopy(copy)], 0xFF);
    lost[N88FatCopy(copy)] = 0xC1;
  }
  WriteFile(dir.Path() / "lost.d88", lost);
  // A read-only file blocks just the commands that would change it, while a fault found by check
  // blocks any put or rm on that disk, whichever file is named.
  ExpectRefusals(
      dir,
      {
          {{"rm", "locked.d88", "out.d88", "A.BIN"},
           "d88fs: cannot remove A.BIN: the file on the disk is read-only (--force writes it all "
           "the same); nothing written\n"},
          {{"put", "locked.d88", "out.d88", "A.BIN"},
           "d88fs: cannot put \"A.BIN\" as A.BIN: the file on the disk is read-only (--force "
           "writes it all the same); nothing written\n"},
          {{"put", "lost.d88", "out.d88", "A.BIN"},
           "d88fs: disk 0 of \"lost.d88\": check finds 1 fault in the file system; nothing "
           "written (d88fs check names them)\n"},
          {{"rm", "lost.d88", "out.d88", "A.BIN"},
           "d88fs: disk 0 of \"lost.d88\": check finds 1 fault in the file system; nothing "
           "written (d88fs check names them)\n"},
      });
  // --force writes through the fault: the copy may keep it, and adds none.
  const ProcessResult throughFault = D88fs(dir, {"rm", "--force", "lost.d88", "out.d88", "A.BIN"});
  EXPECT_EQ(throughFault.exitStatus, 0) << throughFault.err;
  EXPECT_EQ(throughFault.out, "removed A.BIN\n");
  const ProcessResult kept = D88fs(dir, {"check", "out.d88"});
  EXPECT_EQ(kept.exitStatus, 1);
  // The text ends in "1 fault", so A.BIN's own clusters were given back: had they stayed marked,
  // check would have counted more.
  EXPECT_NE(kept.out.find("fault: cluster 0 is marked in use, but no file holds it\n1 fault\n"),
            std::string::npos)
      << kept.out;
  // The copy left here also lists as empty. Were it kept, the last check of this test could pass
  // on it even if the forced rm below wrote nothing.
  std::filesystem::remove(dir.Path() / "out.d88");
  const ProcessResult forced = D88fs(dir, {"rm", "--force", "locked.d88", "out.d88", "A.BIN"});
  EXPECT_EQ(forced.exitStatus, 0);
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(forced.out, PlainText("removed A.BIN\n"));
  EXPECT_EQ(D88fs(dir, {"ls", "out.d88"}).out, "");
}

TEST(D88fsWriteTest, NamesAsTheKindStoresThem) {
  // `stored` is the result expected from EncodeFsName, and `bytes` is compared just where that is
  // true.
  struct Row {
    std::string utf8;
    FsNameSet set;
    bool upper;
    bool stored;
    std::string bytes;
  };
  // Half-width kana map to single bytes: U+FF76 and U+FF85 become B6 and C5. U+FF61 and U+FF9F are
  // the two ends of the range, A1 and DF, and U+FFA0 is the first code point past it.
  const std::vector<Row> rows = {
      {"readme.txt", FsNameSet::kShiftJis, true, true, "README.TXT"},
      {"readme.txt", FsNameSet::kJisX0201, false, true, "readme.txt"},
      {"\xEF\xBD\xB6\xEF\xBE\x85.DAT", FsNameSet::kJisX0201, false, true, "\xB6\xC5.DAT"},
      {"\xEF\xBD\xA1\xEF\xBE\x9F", FsNameSet::kJisX0201, false, true, "\xA1\xDF"},
      {"\xE3\x82\xBD.TXT", FsNameSet::kJisX0201, false, false, ""},  // kanji in a kana set
      {"a\tb", FsNameSet::kShiftJis, false, false, ""},
      {"a/b", FsNameSet::kJisX0201, false, false, ""},
      {"\x7F", FsNameSet::kJisX0201, false, false, ""},
      {"\xC3", FsNameSet::kShiftJis, false, false, ""},          // UTF-8 cut short
      {"\xEF\xBE\xA0", FsNameSet::kJisX0201, false, false, ""},  // U+FFA0, past the kana
  };
  // These rows run before the converter is probed, so they must hold on hosts without one; the
  // Shift_JIS rows among them are plain ASCII or refused.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    // A marker value shows that a refused name leaves the caller's string as it was.
    std::string bytes = "untouched";
    EXPECT_EQ(EncodeFsName(row.utf8, row.set, row.upper, bytes), row.stored);
    EXPECT_EQ(bytes, row.stored ? row.bytes : "untouched");
  }
  // Shift_JIS through the system's converter, where it has one (iconv; Windows' converter
  // decodes names but is not asked to encode them).
  std::string probe;
  // The skip comes after the table, so its results count even on a host that has no converter.
  if (!DecodeShiftJisName("\x83\x5C", probe)) {
    GTEST_SKIP() << "no Shift_JIS converter on this host";
  }
#if defined(_WIN32)
  GTEST_SKIP() << "names are encoded in Shift_JIS through iconv, which Windows builds lack";
#endif
  std::string bytes;
  EXPECT_TRUE(
      EncodeFsName("\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt", FsNameSet::kShiftJis, true, bytes));
  // Second bytes of Shift_JIS characters can look like ASCII: 5C is the backslash, and 74 and 67
  // are "t" and "g". Capitals must be made by character, since raising single bytes would turn 83
  // 74 into 83 54, another character, while ".txt" does have to become ".TXT".
  EXPECT_EQ(bytes, "\x83\x5C\x83\x74\x83\x67.TXT");
  EXPECT_FALSE(EncodeFsName("\xF0\x9F\x98\x80", FsNameSet::kShiftJis, true, bytes));  // an emoji
}

}  // namespace
}  // namespace tasvek_test
