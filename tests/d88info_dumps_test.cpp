// d88info's check of known dumps, run as a process: the digests of an image and of the files
// tasvek writes, against values computed once by other tools (sha1sum, Python's zlib.crc32),
// and of its sector data, against the documented framing worked out here; software lists and DAT
// files written here; archives; the totals of a collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "dumps/archive_members.h"
#include "dumps/digests.h"
#include "dumps/known_dumps.h"
#include "tests/data_framing.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#if defined(TASVEK_TEST_HAVE_LIBARCHIVE)
#include <archive.h>
#include <archive_entry.h>
#endif

namespace tasvek_test {

namespace {

// tasvek cuts PROG whole from it, OP broken off (track 36 is missing) and passes CAST over
// (track 34 is missing). 57264 bytes.
DiskData DigestDisk() {
  DiskData disk = CutTracksOnly('A');
  disk.name = "DIGESTS";
  RemoveTrack(disk, 36);
  RemoveTrack(disk, 34);
  return disk;
}

Bytes DigestImage() { return BuildDisk(DigestDisk()); }

// Three tracks of four records, with a status, a deleted mark and single density among them.
// 3952 bytes.
DiskData DataDisk() {
  DiskData disk;
  disk.name = "DATA";
  for (int t = 0; t < 3; ++t) {
    TrackData track{t, {}};
    for (int r = 1; r <= 4; ++r) {
      track.records.push_back(SectorRecord{t >> 1, t & 1, r, 1, 4, -1, SectorText('D', t, r)});
    }
    disk.tracks.push_back(track);
  }
  disk.tracks[1].records[2].status = 0xB0;
  disk.tracks[1].records[3].deleted = 0x10;
  disk.tracks[2].records[0].density = 0x40;
  return disk;
}

Bytes DataImage() { return BuildDisk(DataDisk()); }

const char kDigestSha1[] = "cfe0283965fb21289de21704403d83e2613d52ce";
const char kDigestCrc32[] = "38ce0b84";
// The digests of the sector data, from the framing that the man page documents.
const std::string kDataSha1 = FramedDataSha1({DataDisk()});
const std::string kDigestDataSha1 = FramedDataSha1({DigestDisk()});

bool HaveDigests() { return HaveCrc32() && HaveSha1(); }

ProcessResult RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessResult result = RunProcess(D88INFO_PATH, args, dir.Path());
  result.out = PlainText(result.out);
  result.err = PlainText(result.err);
  return result;
}

// The text report's head: the lines before the first blank line.
std::string Head(const std::string& out) { return out.substr(0, out.find("\n\n") + 1); }

// The line of the report that starts with `start`, without its line end; empty when none.
std::string LineStarting(const std::string& out, const std::string& start) {
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end;
    if (out.compare(at, start.size(), start) == 0) {
      return out.substr(at, end - at);
    }
    at = end + 1;
  }
  return "";
}

TEST(D88InfoDumpsTest, GivesTheDigestsOfTheImageAndOfTheFilesTasvekWrites) {
  if (!HaveDigests()) {
    GTEST_SKIP() << "d88info was built without zlib or nettle";
  }
  TempDir dir;
  WriteFile(dir.Path() / "digest.d88", DigestImage());
  const ProcessResult text = RunIn(dir, {"digest.d88"});
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(Head(text.out), std::string("image: digest.d88\nformat: D88\ndisks: 1\ncrc32: ") +
                                kDigestCrc32 + "\nsha1: " + kDigestSha1 +
                                "\ndata sha1: " + kDigestDataSha1 + "\n");
  EXPECT_EQ(LineStarting(text.out, "  PROG: "),
            "  PROG: track 2 sector 1, 47104 bytes: whole run present; crc32 d3ea98d1, sha1 "
            "bbf8ca7c3bb7181caf7adfedc5516fdca9d50243");
  // The zeros after the bytes read are part of the file tasvek writes, and of its digests.
  EXPECT_EQ(
      LineStarting(text.out, "  OP: "),
      "  OP: track 35 sector 15, 1280 bytes: breaks off at sector C 18 H 0 R 1 N 1 of track "
      "36, 512 of 1280 bytes read, zeros after: the disk has no track 36; crc32 3f23b481, sha1 "
      "89870a51e6a4ed4d8e1d7ea0f23f3cdbe7152dfa");
  EXPECT_EQ(LineStarting(text.out, "  CAST: "),
            "  CAST: track 34 sector 8, 1536 bytes: passed over, sector C 17 H 0 R 8 N 1 of track "
            "34 cannot be read, no file: the disk has no track 34");

  const ProcessResult json = RunIn(dir, {"--json", "digest.d88"});
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_EQ(json.out.substr(0, json.out.find("\"disks\":")),
            std::string("{\"image\":\"digest.d88\",\"image_hex\":null,\"format\":\"d88\","
                        "\"container\":null,\"raw_geometry\":null,\"disk_count\":1,\"member\":null,"
                        "\"member_hex\":null,"
                        "\"crc32\":\"") +
                kDigestCrc32 + "\",\"sha1\":\"" + kDigestSha1 + "\",\"data_sha1\":\"" +
                kDigestDataSha1 + "\",");
  for (const char* entry :
       {"\"crc32\":\"d3ea98d1\",\"sha1\":\"bbf8ca7c3bb7181caf7adfedc5516fdca9d50243\","
        "\"fill_byte\":null}",
        "\"crc32\":\"3f23b481\",\"sha1\":\"89870a51e6a4ed4d8e1d7ea0f23f3cdbe7152dfa\","
        "\"fill_byte\":null}",
        "\"flagged\":[],\"crc32\":null,\"sha1\":null,\"fill_byte\":null}]"}) {
    EXPECT_NE(json.out.find(entry), std::string::npos) << entry;
  }
}

