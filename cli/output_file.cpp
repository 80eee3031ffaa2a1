#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/temporary_name_guard.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Names tried beside the file before giving up: another writer of the same process id is the
// only thing that takes one.
constexpr int kTempNameTries = 100;
// Bytes compared at a time when the file is read back.
constexpr std::size_t kReadBackChunk = std::size_t{1} << 16;

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The folder that holds `path`, with the separator after it ("dir/", "/", "C:\"); empty for a
// bare name, which lies in the current folder.
std::string FolderPrefixOf(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) {
      return path.substr(0, i);
    }
  }
#if defined(_WIN32)
  if (path.size() >= 2 && path[1] == ':') {
    return path.substr(0, 2);
  }
#endif
  return "";
}

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

void CloseFile(int fd) {
#if defined(_WIN32)
  static_cast<void>(_close(fd));
#else
  // cppcheck takes the one close of each caller's descriptor for two.
  // cppcheck-suppress doubleFree
  static_cast<void>(close(fd));
#endif
}

void RemoveName(const char* path) {
#if defined(_WIN32)
  static_cast<void>(_unlink(path));
#else
  static_cast<void>(unlink(path));
#endif
}

// A new file of that name for reading and writing, never one that exists; -1 with errno set.
int CreateNew(const std::string& path) {
#if defined(_WIN32)
  return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

// A new file under a short name beside `path`, in `tempPath`, removed on a signal from the
// moment it exists; -1 with errno set.
int CreateTempBeside(const std::string& path, const char* prefix, std::string& tempPath) {
  const std::string folder = FolderPrefixOf(path);
  for (int i = 0; i < kTempNameTries; ++i) {
    tempPath = folder + prefix + std::to_string(ProcessId()) + "-" + std::to_string(i);
    if (tempPath.size() > kMaxGuardedName) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const HeldSignals held;
    errno = 0;
    const int fd = CreateNew(tempPath);
    if (fd >= 0) {
      static_cast<void>(RemoveOnSignal(tempPath));
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

void RemoveTemp(const std::string& tempPath) {
  const HeldSignals held;
  RemoveName(tempPath.c_str());
  ForgetOnSignal();
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t want = std::min<std::size_t>(size - done, std::size_t{1} << 30);
#if defined(_WIN32)
    const int got = _write(fd, bytes + done, static_cast<unsigned>(want));
#else
    const ssize_t got = write(fd, bytes + done, want);
#endif
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      if (got == 0) {
        errno = EIO;
      }
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool FlushToDisk(int fd) {
#if defined(_WIN32)
  return _commit(fd) == 0;
#else
  return fsync(fd) == 0;
#endif
}

// Reads up to `want` bytes at `at` of the file; the count, or -1.
long long ReadAt(int fd, std::int64_t at, unsigned char* into, std::size_t want) {
#if defined(_WIN32)
  if (_lseeki64(fd, at, SEEK_SET) != at) {
    return -1;
  }
  return _read(fd, into, static_cast<unsigned>(want));
#else
  ssize_t got = -1;
  do {
    got = pread(fd, into, want, static_cast<off_t>(at));
  } while (got < 0 && errno == EINTR);
  return got;
#endif
}

// True when the file holds exactly the `size` bytes at `bytes`, read back through `fd`.
bool ReadsBackAs(int fd, const unsigned char* bytes, std::size_t size) {
  std::vector<unsigned char> chunk(std::max<std::size_t>(std::min(size, kReadBackChunk), 1));
  for (std::size_t done = 0; done < size;) {
    const std::size_t want = std::min(size - done, chunk.size());
    const long long got = ReadAt(fd, static_cast<std::int64_t>(done), chunk.data(), want);
    if (got <= 0 || std::memcmp(chunk.data(), bytes + done, static_cast<std::size_t>(got)) != 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  // Nothing may follow the last byte.
  return ReadAt(fd, static_cast<std::int64_t>(size), chunk.data(), 1) == 0;
}

#if !defined(_WIN32)
// The rename lasts through a crash once the folder is flushed; a folder that cannot be opened
// or flushed leaves the new name to the file system's own time.
void FlushFolder(const std::string& path) {
  const std::string prefix = FolderPrefixOf(path);
  const int fd = open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  static_cast<void>(fsync(fd));
  close(fd);
}

// The replaced file's permissions, and its owner and group where the process may give them.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (old.st_uid != geteuid() || old.st_gid != getegid()) {
    static_cast<void>(fchown(fd, old.st_uid, old.st_gid));
  }
  static_cast<void>(fchmod(fd, old.st_mode & 0777));
}

// Gives the unnamed file `fd` the name `name`; false with errno set (EEXIST: the name is
// taken). Through /proc first, which needs no privilege; then by the descriptor itself.
bool LinkUnnamed(int fd, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno == EEXIST) {
    return false;
  }
#if defined(AT_EMPTY_PATH)
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
  return false;
#endif
}

// Names the proved unnamed file `path`: directly when no file has that name, else under a
// temporary name renamed over it. False with errno set.
bool NameUnnamed(int fd, const std::string& path, const char* prefix) {
  if (LinkUnnamed(fd, path)) {
    return true;
  }
  if (errno != EEXIST) {
    return false;
  }
  const std::string folder = FolderPrefixOf(path);
  for (int i = 0; i < kTempNameTries; ++i) {
    const std::string tempPath =
        folder + prefix + std::to_string(ProcessId()) + "-" + std::to_string(i);
    if (tempPath.size() > kMaxGuardedName) {
      errno = ENAMETOOLONG;
      return false;
    }
    const HeldSignals held;
    if (!LinkUnnamed(fd, tempPath)) {
      if (errno == EEXIST) {
        continue;
      }
      return false;
    }
    static_cast<void>(RemoveOnSignal(tempPath));
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
      const int error = errno;
      RemoveName(tempPath.c_str());
      ForgetOnSignal();
      errno = error;
      return false;
    }
    ForgetOnSignal();
    return true;
  }
  errno = EEXIST;
  return false;
}
#endif

// Renames the temporary file to `path`; false with errno set and the temporary file removed.
bool CommitTemp(const std::string& tempPath, const std::string& path) {
  const HeldSignals held;
#if defined(_WIN32)
  if (MoveFileExA(tempPath.c_str(), path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    RemoveName(tempPath.c_str());
    ForgetOnSignal();
    errno = EACCES;
    return false;
  }
#else
  if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
    const int error = errno;
    RemoveName(tempPath.c_str());
    ForgetOnSignal();
    errno = error;
    return false;
  }
#endif
  ForgetOnSignal();
  return true;
}

// A file of no name in `path`'s folder, for reading and writing; -1 with errno set where the
// file system (or the system) makes none.
int OpenUnnamed(const std::string& path) {
#if defined(O_TMPFILE) && !defined(_WIN32)
  const std::string folder = FolderPrefixOf(path);
  return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
  static_cast<void>(path);
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives the new file `fd` the replaced file's permissions, writes the bytes, flushes them and
// reads them back.
OutputWrite FillAndProve(int fd, const std::string& path, const unsigned char* bytes,
                         std::size_t size, const OutputOptions& options) {
#if !defined(_WIN32)
  struct stat old = {};
  if (stat(path.c_str(), &old) == 0 && (old.st_mode & S_IFMT) == S_IFREG) {
    KeepOwnerAndMode(fd, old);
  }
#else
  static_cast<void>(path);
#endif
  if (!WriteAll(fd, bytes, size)) {
    return OutputWrite::kFailed;
  }
  if (options.beforeFlush != nullptr) {
    options.beforeFlush(fd);
  }
  if (!FlushToDisk(fd)) {
    return OutputWrite::kFailed;
  }
  return ReadsBackAs(fd, bytes, size) ? OutputWrite::kWritten : OutputWrite::kNotReadBack;
}

// One try at the whole write: with a file of no name when `unnamed`, else under a temporary
// name from the start. `tryNamed` is set when the unnamed way failed where the named one may not.
OutputWrite WriteOnce(const std::string& path, const unsigned char* bytes, std::size_t size,
                      const OutputOptions& options, bool unnamed, bool& tryNamed) {
  tryNamed = false;
  std::string tempPath;
  const int fd = unnamed ? OpenUnnamed(path) : CreateTempBeside(path, options.tempPrefix, tempPath);
  if (fd < 0) {
    // No unnamed file here (or no folder: the named way says so in its turn).
    tryNamed = unnamed;
    return OutputWrite::kFailed;
  }
  OutputWrite written = FillAndProve(fd, path, bytes, size, options);
#if !defined(_WIN32)
  if (written == OutputWrite::kWritten && unnamed && !NameUnnamed(fd, path, options.tempPrefix)) {
    // A link that the system refuses (no /proc, no privilege): the named way instead.
    tryNamed = true;
    written = OutputWrite::kFailed;
  }
#endif
  int error = errno;
  CloseFile(fd);
  if (!unnamed && written != OutputWrite::kWritten) {
    RemoveTemp(tempPath);
  } else if (!unnamed && !CommitTemp(tempPath, path)) {
    written = OutputWrite::kFailed;
    error = errno;
  }
#if !defined(_WIN32)
  if (written == OutputWrite::kWritten) {
    FlushFolder(path);
  }
#endif
  errno = error;
  return written;
}

}  // namespace

OutputKind KindOfOutput(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    return OutputKind::kNone;
  }
  return (info.st_mode & S_IFMT) == S_IFREG ? OutputKind::kRegular : OutputKind::kOther;
}

OutputWrite WriteOutputFile(const std::string& path, const unsigned char* bytes, std::size_t size,
                            const OutputOptions& options) {
  GuardTemporaryNames();
  bool tryNamed = false;
  OutputWrite written = WriteOnce(path, bytes, size, options, options.unnamedAllowed, tryNamed);
  if (tryNamed) {
    written = WriteOnce(path, bytes, size, options, false, tryNamed);
  }
  const int error = errno;
  EndTemporaryNameGuard();
  errno = error;
  return written;
}
