// The members of an archive (ZIP, 7z, tar, LHA, RAR, CAB) or the one file of a compressed
// file (gzip, bzip2, xz), read with libarchive. A build without it has no archive reader:
// every file is then taken as it lies.
#ifndef DUMPS_ARCHIVE_MEMBERS_H_
#define DUMPS_ARCHIVE_MEMBERS_H_

#include <cstdint>
#include <functional>
#include <string>

// A member is read up to this size: a floppy image is far smaller, and a member that
// unpacks to more (a ZIP bomb) is named but not unpacked further.
constexpr std::int64_t kMaxMemberSize = std::int64_t{16} * 1024 * 1024;

// False when the build has no archive reader.
bool HaveArchiveReader();

// True when libarchive takes the regular file at `path` for an archive or a compressed file;
// false for any other file, one that cannot be read and in a build without the archive reader.
bool IsArchive(const std::string& path);

// Called for each regular member in the archive's order: its name, and the path of a private
// temporary file holding its bytes, or an empty path when it is larger than kMaxMemberSize.
// The file is removed after the call. Returning false ends the walk.
using MemberVisit = std::function<bool(const std::string& name, const std::string& file)>;

// Whether the regular member of this index (from 0, in the archive's order) is to be visited.
using MemberWanted = std::function<bool(int index)>;

// Walks the members of the archive at `path`, those that `wanted` takes (all when it is
// empty); the others are passed over unpacked. False when the archive cannot be read to its
// end or no temporary file can be written; `error` says why. The members before the fault
// have been visited.
bool ForEachMember(const std::string& path, const MemberVisit& visit, std::string& error,
                   const MemberWanted& wanted = MemberWanted());

#endif  // DUMPS_ARCHIVE_MEMBERS_H_
