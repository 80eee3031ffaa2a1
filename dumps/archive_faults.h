// Why an archive, one of its members or a gzip file's data cannot be read: a kind and its
// values, worded in report/archive_words.h. Where libarchive or zlib said why in its own
// words, those words are carried as given, to be quoted.
#ifndef DUMPS_ARCHIVE_FAULTS_H_
#define DUMPS_ARCHIVE_FAULTS_H_

#include <cstdint>
#include <string>

// What a library said of a fault, when it said anything.
struct LibraryText {
  bool given = false;
  std::string text;
};

// The text at `text`, which is null when the library said nothing.
inline LibraryText QuoteLibrary(const char* text) {
  return text != nullptr ? LibraryText{true, text} : LibraryText{};
}

enum class GzipFault {
  kNone,
  kNotOpened,   // the file cannot be opened: `errorNumber`
  kNoInflater,  // zlib cannot start
  kCutShort,    // the file ends inside a member
  kDamaged,     // zlib finds the data or a trailer wrong: `zlib`
};

struct GzipDamage {
  GzipFault fault = GzipFault::kNone;
  int errorNumber = 0;
  LibraryText zlib;
};

enum class MemberFault {
  kNone,
  kDataUnreadable,       // libarchive cannot unpack its data: `libarchive`
  kLongerThanDeclared,   // it unpacks to more than `declaredSize`
  kShorterThanDeclared,  // it unpacks to `unpackedSize`, less than `declaredSize`
  kHeaderUnreadable,     // libarchive cannot take its header: `libarchive`
  kGzipDamaged,          // the gzip file it is the one file of is damaged: `gzip`
};

struct MemberDamage {
  MemberFault fault = MemberFault::kNone;
  std::int64_t declaredSize = 0;
  std::int64_t unpackedSize = 0;
  LibraryText libarchive;
  GzipDamage gzip;
};

enum class ArchiveFault {
  kNone,
  kMemberDataFatal,  // a member's data cannot be unpacked, nor anything after: `libarchive`
  kDamaged,          // the next header cannot be read: `libarchive`
  kNotOpened,        // libarchive cannot open it: `libarchive`
  kSystemError,      // the system refused (memory, reading the file): `errorNumber`
  kGzipDamaged,      // the gzip stream holding the archive is damaged: `gzip`
  kNoReader,         // the build has no archive reader
};

struct ArchiveDamage {
  ArchiveFault fault = ArchiveFault::kNone;
  int errorNumber = 0;
  LibraryText libarchive;
  GzipDamage gzip;
};

#endif  // DUMPS_ARCHIVE_FAULTS_H_