// The data image with a 672-byte header: track offset entries 160 to 163 dropped, every
// offset and the disk size 16 bytes less.
Bytes ShortHeader(const Bytes& image) {
  Bytes bytes = image;
  bytes.erase(bytes.begin() + 672, bytes.begin() + 688);
  PutLe32(bytes, 0x1C, static_cast<std::uint32_t>(image.size() - 16));
  for (std::size_t entry = 0x20; entry < 672; entry += 4) {
    const std::uint32_t offset = d88::ReadLe32(&bytes[entry]);
    if (offset != 0) {
      PutLe32(bytes, entry, offset - 16);
    }
  }
  return bytes;
}

TEST(D88InfoDumpsTest, TheDataDigestIgnoresTheHeaderAndPaddingButNoRecordByte) {
  if (!HaveSha1()) {
    GTEST_SKIP() << "d88info was built without nettle";
  }
  const Bytes base = DataImage();
  ASSERT_EQ(base.size(), 3952u);
  struct Variant {
    const char* what;
    std::function<void(Bytes&)> change;
    bool same;
  };
  const Variant variants[] = {
      {"as built", [](Bytes&) {}, true},
      {"another name, write protected",
       [](Bytes& b) {
         b[0] = 'X';
         b[0x1A] = 0x10;
       },
       true},
      {"another media type", [](Bytes& b) { b[0x1B] = 0x10; }, true},
      {"a 672-byte header", [](Bytes& b) { b = ShortHeader(b); }, true},
      {"1000 bytes of 0x1A padding", [](Bytes& b) { b.insert(b.end(), 1000, 0x1A); }, true},
      {"800 zero bytes of padding", [](Bytes& b) { b.insert(b.end(), 800, 0x00); }, true},
      {"unused entries equal to the disk size",
       [](Bytes& b) {
         for (int t = 3; t < 164; ++t) {
           PutLe32(b, 0x20 + 4 * static_cast<std::size_t>(t), 3952);
         }
       },
       true},
      // A 2D disk holds 84 tracks; entries past them that point into the records of track 0,
      // at its second record, are left over and cut no track short.
      {"leftover entries pointing into track 0",
       [](Bytes& b) {
         for (int t = 84; t < 164; ++t) {
           PutLe32(b, 0x20 + 4 * static_cast<std::size_t>(t), 688 + 16 + 256);
         }
       },
       true},
      // A writer of fixed slots leaves a zero-filled slot for each track it never formatted.
      {"zero-filled slots for tracks 80-83", [](Bytes& b) { b = WithZeroSlots(b, 80, 83, 0x1600); },
       true},
      {"one data byte", [](Bytes& b) { b[688 + 16 + 5] ^= 1; }, false},
      {"a status byte", [](Bytes& b) { b[688 + 8] = 0xA0; }, false},
      {"a deleted mark", [](Bytes& b) { b[688 + 7] = 0x10; }, false},
      {"a sector number", [](Bytes& b) { b[688 + 2] = 9; }, false},
      {"the last byte cut off", [](Bytes& b) { b.pop_back(); }, false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    Bytes image = base;
    v.change(image);
    TempDir dir;
    WriteFile(dir.Path() / "data.d88", image);
    const ProcessResult result = RunIn(dir, {"data.d88"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string line = LineStarting(result.out, "data sha1: ");
    if (v.same) {
      EXPECT_EQ(line, std::string("data sha1: ") + kDataSha1);
    } else {
      EXPECT_NE(line, std::string("data sha1: ") + kDataSha1);
      EXPECT_EQ(line.size(), 51u) << line;
    }
  }
}

const char kSoftwareList[] = R"xml(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="test_flop" description="Test disks">
  <software name="digests">
    <description>Digest &amp; Data</description>
    <year>1985</year>
    <publisher>Tasvek Soft</publisher>
    <part name="flop1" interface="floppy_5_25">
      <dataarea name="flop" size="57264">
        <rom name="digest.d88" size="57264" crc="38ce0b84" sha1="CFE0283965FB21289DE21704403D83E2613D52CE"/>
      </dataarea>
    </part>
  </software>
  <software name="other">
    <description>&#x30C7;&#x30A3;&#x30B9;&#x30AF; &#x1F4BE;</description>
    <year>1986</year>
    <publisher>Other</publisher>
    <part name="flop1" interface="floppy_5_25">
      <dataarea name="flop" size="100">
        <rom name="other.d88" size="100" crc="00000000" sha1="0000000000000000000000000000000000000000"/>
      </dataarea>
    </part>
  </software>
</softwarelist>
)xml";

// An entry without SHA-1 is matched by size and CRC32.
const char kDat[] = R"xml(<?xml version="1.0"?>
<datafile>
  <header><name>Test DAT</name><description>made for the test</description></header>
  <game name="Data Disk (1986)">
    <description>Data Disk</description>
    <year>1986</year>
    <manufacturer>Maker</manufacturer>
    <rom name="Data Disk (1986).d88" size="3952" crc="C32B3A45"/>
  </game>
  <game name="Wrong Size">
    <description>Wrong Size</description>
    <rom name="wrong.d88" size="3953" crc="c32b3a45"/>
  </game>
</datafile>
)xml";

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(D88InfoDumpsTest, NamesTheImagesThatTheListsHoldAsKnownDumps) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  TempDir dir;
  WriteFile(dir.Path() / "digest.d88", DigestImage());
  WriteFile(dir.Path() / "data.d88", DataImage());
  WriteFile(dir.Path() / "list.xml", TextBytes(kSoftwareList));
  WriteFile(dir.Path() / "test.dat", TextBytes(kDat));
  struct ListCase {
    std::vector<std::string> args;
    std::string known;  // the known lines of the text, or the "known" value of the JSON
  };
  const ListCase cases[] = {
      {{"--softlist", "list.xml", "digest.d88"},
       "known: test_flop/digests \"Digest & Data\" (1985, Tasvek Soft), digest.d88\n"},
      {{"--softlist", "list.xml", "data.d88"}, "known: not in the lists given\n"},
      {{"--dat", "test.dat", "data.d88"},
       "known: Test DAT/Data Disk (1986) \"Data Disk\" (1986, Maker), Data Disk (1986).d88\n"},
      {{"--dat", "test.dat", "--softlist", "list.xml", "digest.d88"},
       "known: test_flop/digests \"Digest & Data\" (1985, Tasvek Soft), digest.d88\n"},
      {{"--json", "--softlist", "list.xml", "digest.d88"},
       R"("known":[{"list":"test_flop","software":"digests","description":"Digest & Data",)"
       R"("year":"1985","publisher":"Tasvek Soft","rom":"digest.d88"}])"},
      {{"--json", "--dat", "test.dat", "digest.d88"}, R"("known":[])"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args[1]);
    const ProcessResult result = RunIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    if (c.args[0] == "--json") {
      const std::size_t at = result.out.find("\"known\":");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(result.out.substr(at, result.out.find(']', at) + 1 - at), c.known);
    } else {
      const std::string head = Head(result.out);
      EXPECT_EQ(head.substr(head.find("known: ")), c.known);
    }
  }
  // Without a list there is no known line or key.
  EXPECT_EQ(RunIn(dir, {"digest.d88"}).out.find("known"), std::string::npos);
  EXPECT_EQ(RunIn(dir, {"--json", "digest.d88"}).out.find("\"known\""), std::string::npos);
}

