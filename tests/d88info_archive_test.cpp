// d88info on hostile archives, built here byte by byte: sizes that lie, names in UTF-8, a
// member cut short, gzip trailers that disagree, blocks of zeros that are no tar, an entry
// whose header cannot be taken, and the budgets of a member and of a whole archive, counted
// over entries of every type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/archive_members.h"
#include "dumps/digests.h"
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
#if defined(TASVEK_TEST_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace tasvek_test {

#if defined(TASVEK_TEST_HAVE_LIBARCHIVE)
namespace {

struct Member {
  std::string name;  // UTF-8
  Bytes bytes;
  unsigned type = AE_IFREG;  // or AE_IFDIR, AE_IFLNK (to "a", in a tar)
};

enum class Packing { kZip, kZipOfBytes, kGzip, kTar, kTarXz };

// The members written by libarchive as a ZIP (deflated, its names flagged UTF-8, or, for
// kZipOfBytes, the names' bytes as given and unflagged), as the one file of a gzip file, or
// as a tar archive, plain or xz-compressed.
Bytes Pack(const std::vector<Member>& members, Packing packing) {
  archive* a = archive_write_new();
  if (packing == Packing::kGzip) {
    archive_write_add_filter_gzip(a);
    archive_write_set_format_raw(a);
  } else if (packing == Packing::kTar || packing == Packing::kTarXz) {
    if (packing == Packing::kTarXz) {
      EXPECT_EQ(archive_write_add_filter_xz(a), ARCHIVE_OK);
      EXPECT_EQ(archive_write_set_filter_option(a, "xz", "compression-level", "0"), ARCHIVE_OK);
    }
    archive_write_set_format_pax_restricted(a);
  } else {
    archive_write_set_format_zip(a);
    if (packing == Packing::kZip) {
      archive_write_set_options(a, "hdrcharset=UTF-8");
    }
  }
  std::vector<unsigned char> buffer(std::size_t{64} << 20);
  std::size_t used = 0;
  EXPECT_EQ(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* entry = archive_entry_new();
    if (packing == Packing::kZipOfBytes) {
      archive_entry_copy_pathname(entry, m.name.c_str());
    } else {
      archive_entry_update_pathname_utf8(entry, m.name.c_str());
    }
    archive_entry_set_filetype(entry, m.type);
    if (m.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, "a");
    }
    archive_entry_set_perm(entry, 0644);
    if (m.type == AE_IFREG) {
      archive_entry_set_size(entry, static_cast<la_int64_t>(m.bytes.size()));
    }
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    if (m.type == AE_IFREG) {
      EXPECT_EQ(archive_write_data(a, m.bytes.data(), m.bytes.size()),
                static_cast<la_ssize_t>(m.bytes.size()));
    }
    archive_entry_free(entry);
  }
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

// Empty entries named by their index, `count` of each type in turn: a crowded archive.
std::vector<Member> Crowd(const std::vector<std::pair<int, unsigned>>& runs) {
  std::vector<Member> members;
  for (const auto& [count, type] : runs) {
    for (int i = 0; i < count; ++i) {
      const std::string index = std::to_string(members.size());
      members.push_back({type == AE_IFDIR ? "d" + index + "/" : index, {}, type});
    }
  }
  return members;
}

// A gzip member that unpacks to nothing, its trailer's CRC32 `crc` and length `length` (both
// 0 in a sound one).
Bytes EmptyGzipMember(std::uint32_t crc, std::uint32_t length) {
  Bytes member = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0x03, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  PutLe32(member, 12, crc);
  PutLe32(member, 16, length);
  return member;
}

// An LHA archive of empty stored members under level-0 headers, each a symlink (in the UNIX
// extension) or a file; then the zero byte that ends the archive.
Bytes Lha(const std::vector<std::pair<std::string, bool>>& entries) {
  Bytes lha;
  for (const auto& [name, symlink] : entries) {
    const std::size_t extension = symlink ? 12 : 0;
    Bytes h = {
        static_cast<unsigned char>(22 + name.size() + extension), 0, '-', 'l', 'h', '0', '-'};
    h.resize(h.size() + 12, 0);  // packed and unpacked sizes 0, the DOS time 0
    h.push_back(0x20);           // attribute
    h.push_back(0);              // level
    h.push_back(static_cast<unsigned char>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    h.push_back(0);  // the data's CRC-16, of no bytes
    h.push_back(0);
    if (symlink) {
      // 'U', its minor version, the UNIX time, mode 0120777, uid, gid.
      h.insert(h.end(), {'U', 0, 0, 0, 0, 0, 0xFF, 0xA1, 0, 0, 0, 0});
    }
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) {
      sum += h[i];
    }
    h[1] = static_cast<unsigned char>(sum);
    lha.insert(lha.end(), h.begin(), h.end());
  }
  lha.push_back(0);
  return lha;
}

#if defined(TASVEK_TEST_HAVE_ZLIB)
// A 7z number: as many leading one bits in the first byte as bytes follow, little-endian.
void Put7zNumber(Bytes& b, std::uint64_t v) {
  int extra = 0;
  while (extra < 8 && v >= (std::uint64_t{1} << (7 * (extra + 1)))) {
    ++extra;
  }
  const unsigned ones = (0xFF00u >> extra) & 0xFFu;
  b.push_back(static_cast<unsigned char>(extra == 8 ? 0xFF : ones | (v >> (8 * extra))));
  for (int i = 0; i < extra; ++i) {
    b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
}

Bytes RawDeflate(const Bytes& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct SevenZipMember {
  std::string name;  // ASCII
  Bytes packed;      // deflated, or stored
  std::uint64_t declared;
  bool deflated;
  std::uint32_t mode = 0;  // a POSIX mode, such as a folder's, in its attributes; 0 for none
};

// A 7z archive of one folder for each member, its header plain (not itself packed).
Bytes SevenZip(const std::vector<SevenZipMember>& members) {
  Bytes header = {0x01, 0x04, 0x06, 0x00};  // header, streams, pack info at 0
  Put7zNumber(header, members.size());
  header.push_back(0x09);  // sizes
  Bytes packed;
  for (const SevenZipMember& m : members) {
    Put7zNumber(header, m.packed.size());
    packed.insert(packed.end(), m.packed.begin(), m.packed.end());
  }
  header.insert(header.end(), {0x00, 0x07, 0x0B});  // end, unpack info, folders
  Put7zNumber(header, members.size());
  header.push_back(0x00);
  for (const SevenZipMember& m : members) {
    // One coder: deflate (04 01 08) or copy (00).
    const Bytes coder = m.deflated ? Bytes{0x01, 0x03, 0x04, 0x01, 0x08} : Bytes{0x01, 0x01, 0x00};
    header.insert(header.end(), coder.begin(), coder.end());
  }
  header.push_back(0x0C);  // unpacked sizes
  for (const SevenZipMember& m : members) {
    Put7zNumber(header, m.declared);
  }
  header.insert(header.end(), {0x00, 0x08, 0x00, 0x00, 0x05});  // no substreams; files
  Put7zNumber(header, members.size());
  Bytes names = {0x00};
  for (const SevenZipMember& m : members) {
    for (const char c : m.name) {
      names.insert(names.end(), {static_cast<unsigned char>(c), 0});
    }
    names.insert(names.end(), {0, 0});
  }
  header.push_back(0x11);
  Put7zNumber(header, names.size());
  header.insert(header.end(), names.begin(), names.end());
  // The attributes, all defined: the mode in the high 16 bits, flagged by 0x8000.
  header.push_back(0x15);
  Put7zNumber(header, 2 + 4 * members.size());
  header.insert(header.end(), {0x01, 0x00});
  for (const SevenZipMember& m : members) {
    const std::uint32_t attributes = m.mode == 0 ? 0x20 : 0x8000u | (m.mode << 16);
    for (int i = 0; i < 4; ++i) {
      header.push_back(static_cast<unsigned char>(attributes >> (8 * i)));
    }
  }
  header.insert(header.end(), {0x00, 0x00});
  Bytes file = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04};
  file.resize(32, 0);
  PutLe32(file, 12, static_cast<std::uint32_t>(packed.size()));  // the header's offset
  PutLe32(file, 20, static_cast<std::uint32_t>(header.size()));
  PutLe32(file, 28,
          static_cast<std::uint32_t>(crc32(0, header.data(), static_cast<uInt>(header.size()))));
  PutLe32(file, 8, static_cast<std::uint32_t>(crc32(0, file.data() + 12, 20)));
  file.insert(file.end(), packed.begin(), packed.end());
  file.insert(file.end(), header.begin(), header.end());
  return file;
}
#endif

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

struct HostileCase {
  const char* what;
  const char* file;
  std::function<Bytes()> build;
  bool json;
  int exitStatus;
  std::string err;  // the whole of standard error, or its start when it ends in "..."
  std::vector<std::string> outHolds;
  std::vector<std::string> outLacks;
  bool checksGzipTrailers = false;  // only where d88info has zlib to check them
};

// Packing and lying must use the same name, or CentralEntry would not find the member.
const std::string kLiar = "liar.d88";
// 16 MiB of zeros and a little more pack into about 17 kB.
const Bytes kBomb(std::size_t{16 << 20} + 4096, 0);

// Runs d88info on each case's archive, alone in a directory, and checks what it says.
void CheckHostileCases(const std::vector<HostileCase>& cases) {
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.checksGzipTrailers && !HaveCrc32()) {
      std::printf("not checked without zlib, which checks gzip trailers: %s\n", c.what);
      continue;
    }
    TempDir dir;
    WriteFile(dir.Path() / c.file, c.build());
    const ProcessResult result = RunIn(dir, c.json ? std::vector<std::string>{"--json", c.file}
                                                   : std::vector<std::string>{c.file});
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    const bool start = c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0;
    if (start) {
      EXPECT_EQ(result.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
      EXPECT_EQ(CountOf(result.err, "\n"), 1u) << result.err;
    } else {
      EXPECT_EQ(result.err, c.err);
    }
    for (const std::string& piece : c.outHolds) {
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

TEST(D88InfoArchiveTest, HostileArchivesAreBoundedExactAndLoseNoSoundMember) {
  const std::string jp = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";  // "disk" in kana
  const std::vector<HostileCase> cases = {
      {"a member that unpacks past its declared size is damaged, the others reported",
       "liar.zip",
       [] {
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
         return FlipFromEnd(Pack({{"crc.d88", Image()}}, Packing::kGzip), 8);
       },
       false,
       1,
       "d88info: crc.d88.gz: the member crc.d88 is damaged: the gzip data are damaged: incorrect "
       "data check\n",
       {"crc.d88.gz: damaged: crc.d88\n"},
       {"image: crc.d88.gz: crc.d88"},
       true},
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
       {"image: length.d88.gz: length.d88"},
       true},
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
      {"a folder at entry 10000 ends the walk as a member there does",
       "crowd.tar.xz",
       [] {
         return Pack(Crowd({{10000, AE_IFREG}, {1, AE_IFDIR}, {999, AE_IFREG}}), Packing::kTarXz);
       },
       false,
       0,
       "",
       {"crowd.tar.xz: not D88: 0, 1, 2,", " and 9900 more\n",
        "crowd.tar.xz: not looked at past 10000 members or 268435456 bytes unpacked\n"},
       {"and 10899 more"}},
      {"folders and links count toward the 10000 entries",
       "links.tar",
       [] {
         std::vector<Member> members = Crowd({{5000, AE_IFDIR}, {5000, AE_IFLNK}});
         members.push_back({"late.d88", Image()});
         return Pack(members, Packing::kTar);
       },
       false,
       0,
       "",
       {"links.tar: not looked at past 10000 members or 268435456 bytes unpacked\n"},
       {"late.d88", "not D88"}},
      {"an entry whose header cannot be taken is damaged, and the walk goes on past it",
       "links.lzh",
       [] {
         return Lha({{"first.txt", false}, {"link", true}, {"after.txt", false}});
       },
       false,
       1,
       "d88info: links.lzh: the member links is damaged: Unknown symlink-name\n",
       {"links.lzh: not D88: first.txt, after.txt\n", "links.lzh: damaged: links\n"},
       {}},
      {"a member declaring more than 16 MiB is named over the size limit, never unpacked",
       "declared.zip",
       [] {
         return LieAboutSize(Pack({{"a.d88", Image()}, {"big.d88", Image()}}, Packing::kZip),
                             "big.d88", 0x80000000u);
       },
       false,
       0,
       "",
       {"image: declared.zip: a.d88\n",
        "declared.zip: over the size limit of 16777216 bytes a member or 268435456 bytes an "
        "archive: big.d88\n"},
       {"damaged", "image: declared.zip: big.d88"}},
      {"a gzip member past 16 MiB, of no declared size, is named over the size limit",
       "bomb.d88.gz",
       [] {
         return Pack({{"bomb.d88", kBomb}}, Packing::kGzip);
       },
       false,
       0,
       "",
       {"bomb.d88.gz: over the size limit of 16777216 bytes a member or 268435456 bytes an "
        "archive: bomb.d88\n"},
       {"image: bomb.d88.gz: bomb.d88", "not looked at"}},
      {"an empty second gzip member whose CRC is wrong is damaged",
       "crc2.d88.gz",
       [] {
         return Concat({Pack({{"crc2.d88", Image()}}, Packing::kGzip), EmptyGzipMember(1, 0)});
       },
       false,
       1,
       "d88info: crc2.d88.gz: the member crc2.d88 is damaged: the gzip data are damaged: "
       "incorrect data check\n",
       {"crc2.d88.gz: damaged: crc2.d88\n"},
       {"image: crc2.d88.gz: crc2.d88"},
       true},
      {"an empty second gzip member whose length is wrong is damaged",
       "length2.d88.gz",
       [] {
         return Concat({Pack({{"length2.d88", Image()}}, Packing::kGzip), EmptyGzipMember(0, 1)});
       },
       false,
       1,
       "d88info: length2.d88.gz: the member length2.d88 is damaged: the gzip data are damaged: "
       "incorrect length check\n",
       {},
       {"image: length2.d88.gz: length2.d88"},
       true},
      {"an empty second gzip member with a sound trailer is sound",
       "sound2.d88.gz",
       [] {
         return Concat({Pack({{"sound2.d88", Image()}}, Packing::kGzip), EmptyGzipMember(0, 0)});
       },
       false,
       0,
       "",
       {"image: sound2.d88.gz: sound2.d88\n"},
       {"damaged"}},
      {"zeros after the last gzip member are padding",
       "padded.d88.gz",
       [] {
         return Concat({Pack({{"padded.d88", Image()}}, Packing::kGzip), Bytes(100, 0)});
       },
       false,
       0,
       "",
       {"image: padded.d88.gz: padded.d88\n"},
       {"damaged"}},
  };
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  CheckHostileCases(cases);
}

// A 7z member is passed over only by unpacking it: within the archive's budget, or, when it
// declares more than the budget holds, not at all, the walk ending there.
TEST(D88InfoArchiveTest, A7zMemberPastABudgetCostsAtMostTheBudget) {
#if !defined(TASVEK_TEST_HAVE_ZLIB)
  GTEST_SKIP() << "the tests were built without zlib, which gives the 7z headers their CRC32s";
#else
  const Bytes image = Image();
  const std::vector<HostileCase> cases = {
      {"a member declaring 2 GiB ends the walk before a byte of it is unpacked",
       "huge.7z",
       [image] {
         return SevenZip({{"huge.d88", RawDeflate(Bytes(65536, 0)), std::uint64_t{2} << 30, true},
                          {"late.d88", image, image.size(), false}});
       },
       false,
       0,
       "",
       {"huge.7z: over the size limit of 16777216 bytes a member or 268435456 bytes an archive: "
        "huge.d88\n",
        "huge.7z: not looked at past 10000 members or 268435456 bytes unpacked\n"},
       {"late.d88"}},
      {"a member of 17 MiB is unpacked to be passed over, and the next one reported",
       "big.7z",
       [image] {
         return SevenZip({{"big.bin", RawDeflate(Bytes(std::size_t{17} << 20, 0)),
                           std::uint64_t{17} << 20, true},
                          {"late.d88", image, image.size(), false}});
       },
       false,
       0,
       "",
       {"image: big.7z: late.d88\n",
        "big.7z: over the size limit of 16777216 bytes a member or 268435456 bytes an archive: "
        "big.bin\n"},
       {"not looked at"}},
      {"a folder whose data declare 2 GiB ends the walk too",
       "folder.7z",
       [image] {
         return SevenZip(
             {{"folder", RawDeflate(Bytes(65536, 0)), std::uint64_t{2} << 30, true, 040755},
              {"late.d88", image, image.size(), false}});
       },
       false,
       0,
       "",
       {"folder.7z: not looked at past 10000 members or 268435456 bytes unpacked\n"},
       {"late.d88", "over the size limit"}},
  };
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  CheckHostileCases(cases);
#endif
}

// tasvek reads no archive: d88info says that the cut of a member is the cut of the image once
// unpacked, in the heading and in JSON, and gives the lines the image itself gives.
TEST(D88InfoArchiveTest, TheCutOfAMemberIsTheCutOfTheUnpackedImage) {
  if (!HaveArchiveReader()) {
    GTEST_SKIP() << "d88info was built without libarchive";
  }
  TempDir dir;
  WriteFile(dir.File("game.d88"), Image());
  WriteFile(dir.File("game.d88.gz"), Pack({{"game.d88", Image()}}, Packing::kGzip));
  WriteFile(dir.File("game.zip"), Pack({{"game.d88", Image()}}, Packing::kZip));
  const std::string plainHeading = "\ncut by tasvek from disk 0\n";
  const std::string memberHeading = "\ncut by tasvek from disk 0, once unpacked\n";
  const std::string plain = RunIn(dir, {"game.d88"}).out;
  const std::size_t plainCut = plain.find(plainHeading);
  ASSERT_NE(plainCut, std::string::npos) << plain;
  for (const char* archive : {"game.d88.gz", "game.zip"}) {
    SCOPED_TRACE(archive);
    const ProcessResult text = RunIn(dir, {archive});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out.find(plainHeading), std::string::npos) << text.out;
    const std::size_t cut = text.out.find(memberHeading);
    ASSERT_NE(cut, std::string::npos) << text.out;
    EXPECT_EQ(text.out.substr(cut + memberHeading.size()),
              plain.substr(plainCut + plainHeading.size()));
    const ProcessResult json = RunIn(dir, {"--json", archive});
    EXPECT_NE(json.out.find(",\"cut_note\":null,\"cut_needs_unpacking\":true,\"cut\":["),
              std::string::npos)
        << json.out;
  }
  EXPECT_NE(RunIn(dir, {"--json", "game.d88"}).out.find(",\"cut_needs_unpacking\":false,"),
            std::string::npos);
}

// --summary counts every file: the reports made, and apart from them each file that could not
// be opened or read, each archive that could not be read to its end, and each member that
// gave no report, damaged or past a size limit.
TEST(D88InfoArchiveTest, TheSummaryCountsWhatGaveNoReport) {
  if (!HaveArchiveReader() || !HaveCrc32()) {
    GTEST_SKIP() << "d88info was built without libarchive or zlib";
  }
  TempDir dir;
  WriteFile(dir.File("sound.d88"), Image());
  std::filesystem::create_directory(dir.Path() / "folder");
  WriteFile(dir.File("cut.zip"),
            CutInto(Pack({{"first.d88", Image()}, {"second.d88", Noise(65536)}}, Packing::kZip),
                    "second.d88"));
  WriteFile(dir.File("crc.d88.gz"), FlipFromEnd(Pack({{"crc.d88", Image()}}, Packing::kGzip), 8));
  WriteFile(dir.File("bomb.zip"), Pack({{"bomb.d88", kBomb}, {"a.d88", Image()}}, Packing::kZip));
  const std::vector<std::string> files = {"sound.d88", "missing.d88", "folder",
                                          "cut.zip",   "crc.d88.gz",  "bomb.zip"};
  std::vector<std::string> args = {"--summary"};
  args.insert(args.end(), files.begin(), files.end());
  // sound.d88, cut.zip's first.d88 and bomb.zip's a.d88 are reported, and crc.d88.gz, which
  // holds no D88 image but the damaged one, as the file it is.
  const ProcessResult text = RunIn(dir, args);
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(CountOf(text.err, "\n"), 4u) << text.err;
  EXPECT_EQ(text.out.substr(text.out.rfind("\n\nsummary\n")),
            "\n\nsummary\n  images: 4\n  known: not counted, no list given\n"
            "  unknown: not counted, no list given\n  not D88: 1\n  with problems: 0\n"
            "  with a passed-over or broken file: 3\n  unreadable: 2\n  damaged archives: 1\n"
            "  damaged members: 1\n  members over the size limit: 1\n");
  args.insert(args.begin(), "--json");
  const ProcessResult json = RunIn(dir, args);
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(json.out.substr(json.out.rfind("\n{") + 1),
            "{\"summary\":{\"images\":4,\"known\":null,\"unknown\":null,\"not_d88\":1,"
            "\"with_problems\":0,\"with_incomplete_cut\":3,\"unreadable\":2,"
            "\"damaged_archives\":1,\"damaged_members\":1,\"members_over_limit\":1}}\n");
}

// The report on bytes held in memory is the report on a file of those bytes: the same status,
// output and messages, for plain images, archives, damaged archives and what is neither.
TEST(D88InfoArchiveTest, ReportOnBytesInMemoryIsTheReportOnAFileOfThem) {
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
      ASSERT_NE(out, nullptr);
      ASSERT_NE(err, nullptr);
      D88Reader reader;
      const int status = ReportD88InfoOnBytes(
          reader, json, {file.first, file.second.data(), file.second.size()}, {out, err});
      EXPECT_EQ(status, onFile.exitStatus);
      EXPECT_EQ(StreamBytes(out), onFile.out);
      EXPECT_EQ(StreamBytes(err), onFile.err);
    }
  }
}

}  // namespace
#endif

}  // namespace tasvek_test
