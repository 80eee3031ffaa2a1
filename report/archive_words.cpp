#include "report/archive_words.h"

#include <cstring>

namespace {

// The library's words, or ours when it gave none.
std::string Quoted(const LibraryText& library, const char* otherwise) {
  return library.given ? library.text : otherwise;
}

}  // namespace

std::string GzipDamageText(const GzipDamage& damage) {
  switch (damage.fault) {
    case GzipFault::kNone:
      return "";
    case GzipFault::kNotOpened:
      return std::strerror(damage.errorNumber);
    case GzipFault::kNoInflater:
      return "zlib cannot start";
    case GzipFault::kCutShort:
      return "the gzip data are cut short";
    case GzipFault::kDamaged:
      return "the gzip data are damaged: " + Quoted(damage.zlib, "zlib error");
  }
  return "";
}

std::string MemberDamageText(const MemberDamage& damage) {
  switch (damage.fault) {
    case MemberFault::kNone:
      return "";
    case MemberFault::kDataUnreadable:
      return Quoted(damage.libarchive, "its data cannot be unpacked");
    case MemberFault::kLongerThanDeclared:
      return "it unpacks to more than the " + std::to_string(damage.declaredSize) +
             " bytes its header declares";
    case MemberFault::kShorterThanDeclared:
      return "it unpacks to " + std::to_string(damage.unpackedSize) + " bytes, not the " +
             std::to_string(damage.declaredSize) + " its header declares";
    case MemberFault::kHeaderUnreadable:
      return Quoted(damage.libarchive, "its header cannot be read");
    case MemberFault::kGzipDamaged:
      return GzipDamageText(damage.gzip);
  }
  return "";
}

std::string ArchiveDamageText(const ArchiveDamage& damage) {
  switch (damage.fault) {
    case ArchiveFault::kNone:
      return "";
    case ArchiveFault::kMemberDataFatal:
      return Quoted(damage.libarchive, "its data cannot be unpacked");
    case ArchiveFault::kDamaged:
      return Quoted(damage.libarchive, "the archive is damaged");
    case ArchiveFault::kNotOpened:
      return Quoted(damage.libarchive, "it cannot be opened");
    case ArchiveFault::kSystemError:
      return std::strerror(damage.errorNumber);
    case ArchiveFault::kGzipDamaged:
      return GzipDamageText(damage.gzip);
    case ArchiveFault::kNoReader:
      return "d88info was built without an archive reader (libarchive)";
  }
  return "";
}