TEST(D88InfoDumpsTest, ShowsTheListsTextAsUtf8AndItsJsonInAscii) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  // The other entry of the list, given the digest image's SHA-1.
  std::string list = kSoftwareList;
  const std::string zeros(40, '0');
  list.replace(list.find(zeros), 40, kDigestSha1);
  list.replace(list.find("CFE0283965FB21289DE21704403D83E2613D52CE"), 40, zeros);
  TempDir dir;
  WriteFile(dir.Path() / "digest.d88", DigestImage());
  WriteFile(dir.Path() / "list.xml", TextBytes(list));
  const ProcessResult text = RunIn(dir, {"--softlist", "list.xml", "digest.d88"});
  EXPECT_EQ(LineStarting(text.out, "known: "),
            "known: test_flop/other \"\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF "
            "\xF0\x9F\x92\xBE\" (1986, Other), other.d88");
  const ProcessResult json = RunIn(dir, {"--json", "--softlist", "list.xml", "digest.d88"});
  EXPECT_NE(json.out.find(R"("description":"\u30C7\u30A3\u30B9\u30AF \uD83D\uDCBE")"),
            std::string::npos)
      << json.out.substr(0, 400);
}

TEST(D88InfoDumpsTest, RefusesAListThatCannotBeReadAndReportsNothing) {
  if (!HaveListReader()) {
    GTEST_SKIP() << "d88info was built without expat";
  }
  TempDir dir;
  WriteFile(dir.Path() / "digest.d88", DigestImage());
  WriteFile(dir.Path() / "broken.xml",
            TextBytes("<?xml version=\"1.0\"?>\n<softwarelist name=\"x\">\n  <software>\n"
                      "  </softwar>\n</softwarelist>\n"));
  WriteFile(dir.Path() / "list.xml", TextBytes(kSoftwareList));
  WriteFile(dir.Path() / "empty.xml", {});
  struct BadList {
    std::vector<std::string> args;
    std::string err;
  };
  const BadList cases[] = {
      {{"--softlist", "broken.xml", "digest.d88"},
       "d88info: cannot read the list broken.xml: line 4: mismatched tag\n"},
      {{"--softlist", "missing.xml", "digest.d88"},
       "d88info: cannot read the list missing.xml: No such file or directory\n"},
      {{"--dat", "list.xml", "digest.d88"},
       "d88info: cannot read the list list.xml: line 3: the root element is <softwarelist>, not "
       "<datafile>\n"},
      {{"--softlist", "empty.xml", "digest.d88"},
       "d88info: cannot read the list empty.xml: line 1: no element found\n"},
  };
  for (const BadList& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ProcessResult result = RunIn(dir, c.args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// A DAT of one game, declared in `encoding`, whose description is `description` (bytes in
// that encoding) and whose roms are `roms`.
std::string HostileDat(const std::string& encoding, const std::string& description,
                       const std::string& roms) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<datafile><header><name>D</name></header><game name=\"g\"><description>" +
         description + "</description><year>1986</year><manufacturer>M</manufacturer>" + roms +
         "</game></datafile>\n";
}

// DataImage with a disk name of its own, two letters chosen so that its CRC32 begins with a
// zero digit; `crc` gets the CRC32 without its leading zeros.
Bytes ImageWithCrcLedByZero(std::string& crc) {
  Bytes image = DataImage();
  for (int tag = 0; tag < 26 * 26; ++tag) {
    image[0] = static_cast<unsigned char>('A' + tag / 26);
    image[1] = static_cast<unsigned char>('A' + tag % 26);
    crc = DigestBytes(image.data(), image.size()).crc32;
    if (crc.size() == 8 && crc[0] == '0') {
      crc.erase(0, crc.find_first_not_of('0'));
      return image;
    }
  }
  ADD_FAILURE() << "no disk name gives a CRC32 led by a zero";
  return image;
}

TEST(D88InfoDumpsTest, ReadsHostileListsAsDeclaredAndBounded) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  // DataImage: 3952 bytes, CRC32 c32b3a45.
  const std::string rom = "<rom name=\"r.d88\" size=\"3952\" crc=\"c32b3a45\"/>";
  const std::string known = "known: D/g \"Data Disk\" (1986, M), r.d88\n";
  std::string shortCrc;
  const Bytes zeroLed = ImageWithCrcLedByZero(shortCrc);
  struct ListCase {
    const char* what;
    std::string list;  // empty: the file is made by the case itself
    std::string err;
    std::string known;  // the known lines
    Bytes image = DataImage();
  };
  const std::vector<ListCase> cases = {
    {"a CRC32 written without its leading zeros",
     HostileDat("UTF-8", "Data Disk",
                "<rom name=\"r.d88\" size=\"3952\" crc=\"" + shortCrc + "\"/>"),
     "", known, zeroLed},
    {"ISO-8859-1 as declared", HostileDat("ISO-8859-1", "Caf\xE9", rom), "",
     "known: D/g \"Caf\xC3\xA9\" (1986, M), r.d88\n"},
#if !defined(_WIN32)
    {"Shift_JIS as declared, through iconv",
     HostileDat("Shift_JIS", "\x83\x66\x83\x42\x83\x58\x83\x4E", rom), "",
     "known: D/g \"\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF\" (1986, M), r.d88\n"},
#endif
    {"an encoding nobody knows", HostileDat("X-NO-SUCH-SET", "Data Disk", rom),
     "d88info: cannot read the list list.dat: line 1: unknown encoding\n", ""},
    {"a malformed SHA-1 leaves the size and CRC32",
     HostileDat("UTF-8", "Data Disk",
                "<rom name=\"r.d88\" size=\"3952\" crc=\"c32b3a45\" sha1=\"not-a-digest\"/>"),
     "", known},
    {"a size with a leading zero is decimal",
     HostileDat("UTF-8", "Data Disk", "<rom name=\"r.d88\" size=\"03952\" crc=\"c32b3a45\"/>"), "",
     known},
    {"a size in another base matches nothing",
     HostileDat("UTF-8", "Data Disk", "<rom name=\"r.d88\" size=\"0xF70\" crc=\"c32b3a45\"/>"), "",
     "known: not in the lists given\n"},
    {"a rom listed twice is one known dump", HostileDat("UTF-8", "Data Disk", rom + rom), "",
     known},
    {"a description of 20 MB is cut", HostileDat("UTF-8", std::string(20u << 20, 'x'), rom), "",
     "known: D/g \"" + std::string(300, 'x') + "...\" (1986, M), r.d88\n"},
    {"a list larger than 256 MiB is refused", "",
     "d88info: cannot read the list list.dat: larger than 268435456 bytes, more than any list "
     "holds\n",
     ""},
#if !defined(_WIN32)
    {"a FIFO is refused at once", "",
     "d88info: cannot read the list list.dat: not a regular file\n", ""},
#endif
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / "data.d88", c.image);
    const std::filesystem::path list = dir.Path() / "list.dat";
    if (!c.list.empty()) {
      WriteFile(list, TextBytes(c.list));
    } else if (std::string(c.what).find("FIFO") != std::string::npos) {
#if !defined(_WIN32)
      ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
#endif
    } else {
      // Sparse: no disk space is taken.
      WriteFile(list, TextBytes(HostileDat("UTF-8", "Data Disk", rom)));
      std::filesystem::resize_file(list, (std::uintmax_t{256} << 20) + 1);
    }
    const ProcessResult result = RunIn(dir, {"--dat", "list.dat", "data.d88"});
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    std::string lines;
    for (std::size_t at = result.out.find("\nknown: "); at != std::string::npos;
         at = result.out.find("\nknown: ", at + 1)) {
      lines += result.out.substr(at + 1, result.out.find('\n', at + 1) - at);
    }
    EXPECT_EQ(lines, c.known);
    EXPECT_LT(result.out.size(), 65536u);
  }
}

