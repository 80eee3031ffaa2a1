// The members of an archive (ZIP, 7z, tar, LHA, RAR, CAB) or the one file of a compressed
// file (gzip, bzip2, xz), read with libarchive into memory, each once, in the archive's order:
// nothing is written to disk, so nothing is left behind whatever ends the process. A build
// without libarchive has no archive reader: every file is then taken as it lies.
#ifndef DUMPS_ARCHIVE_MEMBERS_H_
#define DUMPS_ARCHIVE_MEMBERS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dumps/archive_faults.h"

// A member is unpacked up to this size: a floppy image is far smaller, and a member that
// unpacks to more (a ZIP bomb) is named but not unpacked further.
constexpr std::int64_t kMaxMemberSize = std::int64_t{16} * 1024 * 1024;
// The bytes unpacked from one archive, over all its members: sixteen members of the largest
// size, a hundred times a large collection's disk. Members past it are named, not unpacked.
constexpr std::int64_t kMaxArchiveBytes = std::int64_t{256} * 1024 * 1024;
// The entries looked at in one archive, of any type (members, folders, links); the walk ends
// after this many.
constexpr int kMaxArchiveMembers = 10000;

// False when the build has no archive reader.
bool HaveArchiveReader();

// What the first bytes of a file show it to be.
struct ArchiveProbe {
  // An archive by its format's own header (a tar header with its checksum, a ZIP's directory
  // ...), or a compressed file. A file that only an empty tar's block of zeros would make an
  // archive is none; a compressed file whose contents begin so is its one file.
  bool archive = false;
  bool tarAllowed = true;  // false when the (unpacked) bytes begin with a block of zeros
  bool gzip = false;       // the file is gzip-compressed, its trailers to be checked
};

// An archive's bytes are the file at `path` or, when `data` is not null, the `size` bytes at
// `data` (kept alive by the caller while they are read), which `path` names as a file holding
// them would be named. Either way the archive reads the same.
//
// Looks at the regular file at `path`, or the bytes in memory; no archive for any other file,
// one that cannot be read and in a build without the archive reader.
ArchiveProbe ProbeArchive(const std::string& path, const unsigned char* data, std::size_t size);

enum class MemberFate {
  kUnpacked,   // `bytes` hold the member
  kOverLimit,  // larger than kMaxMemberSize, or past kMaxArchiveBytes: not unpacked
  kDamaged,    // its data differ from its declared size or CRC, or cannot be unpacked
};

struct ArchiveMember {
  std::string name;  // the name's bytes as the archive has them, UTF-8 where it says so
  MemberFate fate = MemberFate::kUnpacked;
  MemberDamage damage;                                // for a damaged member
  const std::vector<unsigned char>* bytes = nullptr;  // for an unpacked one; valid in the call
};

// Called for each regular member, in the archive's order. Returning false ends the walk.
using MemberVisit = std::function<bool(const ArchiveMember& member)>;

// How a walk over the members ended.
struct ArchiveWalk {
  bool read = true;      // false when the archive cannot be read on; `damage` says why
  bool stopped = false;  // ended by kMaxArchiveMembers, or by a member past a budget in a format
                         // whose later members cannot be found without unpacking it further
                         // than kMaxArchiveBytes allows
  ArchiveDamage damage;
};

// Walks the members of the archive at `path` or `data`, which `probe` took for one. The members
// before a fault have been visited.
ArchiveWalk ForEachMember(const std::string& path, const unsigned char* data, std::size_t size,
                          const ArchiveProbe& probe, const MemberVisit& visit);

#endif  // DUMPS_ARCHIVE_MEMBERS_H_
