#include "d88/file_identity.h"

#include <cstdint>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace d88 {
namespace detail {

#if defined(_WIN32)

namespace {

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool IsSameFile(std::FILE* file, const char* path) {
  const std::intptr_t openHandle = _get_osfhandle(_fileno(file));
  BY_HANDLE_FILE_INFORMATION open = {};
  if (openHandle == -1 ||
      GetFileInformationByHandle(reinterpret_cast<HANDLE>(openHandle), &open) == 0) {
    return false;
  }
  // No access is asked for, only the identity, and every kind of sharing is granted, so that
  // the image's own open stream does not refuse it. Symbolic links are followed; the backup
  // flag lets a directory be opened too.
  const HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION other = {};
  const bool known = GetFileInformationByHandle(named, &other) != 0;
  CloseHandle(named);
  return known && SameIdentity(open, other);
}

#else

bool IsSameFile(std::FILE* file, const char* path) {
  // stat follows symbolic links, so a link is taken for the file it leads to.
  struct stat open = {};
  struct stat other = {};
  return fstat(fileno(file), &open) == 0 && stat(path, &other) == 0 &&
         open.st_dev == other.st_dev && open.st_ino == other.st_ino;
}

#endif

}  // namespace detail
}  // namespace d88
