// Whether a path leads to the very file that a stream has open: the same file, reached by its
// own name or through a symbolic or hard link, not merely the same spelling of a path. The
// platform's file identity decides: device and inode number on POSIX, volume serial number and
// file index on Windows.
#ifndef D88_FILE_IDENTITY_H_
#define D88_FILE_IDENTITY_H_

#include <cstdio>

namespace d88 {
namespace detail {

// True when `path` names the file that `file` has open. False when it names another file or
// nothing, or when the identity of either cannot be found out.
bool IsSameFile(std::FILE* file, const char* path);

}  // namespace detail
}  // namespace d88

#endif  // D88_FILE_IDENTITY_H_