// The known lines of a text report, each with its line end.
std::string KnownLines(const std::string& out) {
  std::string lines;
  for (std::size_t at = out.find("\nknown: "); at != std::string::npos;
       at = out.find("\nknown: ", at + 1)) {
    lines += out.substr(at + 1, out.find('\n', at + 1) - at);
  }
  return lines;
}

TEST(D88InfoDumpsTest, TheRomsOfAnEntryOfThousandsAreNamedWithTheTextsOfTheirEntry) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  // DataImage: 3952 bytes, CRC32 c32b3a45.
  const Bytes image = DataImage();
  const std::string sha1 = DigestBytes(image.data(), image.size()).sha1;
  std::string upperSha1 = sha1;
  std::transform(upperSha1.begin(), upperSha1.end(), upperSha1.begin(),
                 [](char ch) { return ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 32) : ch; });
  const std::string byCrc = "size=\"3952\" crc=\"c32b3a45\"";
  std::string nothing;
  for (int i = 0; i < 3000; ++i) {
    nothing += "<rom/><rom name=\"n" + std::to_string(i) + ".d88\" size=\"3952\"/>";
  }
  // An entry with no rom to match before the large one, the large one's roms among thousands
  // that identify nothing, a rom listed twice, a SHA-1 that is not the image's beside its size
  // and CRC32, and the large entry's name again for one more rom.
  const std::string dat =
      "<?xml version=\"1.0\"?>\n<datafile><header><name>D</name></header>\n"
      "<game name=\"keyless\"><description>Keyless</description><rom name=\"k.d88\"/></game>\n"
      "<game name=\"many\"><description>Many</description><year>1987</year>"
      "<manufacturer>M</manufacturer>" +
      nothing + "<rom name=\"a.d88\" " + byCrc + "/>" + nothing + "<rom name=\"b.d88\" sha1=\"" +
      upperSha1 + "\"/><rom name=\"c.d88\" size=\"3952\" crc=\"c32b3a46\"/><rom name=\"a.d88\" " +
      byCrc + "/><rom name=\"d.d88\" " + byCrc + " sha1=\"" + std::string(40, '1') + "\"/>" +
      nothing + "<rom name=\"e.d88\" " + byCrc + "/></game>\n" +
      "<game name=\"many\"><description>Again</description><rom name=\"a.d88\" " + byCrc +
      "/><rom name=\"f.d88\" " + byCrc + "/></game>\n" +
      "<game name=\"next\"><description>Next</description><year>1988</year>"
      "<manufacturer>N</manufacturer><rom name=\"n.d88\" sha1=\"" +
      sha1 + "\"/></game>\n</datafile>\n";
  const std::string softlist =
      "<?xml version=\"1.0\"?>\n<softwarelist name=\"S\"><software name=\"s\">"
      "<description>Soft</description><year>1989</year><publisher>P</publisher>"
      "<rom name=\"s.d88\" " +
      byCrc + "/></software></softwarelist>\n";
  TempDir dir;
  WriteFile(dir.Path() / "data.d88", image);
  WriteFile(dir.Path() / "list.dat", TextBytes(dat));
  WriteFile(dir.Path() / "list.xml", TextBytes(softlist));
  const ProcessResult text =
      RunIn(dir, {"--dat", "list.dat", "--softlist", "list.xml", "data.d88"});
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(KnownLines(text.out),
            "known: D/many \"Many\" (1987, M), a.d88\n"
            "known: D/many \"Many\" (1987, M), b.d88\n"
            "known: D/many \"Many\" (1987, M), e.d88\n"
            "known: D/many \"Again\" (, ), f.d88\n"
            "known: D/next \"Next\" (1988, N), n.d88\n"
            "known: S/s \"Soft\" (1989, P), s.d88\n");
  const ProcessResult json =
      RunIn(dir, {"--json", "--softlist", "list.xml", "--dat", "list.dat", "data.d88"});
  EXPECT_EQ(json.exitStatus, 0);
  const std::size_t at = json.out.find("\"known\":");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(json.out.substr(at, json.out.find(']', at) + 1 - at),
            R"("known":[{"list":"S","software":"s","description":"Soft","year":"1989",)"
            R"("publisher":"P","rom":"s.d88"},{"list":"D","software":"many","description":)"
            R"("Many","year":"1987","publisher":"M","rom":"a.d88"},{"list":"D","software":)"
            R"("many","description":"Many","year":"1987","publisher":"M","rom":"b.d88"},)"
            R"({"list":"D","software":"many","description":"Many","year":"1987","publisher":)"
            R"("M","rom":"e.d88"},{"list":"D","software":"many","description":"Again",)"
            R"("year":"","publisher":"","rom":"f.d88"},{"list":"D","software":"next",)"
            R"("description":"Next","year":"1988","publisher":"N","rom":"n.d88"}])");
}

