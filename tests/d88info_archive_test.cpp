// d88info on hostile archives, built here byte by byte: sizes that lie, names in UTF-8, a
// member cut short, gzip trailers that disagree, blocks of zeros that are no tar, and the
// budgets of a member and of a whole archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/archive_members.h"
#include "info/d88info_command.h"
#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

#if defined(TASVEK_TEST_HAVE_LIBARCHIVE)
#include <archive.h>
#include <archive_entry.h>
#endif

namespace tasvek_test {

#if defined(TASVEK_TEST_HAVE_LIBARCHIVE)
namespace {

// For Packing::kZipOfBytes the name is taken as raw bytes and need not be valid UTF-8; the
// Shift_JIS case relies on this.
struct Member {
  std::string name;  // UTF-8
  Bytes bytes;
};

// kGzip goes through libarchive's raw format, which holds one entry without a name, so pack
// exactly one member with it.
enum class Packing { kZip, kZipOfBytes, kGzip };

// The members written by libarchive as a ZIP (deflated, its names flagged UTF-8, or, for
// kZipOfBytes, the names' bytes as given and unflagged) or as the one file of a gzip file.
Bytes Pack(const std::vector<Member>& members, Packing packing) {
  archive* a = archive_write_new();
  if (packing == Packing::kGzip) {
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
  } else {
    archive_write_set_format_zip(a);
    if (packing == Packing::kZip) {
      archive_write_set_options(a, "hdrcharset=UTF-8");
    }
  }
  // archive_write_open_memory writes into this fixed buffer and never grows it, so the packed
  // archive must fit in 64 MiB. Large members must therefore compress well, as the zero-filled
  // ones here do.
  std::vector<unsigned char> buffer(std::size_t{64} << 20);
  std::size_t used = 0;
  EXPECT_EQ(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* entry = archive_entry_new();
    if (packing == Packing::kZipOfBytes) {
      // The copy call stores the bytes untouched, while the UTF-8 call below tells libarchive the
      // encoding, so the hdrcharset option can flag the name.
      archive_entry_copy_pathname(entry, m.name.c_str());
    } else {
      archive_entry_update_pathname_utf8(entry, m.name.c_str());
    }
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size has to be set before the header is written, since it goes into the header and
    // bounds the data accepted after it.
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, m.bytes.data(), m.bytes.size()),
              static_cast<la_ssize_t>(m.bytes.size()));
    archive_entry_free(entry);
  }
  // Closing flushes the compressor and writes the ZIP's central directory or the gzip trailer, so
  // `used` is final only after this call.
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

// Reads a little-endian value: 50 4B 01 02 gives 0x02014B50. The top byte is widened to unsigned
// before the shift, because 0x80 or more shifted by 24 would not fit a signed int. The caller must
// keep at + 4 within the bytes.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
// Overwrites four bytes in place, lowest first, so 1000 (0x3E8) becomes E8 03 00 00. The size of
// the file and all offsets in it stay as they were.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

// Where the ZIP's central directory entry for `name` lies.
std::size_t CentralEntry(const Bytes& zip, const std::string& name) {
  // Scans for the entry's signature instead of following the end record. The 46 bytes are the
  // fixed part of an entry; the name follows it, and its length is at offset 28. Comparing the
  // length first keeps a name from matching a longer one that begins with it.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (Le32(zip, at) == 0x02014B50u && Le16(zip, at + 28) == name.size() &&
        std::string(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                    zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + name.size())) == name) {
      return at;
    }
  }
  // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with offset 0.
  ADD_FAILURE() << "no central entry for " << name;
  return 0;
}

// Makes every record of member `name` (its local header, its data descriptor and its central
// entry) declare `size` bytes unpacked.
Bytes LieAboutSize(Bytes zip, const std::string& name, std::uint32_t size) {
  // In a central entry the packed size is at 20, the unpacked size at 24 and the local header's
  // offset at 42. The packed size is read here because a local header may leave it to the data
  // descriptor.
  const std::size_t central = CentralEntry(zip, name);
  const std::size_t local = Le32(zip, central + 42);
  const std::size_t packed = Le32(zip, central + 20);
  PutLe32(zip, central + 24, size);
  PutLe32(zip, local + 22, size);
  // The descriptor follows the packed data, which comes after the 30 fixed bytes of the local
  // header, the name and the extra field. Its signature is optional, so 4 is added only when it is
  // present; then come the CRC, the packed size and, at 8, the unpacked size.
  std::size_t descriptor = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28) + packed;
  descriptor += Le32(zip, descriptor) == 0x08074B50u ? 4 : 0;
  PutLe32(zip, descriptor + 8, size);
  return zip;
}

