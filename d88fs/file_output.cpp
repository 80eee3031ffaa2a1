#include "d88fs/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/temporary_name_guard.h"

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Names tried for a temporary file before giving up: another d88fs of the same process id is
// the only thing that takes one.
constexpr int kTempNameTries = 100;

int ProcessId() {
#if defined(_WIN32)
  static const int id = _getpid();
#else
  static const int id = static_cast<int>(getpid());
#endif
  return id;
}

#if !defined(_WIN32)
// The permissions a new file gets (0666 less the process's umask), read once.
unsigned int NewFileMode() {
  static const unsigned int mode = [] {
    const mode_t mask = umask(0);
    static_cast<void>(umask(mask));
    return static_cast<unsigned int>(0666 & ~mask);
  }();
  return mode;
}
#endif

#if defined(_WIN32)
std::string Joined(const OutputFolder& folder, const std::string& name) {
  return folder.path + "/" + name;
}
#endif

// A new file `name` of `folder` for writing, never one that exists nor through a link; -1
// with errno set.
int CreateNew(const OutputFolder& folder, const std::string& name) {
#if defined(_WIN32)
  return _open(Joined(folder, name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
               _S_IREAD | _S_IWRITE);
#else
  return openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0666);
#endif
}

void RemoveAt(const OutputFolder& folder, const std::string& name) {
#if defined(_WIN32)
  static_cast<void>(_unlink(Joined(folder, name).c_str()));
#else
  static_cast<void>(unlinkat(folder.fd, name.c_str(), 0));
#endif
}

// From now on a signal removes `name` of `folder`; false when it is too long for the guard.
bool RemoveOnSignalIn(const OutputFolder& folder, const std::string& name) {
#if defined(_WIN32)
  return RemoveOnSignal(Joined(folder, name));
#else
  return RemoveOnSignalAt(folder.fd, name);
#endif
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
#if defined(_WIN32)
    const std::size_t chunk = size - done < 0x40000000 ? size - done : 0x40000000;
    const int n = _write(fd, bytes + done, static_cast<unsigned>(chunk));
#else
    const ssize_t n = write(fd, bytes + done, size - done);
#endif
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        errno = EIO;
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int CloseFd(int fd) {
#if defined(_WIN32)
  return _close(fd);
#else
  return close(fd);
#endif
}

bool RenameAt(const OutputFolder& folder, const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(Joined(folder, from).c_str(), Joined(folder, to).c_str(),
                  MOVEFILE_REPLACE_EXISTING) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
#else
  return renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) == 0;
#endif
}

// The permissions of a replaced file, and its owner and group where the process may give them
// (as root), for the file that replaces it. Nothing is called where they are those a new file
// gets already, as they are for the files of an earlier get.
void KeepModeAndOwner(int fd, const PlaceFacts& there) {
#if !defined(_WIN32)
  static const unsigned long long owner = geteuid();
  static const unsigned long long group = getegid();
  if (there.owner != owner || there.group != group) {
    static_cast<void>(fchown(fd, static_cast<uid_t>(there.owner), static_cast<gid_t>(there.group)));
  }
  if (there.mode != NewFileMode()) {
    static_cast<void>(fchmod(fd, static_cast<mode_t>(there.mode)));
  }
#else
  static_cast<void>(fd);
  static_cast<void>(there);
#endif
}

#if defined(O_TMPFILE) && !defined(_WIN32)
// Names the unnamed file `fd` as `name` of `folder`, the way found for the folder first (by
// the descriptor itself, which needs a privilege on older kernels; else through /proc). False
// with errno set; EEXIST when the name is taken.
bool LinkUnnamed(OutputFolder& folder, int fd, const std::string& name) {
  if (folder.unnamed != UnnamedFiles::kThroughProc) {
    if (linkat(fd, "", folder.fd, name.c_str(), AT_EMPTY_PATH) == 0) {
      folder.unnamed = UnnamedFiles::kByDescriptor;
      return true;
    }
    if (errno == EEXIST || folder.unnamed == UnnamedFiles::kByDescriptor) {
      return false;
    }
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    folder.unnamed = UnnamedFiles::kThroughProc;
    return true;
  }
  return false;
}

#endif

}  // namespace

bool OpenOutputFolder(const std::string& path, OutputFolder& folder) {
  folder = OutputFolder{};
  folder.path = path;
#if defined(_WIN32)
  struct _stat info = {};
  if (_stat(path.c_str(), &info) != 0) {
    return false;
  }
  if ((info.st_mode & _S_IFMT) != _S_IFDIR) {
    errno = ENOTDIR;
    return false;
  }
  folder.fd = 0;
  return true;
#else
  folder.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folder.fd >= 0;
#endif
}