TEST(D88InfoDumpsTest, NamesTheFirstHundredRomsThatMatchAnImageAndCountTheRest) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  // DataImage: 3952 bytes, CRC32 c32b3a45.
  const Bytes image = DataImage();
  const std::string sha1 = DigestBytes(image.data(), image.size()).sha1;
  struct CapCase {
    int roms;           // of one entry, every one matching the image
    std::string more;   // the text's last known line
    std::string count;  // what follows the JSON's "known" array
  };
  const CapCase cases[] = {
      {99, "", ""},
      {100, "", ""},
      {101, "known: ... and 1 more\n", R"(,"known_count":101)"},
      {150, "known: ... and 50 more\n", R"(,"known_count":150)"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.roms);
    // Three roms of four match by their SHA-1 (more than 100 of 150), the fourth by size and
    // CRC32, and their names fall as the list goes on: the first in the list are named, whatever
    // the order of their names and however they match.
    std::string roms;
    std::string lines;
    std::string json;
    for (int i = 0; i < c.roms; ++i) {
      const std::string name = std::to_string(999 - i) + ".d88";
      roms += "<rom name=\"" + name + "\" " +
              (i % 4 != 3 ? "sha1=\"" + sha1 + "\"" : "size=\"3952\" crc=\"c32b3a45\"") + "/>";
      if (i < 100) {
        lines += "known: L/one \"One\" (1985, P), " + name + '\n';
        json += std::string(i == 0 ? "" : ",") +
                R"({"list":"L","software":"one","description":"One","year":"1985",)" +
                R"("publisher":"P","rom":")" + name + "\"}";
      }
    }
    TempDir dir;
    WriteFile(dir.Path() / "data.d88", image);
    WriteFile(dir.Path() / "list.xml",
              TextBytes("<?xml version=\"1.0\"?>\n<softwarelist name=\"L\"><software name=\"one\">"
                        "<description>One</description><year>1985</year><publisher>P</publisher>" +
                        roms + "</software></softwarelist>\n"));
    const ProcessResult text = RunIn(dir, {"--softlist", "list.xml", "data.d88"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(KnownLines(text.out), lines + c.more);
    const ProcessResult result = RunIn(dir, {"--json", "--softlist", "list.xml", "data.d88"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    const std::size_t at = result.out.find("\"known\":");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(result.out.substr(at, result.out.find(",\"disks\":", at) - at),
              "\"known\":[" + json + "]" + c.count);
  }
}

std::string Repeated(const std::string& text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) {
    repeated += text;
  }
  return repeated;
}

TEST(D88InfoDumpsTest, RefusesMarkupEntitiesAndNestingPastTheirBounds) {
  if (!HaveListReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without expat, zlib or nettle";
  }
  const std::string rom = "<rom name=\"r.d88\" size=\"3952\" crc=\"c32b3a45\"/>";
  const std::string head = "<?xml version=\"1.0\"?>\n<datafile><header><name>D</name></header>\n";
  const std::string game =
      "<game name=\"g\"><description>Data Disk</description>" + rom + "</game>\n</datafile>\n";
  // A start tag of `size` bytes in all: <game name="x...x">, a line end inside its name.
  const auto tagOf = [](std::size_t size) {
    std::string name(size - std::string("<game name=\"\">").size(), 'x');
    name[1000] = '\n';
    return "<game name=\"" + name + "\">";
  };
  const auto refusedAt = [](int line) {
    return "d88info: cannot read the list list.dat: line " + std::to_string(line) +
           ": a tag, comment or declaration longer than 1048576 bytes, more than any list holds\n";
  };
  struct TokenCase {
    const char* what;
    std::string list;
    std::string err;
    std::string known;
  };
  const TokenCase cases[] = {
      {"a tag of 1048576 bytes is read", head + "\n" + tagOf(1048576) + rom + "</game>" + game, "",
       "known: D/" + std::string(300, 'x') +
           "... \"\" (, ), r.d88\nknown: D/g \"Data Disk\" "
           "(, ), r.d88\n"},
      {"a tag of 1048577 bytes, which ends in the block that passes the bound, is refused",
       head + "\n" + tagOf(1048577) + rom + "</game>" + game, refusedAt(4), ""},
      // Refused before the list ends, so not expat's "unclosed token" at its end.
      {"a tag still open when the bound is passed is refused",
       head + "\n" + tagOf(1200000).substr(0, 1150000), refusedAt(4), ""},
      {"a comment is markup too", head + "\n<!--" + std::string(1150000, '-' + 1) + "-->\n" + game,
       refusedAt(4), ""},
      {"so is a declaration",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n<!ENTITY e \"" + std::string(1150000, 'e') +
           "\">]>\n<datafile>" + game,
       refusedAt(3), ""},
      // 9,000 names of 1,000 bytes: 9 MB from a list of 150 KB. On one line, so that where
      // expat finds it past its 8 MiB is that line.
      {"entities that expand the list past twice its size",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY e \"" + std::string(1000, 'e') +
           "\">]>\n<datafile>\n<game name=\"g\">" +
           [] {
             std::string roms;
             for (int i = 0; i < 9000; ++i) {
               roms += "<rom name=\"&e;\" size=\"1\" crc=\"" + std::to_string(i) + "\"/>";
             }
             return roms;
           }() +
           "</game>\n</datafile>\n",
       "d88info: cannot read the list list.dat: line 4: limit on input amplification factor "
       "(from DTD and entities) breached\n",
       ""},
      {"a default that the list's DTD declares is not taken",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ATTLIST rom name CDATA \"default.d88\" "
       "crc CDATA \"c32b3a45\">]>\n<datafile><game name=\"g\"><description>Data Disk"
       "</description><rom size=\"3952\"/><rom size=\"3952\" crc=\"c32b3a45\"/></game>"
       "</datafile>\n",
       "", "known: list.dat/g \"Data Disk\" (, ), \n"},
      // <datafile> and <game> are two of the 256 levels.
      {"elements nested 256 deep are read",
       head + "<game name=\"g\"><description>Data Disk</description>" + rom + Repeated("<x>", 254) +
           Repeated("</x>", 254) + "</game></datafile>\n",
       "", "known: D/g \"Data Disk\" (, ), r.d88\n"},
      {"elements nested 257 deep are refused",
       head + "<game name=\"g\"><description>Data Disk</description>" + rom + Repeated("<x>", 254) +
           "\n<x>" + Repeated("</x>", 255) + "</game></datafile>\n",
       "d88info: cannot read the list list.dat: line 4: elements nested more than 256 deep, "
       "deeper than any list\n",
       ""},
      {"text is read as it comes, and cut",
       head + "<game name=\"g\"><description>" + std::string(1150000, 't') + "</description>" +
           rom + "</game></datafile>\n",
       "", "known: D/g \"" + std::string(300, 't') + "...\" (, ), r.d88\n"},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / "data.d88", DataImage());
    WriteFile(dir.Path() / "list.dat", TextBytes(c.list));
    const ProcessResult result = RunIn(dir, {"--dat", "list.dat", "data.d88"});
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(KnownLines(result.out), c.known);
  }
}

