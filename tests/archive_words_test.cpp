// The reasons d88info gives for a damaged member or an archive it cannot read, a row per kind
// of fault: the words of each, the library's own where it gave any, and ours where it gave
// none, on one line however the library's words end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dumps/archive_faults.h"
#include "report/dump_lines.h"

namespace tasvek_test {

namespace {

// The damages are built field by field: GCC 12 takes a nested string initialised from {} in a
// table for one that may be used uninitialised.
LibraryText Said(const char* text) { return QuoteLibrary(text); }

GzipDamage Gzip(GzipFault fault, const char* zlib = nullptr, int errorNumber = 0) {
  GzipDamage damage;
  damage.fault = fault;
  damage.zlib = Said(zlib);
  damage.errorNumber = errorNumber;
  return damage;
}

MemberDamage Member(MemberFault fault, const char* libarchive = nullptr) {
  MemberDamage damage;
  damage.fault = fault;
  damage.libarchive = Said(libarchive);
  return damage;
}

MemberDamage Sizes(MemberFault fault, std::int64_t declared, std::int64_t unpacked) {
  MemberDamage damage = Member(fault);
  damage.declaredSize = declared;
  damage.unpackedSize = unpacked;
  return damage;
}

MemberDamage Member(const GzipDamage& gzip) {
  MemberDamage damage = Member(MemberFault::kGzipDamaged);
  damage.gzip = gzip;
  return damage;
}

ArchiveDamage Archive(ArchiveFault fault, const char* libarchive = nullptr, int errorNumber = 0) {
  ArchiveDamage damage;
  damage.fault = fault;
  damage.libarchive = Said(libarchive);
  damage.errorNumber = errorNumber;
  return damage;
}

ArchiveDamage Archive(const GzipDamage& gzip) {
  ArchiveDamage damage = Archive(ArchiveFault::kGzipDamaged);
  damage.gzip = gzip;
  return damage;
}

TEST(ArchiveWords, EachMemberFaultIsWorded) {
  struct Case {
    MemberDamage damage;
    std::string why;
  };
  const std::vector<Case> cases = {
      {Member(MemberFault::kDataUnreadable, "ZIP bad CRC: 0x1 should be 0x2"),
       "ZIP bad CRC: 0x1 should be 0x2"},
      {Member(MemberFault::kDataUnreadable), "its data cannot be unpacked"},
      {Sizes(MemberFault::kLongerThanDeclared, 1000, 1001),
       "it unpacks to more than the 1000 bytes its header declares"},
      {Sizes(MemberFault::kShorterThanDeclared, 348848, 44),
       "it unpacks to 44 bytes, not the 348848 its header declares"},
      {Member(MemberFault::kHeaderUnreadable, "Unknown symlink-name"), "Unknown symlink-name"},
      {Member(MemberFault::kHeaderUnreadable), "its header cannot be read"},
      {Member(Gzip(GzipFault::kCutShort)), "the gzip data are cut short"},
      {Member(Gzip(GzipFault::kNoInflater)), "zlib cannot start"},
      {Member(Gzip(GzipFault::kDamaged, "incorrect data check")),
       "the gzip data are damaged: incorrect data check"},
      {Member(Gzip(GzipFault::kDamaged)), "the gzip data are damaged: zlib error"},
      // A library's words that end a line of their own are kept on the message's one line.
      {Member(MemberFault::kDataUnreadable, "bad\nCRC"), "bad\\x0ACRC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DamagedMemberMessage("a.zip", "m.d88", c.damage),
              "d88info: a.zip: the member m.d88 is damaged: " + c.why + "\n");
  }
}

TEST(ArchiveWords, EachArchiveFaultIsWorded) {
  struct Case {
    ArchiveDamage damage;
    std::string why;
  };
  const std::vector<Case> cases = {
      {Archive(ArchiveFault::kMemberDataFatal, "Truncated ZIP file data"),
       "Truncated ZIP file data"},
      {Archive(ArchiveFault::kMemberDataFatal), "its data cannot be unpacked"},
      {Archive(ArchiveFault::kDamaged, "Truncated tar archive"), "Truncated tar archive"},
      {Archive(ArchiveFault::kDamaged), "the archive is damaged"},
      {Archive(ArchiveFault::kNotOpened), "it cannot be opened"},
      {Archive(ArchiveFault::kSystemError, nullptr, ENOMEM), std::strerror(ENOMEM)},
      {Archive(Gzip(GzipFault::kNotOpened, nullptr, ENOENT)), std::strerror(ENOENT)},
      {Archive(Gzip(GzipFault::kCutShort)), "the gzip data are cut short"},
      {Archive(ArchiveFault::kNoReader),
       "d88info was built without an archive reader (libarchive)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveNotReadMessage("a.tar", c.damage),
              "d88info: cannot read the archive a.tar: " + c.why + "\n");
  }
}

}  // namespace

}  // namespace tasvek_test