bool EnterOutputFolder(const OutputFolder& parent, const std::string& name, OutputFolder& child) {
  child = OutputFolder{};
  child.path = parent.path + "/" + name;
  child.unnamed = parent.unnamed;
#if defined(_WIN32)
  if (_mkdir(child.path.c_str()) != 0 && errno != EEXIST) {
    return false;
  }
  struct _stat info = {};
  if (_stat(child.path.c_str(), &info) != 0) {
    return false;
  }
  if ((info.st_mode & _S_IFMT) != _S_IFDIR) {
    errno = ENOTDIR;
    return false;
  }
  child.fd = 0;
  return true;
#else
  if (mkdirat(parent.fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
    return false;
  }
  // O_NOFOLLOW: a link planted where a folder is to be is refused (ELOOP), never entered.
  child.fd = openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (child.fd < 0 && errno == ENOTDIR) {
    // Linux says ENOTDIR for a link as for a file: tell the link apart.
    struct stat info = {};
    if (fstatat(parent.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      errno = ELOOP;
    } else {
      errno = ENOTDIR;
    }
  }
  return child.fd >= 0;
#endif
}

void CloseOutputFolder(OutputFolder& folder) {
  const int fd = folder.fd;
  folder.fd = -1;
#if !defined(_WIN32)
  if (fd >= 0) {
    // The descriptor leaves the folder before it is closed: a second call closes nothing.
    // cppcheck-suppress doubleFree
    static_cast<void>(close(fd));
  }
#else
  static_cast<void>(fd);
#endif
}

PlaceFacts FactsOfPlace(const OutputFolder& folder, const std::string& name) {
  PlaceFacts facts;
#if defined(_WIN32)
  struct _stat info = {};
  if (_stat(Joined(folder, name).c_str(), &info) != 0) {
    return facts;
  }
  facts.kind = (info.st_mode & _S_IFMT) == _S_IFREG ? PlaceKind::kRegular : PlaceKind::kOther;
#else
  struct stat info = {};
  if (fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return facts;
  }
  facts.kind = S_ISREG(info.st_mode) ? PlaceKind::kRegular : PlaceKind::kOther;
  facts.identified = true;
  facts.device = static_cast<unsigned long long>(info.st_dev);
  facts.inode = static_cast<unsigned long long>(info.st_ino);
  facts.mode = static_cast<unsigned int>(info.st_mode & 0777);
  facts.owner = static_cast<unsigned long long>(info.st_uid);
  facts.group = static_cast<unsigned long long>(info.st_gid);
#endif
  return facts;
}

PlaceFacts FactsOfFile(const std::string& path) {
  PlaceFacts facts;
#if !defined(_WIN32)
  struct stat info = {};
  if (stat(path.c_str(), &info) == 0) {
    facts.kind = S_ISREG(info.st_mode) ? PlaceKind::kRegular : PlaceKind::kOther;
    facts.identified = true;
    facts.device = static_cast<unsigned long long>(info.st_dev);
    facts.inode = static_cast<unsigned long long>(info.st_ino);
  }
#else
  static_cast<void>(path);
#endif
  return facts;
}

NewFileWrite WriteNewFile(OutputFolder& folder, const std::string& name, const unsigned char* bytes,
                          std::size_t size) {
#if defined(O_TMPFILE) && !defined(_WIN32)
  if (folder.unnamed == UnnamedFiles::kNone) {
    return NewFileWrite::kNoUnnamedFile;
  }
  // Nothing is ever named but the whole file: no signal need be held nor any name guarded.
  const int fd = openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      folder.unnamed = UnnamedFiles::kNone;
    }
    return NewFileWrite::kNoUnnamedFile;
  }
  if (!WriteAll(fd, bytes, size)) {
    const int error = errno;
    static_cast<void>(CloseFd(fd));
    errno = error;
    return NewFileWrite::kFailed;
  }
  const bool wasTried = folder.unnamed != UnnamedFiles::kUntried;
  if (!LinkUnnamed(folder, fd, name)) {
    const int error = errno;
    static_cast<void>(CloseFd(fd));
    errno = error;
    if (error == EEXIST) {
      return NewFileWrite::kNameTaken;
    }
    if (wasTried) {
      return NewFileWrite::kFailed;
    }
    // Neither way names a file here (no privilege, no /proc): the named way instead.
    folder.unnamed = UnnamedFiles::kNone;
    return NewFileWrite::kNoUnnamedFile;
  }
  if (CloseFd(fd) != 0) {
    // The file took its name but its bytes may not all be on the disk: not left so.
    const int error = errno;
    RemoveAt(folder, name);
    errno = error;
    return NewFileWrite::kFailed;
  }
  return NewFileWrite::kWritten;
#else
  static_cast<void>(folder);
  static_cast<void>(name);
  static_cast<void>(bytes);
  static_cast<void>(size);
  return NewFileWrite::kNoUnnamedFile;
#endif
}

bool WriteWholeFile(OutputFolder& folder, const std::string& name, const PlaceFacts& there,
                    const unsigned char* bytes, std::size_t size) {
  if (there.kind == PlaceKind::kNone) {
    const NewFileWrite written = WriteNewFile(folder, name, bytes, size);
    if (written == NewFileWrite::kNameTaken) {
      errno = EEXIST;
    }
    if (written != NewFileWrite::kNoUnnamedFile) {
      return written == NewFileWrite::kWritten;
    }
  }
  std::string temp;
  int fd = -1;
  for (int i = 0; i < kTempNameTries && fd < 0; ++i) {
    temp = "." + name + ".d88fs-" + std::to_string(ProcessId()) + "-" + std::to_string(i);
    // The name is the guard's to remove from the moment it exists.
    const HeldSignals held;
    errno = 0;
    fd = CreateNew(folder, temp);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
    if (fd >= 0 && !RemoveOnSignalIn(folder, temp)) {
      static_cast<void>(CloseFd(fd));
      RemoveAt(folder, temp);
      errno = ENAMETOOLONG;
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  if (there.kind == PlaceKind::kRegular) {
    KeepModeAndOwner(fd, there);
  }
  bool written = WriteAll(fd, bytes, size);
  int error = errno;
  if (CloseFd(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  // No signal need be held from here: one that comes after the rename, or after the removal,
  // before the guard forgets the name, finds nothing of that name to remove (no other file of
  // this process takes it meanwhile).
  if (!written || !RenameAt(folder, temp, name)) {
    error = written ? errno : error;
    RemoveAt(folder, temp);
    ForgetOnSignal();
    errno = error != 0 ? error : EIO;
    return false;
  }
  ForgetOnSignal();
  return true;
}