TEST(D88InfoDumpsTest, LoadsDebiansSoftwareListOfPc8801Disks) {
  const char path[] = "/usr/share/games/mame/hash/pc8801_flop.xml";
  if (!HaveListReader() || !HaveDigests() || ReadFile(path).empty()) {
    GTEST_SKIP() << "no " << path << " (Debian: mame-data), or d88info was built without expat";
  }
  KnownDumps dumps;
  ListFailure failure;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(LoadKnownDumps(path, ListKind::kSoftwareList, dumps, failure));
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("loading %s took %.1f ms: %zu roms\n", path,
              std::chrono::duration<double, std::milli>(took).count(), dumps.roms.size());
  EXPECT_GT(dumps.roms.size(), 5000u);
  // Every rom listed there has a SHA-1, and the list is named in its root element.
  EXPECT_EQ(dumps.bySha1.size(), dumps.roms.size());
  ASSERT_EQ(dumps.lists.size(), 1u);
  EXPECT_EQ(dumps.lists.front(), "pc8801_flop");
  // A rom of the list is found by its own SHA-1, whatever its entry.
  const KnownRom& first = dumps.roms.front();
  ASSERT_TRUE(first.hasSha1);
  std::string sha1;
  for (const unsigned char byte : first.key) {
    const char digits[] = "0123456789abcdef";
    sha1 += digits[byte >> 4];
    sha1 += digits[byte & 15];
  }
  const KnownMatches found = FindKnown(dumps, Digests{"", sha1}, -1);
  ASSERT_FALSE(found.named.empty());
  EXPECT_EQ(found.named.size(), found.count);
  EXPECT_EQ(found.named.front().entry, &dumps.entries[first.entry]);
  EXPECT_EQ(found.named.front().entry->software, dumps.entries[first.entry].software);
  EXPECT_FALSE(found.named.front().entry->description.empty());
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

#if defined(TASVEK_TEST_HAVE_LIBARCHIVE)
struct Member {
  std::string name;
  Bytes bytes;
};

// Writes `members` as a ZIP archive (deflated) at `path`, or with `gzip` as a gzip file of the
// first member alone.
void WriteArchive(const std::string& path, const std::vector<Member>& members, bool gzip = false) {
  archive* a = archive_write_new();
  ASSERT_NE(a, nullptr);
  if (gzip) {
    ASSERT_EQ(archive_write_add_filter_gzip(a), ARCHIVE_OK);
    ASSERT_EQ(archive_write_set_format_raw(a), ARCHIVE_OK);
  } else {
    ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    ASSERT_EQ(archive_write_data(a, m.bytes.data(), m.bytes.size()),
              static_cast<la_ssize_t>(m.bytes.size()));
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

TEST(D88InfoDumpsTest, ReportsEachD88MemberOfAnArchive) {
  if (!HaveArchiveReader() || !HaveDigests()) {
    GTEST_SKIP() << "d88info was built without libarchive, zlib or nettle";
  }
  TempDir dir;
  WriteArchive(dir.File("game.zip"), {{"disk1.d88", DigestImage()},
                                      {"readme.txt", TextBytes("Insert disk 1.\n")},
                                      {"sub/disk2.d88", DataImage()}});
  const ProcessResult text = RunIn(dir, {"game.zip"});
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(text.err, "");
  // The digests are those of the members' bytes, as for the same images on their own.
  EXPECT_EQ(Head(text.out),
            std::string("image: game.zip: disk1.d88\nformat: D88\ndisks: 1\ncrc32: ") +
                kDigestCrc32 + "\nsha1: " + kDigestSha1 + "\ndata sha1: " + kDigestDataSha1 + "\n");
  const std::size_t second = text.out.find("\nimage: game.zip: sub/disk2.d88\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(LineStarting(text.out.substr(second), "data sha1: "),
            std::string("data sha1: ") + kDataSha1);
  EXPECT_EQ(text.out.substr(text.out.size() - 32), "\n\ngame.zip: not D88: readme.txt\n");
  EXPECT_EQ(CountOf(text.out, "\nimage: "), 1u);

  const ProcessResult json = RunIn(dir, {"--json", "game.zip"});
  EXPECT_EQ(json.exitStatus, 0);
  // A document for each member as it is read, then the archive's own with the other members.
  EXPECT_EQ(CountOf(json.out, "\n"), 3u);
  for (const char* member : {"disk1.d88", "sub/disk2.d88"}) {
    EXPECT_NE(
        json.out.find(
            std::string("{\"image\":\"game.zip\",\"image_hex\":null,\"format\":\"d88\","
                        "\"container\":null,\"raw_geometry\":null,\"disk_count\":1,\"member\":\"") +
            member + "\",\"member_hex\":null,\"crc32\":"),
        std::string::npos)
        << member;
  }
  EXPECT_EQ(json.out.substr(json.out.rfind('\n', json.out.size() - 2) + 1),
            "{\"archive\":\"game.zip\",\"archive_hex\":null,\"archive_not_d88\":[\"readme.txt\"],"
            "\"archive_not_d88_hex\":[null],\"archive_not_d88_count\":1,\"archive_over_limit\":[],"
            "\"archive_over_limit_hex\":[],\"archive_over_limit_count\":0,\"archive_damaged\":[],"
            "\"archive_damaged_hex\":[],\"archive_damaged_count\":0,\"archive_walk_stopped\":false,"
            "\"member_size_limit\":16777216,\"archive_size_limit\":268435456,"
            "\"archive_member_limit\":10000}\n");
}

TEST(D88InfoDumpsTest, ReadsTheOneFileOfAGzipFile) {
  if (!HaveArchiveReader() || !HaveSha1()) {
    GTEST_SKIP() << "d88info was built without libarchive or nettle";
  }
  TempDir dir;
  WriteArchive(dir.File("data.d88.gz"), {{"data.d88", DataImage()}}, true);
  const ProcessResult text = RunIn(dir, {"data.d88.gz"});
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(text.out.substr(0, 53), "image: data.d88.gz: data.d88\nformat: D88\ndisks: 1\ncrc");
  EXPECT_EQ(LineStarting(text.out, "data sha1: "), std::string("data sha1: ") + kDataSha1);
}

TEST(D88InfoDumpsTest, NamesAMemberOverTheSizeLimitWithoutUnpackingIt) {
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  TempDir dir;
  // 16 MiB and one byte of zeros pack into a few kilobytes.
  WriteArchive(dir.File("bomb.zip"),
               {{"bomb.d88", Bytes(16 * 1024 * 1024 + 1, 0)}, {"small.d88", DataImage()}});
  EXPECT_LT(ReadFile(dir.Path() / "bomb.zip").size(), 100000u);
  const ProcessResult text = RunIn(dir, {"bomb.zip"});
  EXPECT_EQ(text.exitStatus, 0);
  EXPECT_EQ(text.out.rfind("image: bomb.zip: small.d88\n", 0), 0u);
  EXPECT_EQ(text.out.substr(text.out.find("\n\nbomb.zip: over")),
            "\n\nbomb.zip: over the size limit of 16777216 bytes a member or 268435456 bytes an "
            "archive: bomb.d88\n");
  const ProcessResult json = RunIn(dir, {"--json", "bomb.zip"});
  EXPECT_NE(json.out.find("\"archive_over_limit\":[\"bomb.d88\"],\"archive_over_limit_hex\":[null],"
                          "\"archive_over_limit_count\":1,"),
            std::string::npos);
}

TEST(D88InfoDumpsTest, AnArchiveWithoutAD88MemberGetsOneReportOfItsOwn) {
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  TempDir dir;
  WriteArchive(dir.File("docs.zip"), {{"readme.txt", TextBytes("no disk here\n")}});
  const ProcessResult json = RunIn(dir, {"--json", "docs.zip"});
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_EQ(CountOf(json.out, "\n"), 1u);
  EXPECT_EQ(json.out.rfind("{\"image\":\"docs.zip\",", 0), 0u);
  EXPECT_NE(
      json.out.find(",\"member\":null,\"member_hex\":null,\"archive_not_d88\":[\"readme.txt\"],"),
      std::string::npos);
}

TEST(D88InfoDumpsTest, ABrokenArchiveIsAnErrorAndTheOtherFilesAreStillReported) {
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  TempDir dir;
  WriteArchive(dir.File("broken.zip"), {{"disk.d88", DataImage()}});
  Bytes zip = ReadFile(dir.Path() / "broken.zip");
  // The packed data lies after the 30-byte local header and the name; spoil it.
  for (std::size_t at = 60; at < 200 && at < zip.size(); ++at) {
    zip[at] = static_cast<unsigned char>(zip[at] ^ 0x5A);
  }
  WriteFile(dir.Path() / "broken.zip", zip);
  WriteFile(dir.Path() / "data.d88", DataImage());
  const ProcessResult result = RunIn(dir, {"broken.zip", "data.d88"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err.rfind("d88info: cannot read the archive broken.zip: ", 0), 0u) << result.err;
  EXPECT_EQ(CountOf(result.err, "\n"), 1u);
  EXPECT_EQ(result.out.rfind("image: data.d88\n", 0), 0u);
}
#endif

TEST(D88InfoDumpsTest, EndsWithTheTotalsOfTheCollection) {
  TempDir dir;
  WriteFile(dir.Path() / "digest.d88", DigestImage());
  WriteFile(dir.Path() / "data.d88", DataImage());
  DiskData whole = CutTracksOnly('W');
  WriteFile(dir.Path() / "whole.d88", BuildDisk(whole));
  // Whole too, but with a problem: the offset of track 100 lies beyond the disk size.
  Bytes damaged = BuildDisk(CutTracksOnly('P'));
  PutLe32(damaged, 0x20 + 4 * 100, 0x7FFFFFFF);
  WriteFile(dir.Path() / "damaged.d88", damaged);
  WriteFile(dir.Path() / "notes.txt", TextBytes("not a disk\n"));
  WriteFile(dir.Path() / "list.xml", TextBytes(kSoftwareList));
  const std::vector<std::string> images = {"digest.d88", "data.d88", "whole.d88", "damaged.d88",
                                           "notes.txt"};
  std::vector<std::string> args = {"--summary"};
  args.insert(args.end(), images.begin(), images.end());
  const ProcessResult text = RunIn(dir, args);
  EXPECT_EQ(text.exitStatus, 0);
  // digest.d88 and data.d88 have a file that tasvek passes over or breaks off; damaged.d88 has a
  // problem; notes.txt is no image, so it counts as not D88 only.
  EXPECT_EQ(text.out.substr(text.out.rfind("\n\nsummary\n")),
            "\n\nsummary\n  images: 5\n  known: not counted, no list given\n"
            "  unknown: not counted, no list given\n  not D88: 1\n  with problems: 1\n"
            "  with a passed-over or broken file: 2\n  unreadable: 0\n  damaged archives: 0\n"
            "  damaged members: 0\n  members over the size limit: 0\n");
  if (HaveListReader() && HaveDigests()) {
    args.insert(args.begin(), {"--json", "--softlist", "list.xml"});
    const ProcessResult json = RunIn(dir, args);
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_EQ(CountOf(json.out, "\n"), 6u);
    EXPECT_EQ(json.out.substr(json.out.rfind("\n{")),
              "\n{\"summary\":{\"images\":5,\"known\":1,\"unknown\":4,\"not_d88\":1,"
              "\"with_problems\":1,\"with_incomplete_cut\":2,\"unreadable\":0,"
              "\"damaged_archives\":0,\"damaged_members\":0,\"members_over_limit\":0}}\n");
  }
}

}  // namespace

}  // namespace tasvek_test