// The ZIP cut off 100 bytes into the packed data of member `name`.
Bytes CutInto(Bytes zip, const std::string& name) {
  // The offset must be found before the resize, which drops the central directory along with the
  // rest of the data. The member has to pack into more than 100 bytes for the cut to fall inside
  // it, hence the noise the callers give it.
  const std::size_t local = Le32(zip, CentralEntry(zip, name) + 42);
  zip.resize(local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28) + 100);
  return zip;
}

// A gzip file with byte `at` from its end flipped: 8 is the CRC's first, 4 the length's.
Bytes FlipFromEnd(Bytes file, std::size_t at) {
  // `at` counts from 1 for the last byte; 0 would index past the end.
  file[file.size() - at] ^= 0x01;
  return file;
}

Bytes Image() { return BuildDisk(SmallDisk()); }

// Bytes that deflate does not shrink.
Bytes Noise(std::size_t size) {
  Bytes bytes(size);
  // A fixed seed gives the same bytes on every run; the first is 0xD3. The unsigned arithmetic
  // wraps modulo 2^32, and the top byte is taken because the low bits of such a generator repeat
  // after short periods.
  std::uint32_t state = 12345;
  for (unsigned char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

// 512 bytes is one tar block, and zero blocks mark the end of a tar, so a lenient tar reader could
// take this file for an empty archive.
Bytes ZeroBlockThenImage() {
  Bytes bytes(512, 0);
  const Bytes image = Image();
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

// Line ends are normalised so that expectations can be written with "\n" on every platform.
ProcessResult RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessResult result = RunProcess(D88INFO_PATH, args, dir.Path());
  result.out = PlainText(result.out);
  result.err = PlainText(result.err);
  return result;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// One archive and what d88info must say of it. `build` is a function so that the large archives
// are made one at a time, when their case runs. `outHolds` and `outLacks` are pieces of standard
// output that must and must not occur.
struct HostileCase {
  const char* what;
  const char* file;
  std::function<Bytes()> build;
  bool json;
  int exitStatus;
  std::string err;  // the whole of standard error, or its start when it ends in "..."
  std::vector<std::string> outHolds;
  std::vector<std::string> outLacks;
};

// Packing and lying must use the same name, or CentralEntry would not find the member.
const std::string kLiar = "liar.d88";
// 16 MiB of zeros and a little more pack into about 17 kB.
const Bytes kBomb(std::size_t{16 << 20} + 4096, 0);

TEST(D88InfoArchiveTest, HostileArchivesAreBoundedExactAndLoseNoSoundMember) {
  const std::string jp = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";  // "disk" in kana
  const std::vector<HostileCase> cases = {
      {"a member that unpacks past its declared size is damaged, the others reported",
       "liar.zip",
       [] {
         // The records claim 1000 bytes while the data unpack to 16781312. Only the liar's records
         // change, so a.d88 must still be reported although the exit status is 1.
         return LieAboutSize(Pack({{"a.d88", Image()}, {kLiar, kBomb}}, Packing::kZip), kLiar,
                             1000);
       },
       false,
       1,
       "d88info: liar.zip: the member liar.d88 is damaged: ...",
       {"image: liar.zip: a.d88\n", "\n\nliar.zip: damaged: liar.d88\n"},
       {"image: liar.zip: liar.d88"}},
      {"a member name in UTF-8 is exact in JSON",
       "jp.zip",
       [jp] {
         // Each kana takes three UTF-8 bytes and one JSON escape: E3 83 87 is U+30C7. The name
         // decodes fully, so member_hex is null.
         return Pack({{jp, Image()}}, Packing::kZip);
       },
       true,
       0,
       "",
       {"\"member\":\"\\u30C7\\u30A3\\u30B9\\u30AF.d88\",\"member_hex\":null,"},
       {}},
      {"a member name in Shift_JIS is exact in JSON: its bytes in hex",
       "sjis.zip",
       [] {
         // 0x83 cannot begin a UTF-8 character and becomes U+FFFD, while 0x66 is a plain "f". The
         // hex field keeps what that replacement loses. The second member is empty, so its name
         // lands in the list of members that are not D88.
         return Pack({{"\x83\x66.d88", Image()}, {"\x83\x42.txt", {}}}, Packing::kZipOfBytes);
       },
       true,
       0,
       "",
       {"\"member\":\"\\uFFFDf.d88\",\"member_hex\":\"83662E643838\",",
        "\"archive_not_d88\":[\"\\uFFFDB.txt\"],\"archive_not_d88_hex\":[\"83422E747874\"],"},
       {}},
      {"a member name in UTF-8 keeps its escapes in the text",
       "jp.zip",
       [jp] {
         return Pack({{jp, Image()}}, Packing::kZip);
       },
       false,
       0,
       "",
       {"image: jp.zip: \\xE3\\x83\\x87\\xE3\\x82\\xA3\\xE3\\x82\\xB9\\xE3\\x82\\xAF.d88\n"},
       {"image: jp.zip: jp\n"}},
      {"the first member's report survives a second cut short",
       "cut.zip",
       [] {
         // Noise keeps the second member's packed data far longer than the 100 bytes left of it.
         // The first member lies wholly before the cut.
         return CutInto(Pack({{"first.d88", Image()}, {"second.d88", Noise(65536)}}, Packing::kZip),
                        "second.d88");
       },
       false,
       1,
       "d88info: cannot read the archive cut.zip: ...",
       {"image: cut.zip: first.d88\n"},
       {"second.d88"}},
      {"a ZIP whose directory's header does not hold is a file like any other",
       "directory.zip",
       [] {
         Bytes zip = Pack({{"a.d88", Image()}}, Packing::kZip);
         // Flipping the first byte turns 0x50 into 0xAF, so the entry's signature no longer
         // matches; the member's local header and data are untouched.
         zip[CentralEntry(zip, "a.d88")] ^= 0xFF;
         return zip;
       },
       false,
       0,
       "",
       {"image: directory.zip\nformat: not a D88 image (a ZIP archive)\n"},
       {"a.d88"}},
      {"a gzip whose CRC disagrees is damaged",
       "crc.d88.gz",
       [] {
         // The image itself unpacks whole and the mismatch shows only in the trailer, yet no
         // report on the image may appear.
         return FlipFromEnd(Pack({{"crc.d88", Image()}}, Packing::kGzip), 8);
       },
       false,
       1,
       "d88info: crc.d88.gz: the member crc.d88 is damaged: the gzip data are damaged: incorrect "
       "data check\n",
       {"crc.d88.gz: damaged: crc.d88\n"},
       {"image: crc.d88.gz: crc.d88"}},
      {"a gzip whose length disagrees is damaged",
       "length.d88.gz",
       [] {
         return FlipFromEnd(Pack({{"length.d88", Image()}}, Packing::kGzip), 4);
       },
       false,
       1,
       "d88info: length.d88.gz: the member length.d88 is damaged: the gzip data are damaged: "
       "incorrect length check\n",
       {},
       {"image: length.d88.gz: length.d88"}},
      {"a plain file that begins with a block of zeros is no tar",
       "zeros.d88",
       ZeroBlockThenImage,
       false,
       0,
       "",
       {"image: zeros.d88\n"},
       {"archive"}},
      {"a gzip of a file that begins with a block of zeros is its one file",
       "zeros.d88.gz",
       [] {
         return Pack({{"zeros.d88", ZeroBlockThenImage()}}, Packing::kGzip);
       },
       false,
       0,
       "",
       {"image: zeros.d88.gz: zeros.d88\n"},
       {}},
      {"past the whole archive's budget a member is named, not unpacked",
       "many.zip",
       [] {
         // Sixteen members of the largest size fill the budget of 256 MiB.
         std::vector<Member> members(16, Member{"", Bytes(std::size_t{16} << 20, 0)});
         for (std::size_t i = 0; i < members.size(); ++i) {
           members[i].name = "big" + std::to_string(i) + ".bin";
         }
         // This member must come last: 16 times 16777216 is 268435456, the whole budget, so
         // nothing is left for it. Running out of budget is no error, and the status stays 0.
         members.push_back({"late.d88", Image()});
         return Pack(members, Packing::kZip);
       },
       true,
       0,
       "",
       {"\"archive_over_limit\":[\"late.d88\"],\"archive_over_limit_hex\":[null],"
        "\"archive_over_limit_count\":1,"},
       {"\"member\":\"late.d88\""}},
      {"the walk ends after 10000 members",
       "crowd.zip",
       [] {
         // One member more than the limit, all empty so that the count ends the walk and not the
         // bytes. Of the 10000 looked at, 100 are named, which leaves "9900 more".
         std::vector<Member> members(10001);
         for (std::size_t i = 0; i < members.size(); ++i) {
           members[i].name = std::to_string(i);
         }
         return Pack(members, Packing::kZip);
       },
       false,
       0,
       "",
       {"not D88: 0, 1, 2,", " and 9900 more\n",
        "crowd.zip: not looked at past 10000 members or 268435456 bytes unpacked\n"},
       {}},
  };
  // No archive has been packed yet at this point, as the cases hold only their builders.
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() / c.file, c.build());
    const ProcessResult result = RunIn(dir, c.json ? std::vector<std::string>{"--json", c.file}
                                                   : std::vector<std::string>{c.file});
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    // An expectation ending in "..." is compared without those three characters, leaving the
    // library's own wording open. The check for one newline below still holds the message to a
    // single line.
    const bool start = c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0;
    if (start) {
      EXPECT_EQ(result.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
      EXPECT_EQ(CountOf(result.err, "\n"), 1u) << result.err;
    } else {
      EXPECT_EQ(result.err, c.err);
    }
    for (const std::string& piece : c.outHolds) {
      // The output is shortened in the failure message.
      EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n"
                                                           << result.out.substr(0, 2000);
    }
    for (const std::string& piece : c.outLacks) {
      EXPECT_EQ(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;
    }
    // Members are unpacked into memory: nothing is left beside the archive.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// The report on bytes held in memory is the report on a file of those bytes: the same status,
// output and messages, for plain images, archives, damaged archives and what is neither.
TEST(D88InfoArchiveTest, ReportOnBytesInMemoryIsTheReportOnAFileOfThem) {
  // The archives are packed once here, and the same bytes then serve both the process and the call
  // in memory, in text and in JSON.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"plain.d88", Image()},
      {"two.zip", Pack({{"a.d88", Image()}, {"notes.txt", Noise(300)}}, Packing::kZip)},
      {"none.zip", Pack({{"notes.txt", Noise(300)}}, Packing::kZip)},
      {"disk.d88.gz", Pack({{"disk.d88", Image()}}, Packing::kGzip)},
      {"bad.d88.gz", FlipFromEnd(Pack({{"disk.d88", Image()}}, Packing::kGzip), 8)},
      {"cut.zip",
       CutInto(Pack({{"a.d88", Image()}, {"b.d88", Noise(5000)}}, Packing::kZip), "b.d88")},
      {"zeros.d88", ZeroBlockThenImage()},
      {"noise.bin", Noise(1000)},
  };
  for (const auto& file : files) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(file.first + (json ? " --json" : ""));
      const TempDir dir;
      WriteFile(dir.File(file.first), file.second);
      std::vector<std::string> args = {file.first};
      if (json) {
        args.insert(args.begin(), "--json");
      }
      const ProcessResult onFile = RunIn(dir, args);
      std::FILE* out = std::tmpfile();
      std::FILE* err = std::tmpfile();
      // ASSERT leaves the test at once, so a null stream never reaches the report.
      ASSERT_NE(out, nullptr);
      ASSERT_NE(err, nullptr);
      D88Reader reader;
      // The name passed is the bare one the process got as its argument, since it appears in the
      // output and messages being compared. A new reader for each run keeps state from carrying
      // over.
      const int status = ReportD88InfoOnBytes(reader, json, file.first, file.second.data(),
                                              file.second.size(), out, err);
      EXPECT_EQ(status, onFile.exitStatus);
      EXPECT_EQ(StreamBytes(out), onFile.out);
      EXPECT_EQ(StreamBytes(err), onFile.err);
    }
  }
}

}  // namespace
#endif

}  // namespace tasvek_test
