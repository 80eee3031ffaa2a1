#include "put/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Names tried beside OUTPUT before giving up: another d88put of the same process id is the
// only thing that takes one.
constexpr int kTempNameTries = 100;

// The temporary file, for the signal handler, which may only use what a signal allows: a fixed
// buffer and a flag, never a string that may be moving.
char pendingTemp[8192];
volatile std::sig_atomic_t pending = 0;

extern "C" void RemovePendingAndRaise(int signalNumber) {
  if (pending != 0) {
#if defined(_WIN32)
    static_cast<void>(_unlink(pendingTemp));
#else
    static_cast<void>(unlink(pendingTemp));
#endif
  }
  static_cast<void>(std::signal(signalNumber, SIG_DFL));
  static_cast<void>(std::raise(signalNumber));
}

void RemoveOnSignal(const std::string& tempPath) {
  if (tempPath.size() >= sizeof pendingTemp) {
    return;
  }
  std::memcpy(pendingTemp, tempPath.c_str(), tempPath.size() + 1);
  pending = 1;
  static_cast<void>(std::signal(SIGINT, RemovePendingAndRaise));
  static_cast<void>(std::signal(SIGTERM, RemovePendingAndRaise));
#if !defined(_WIN32)
  static_cast<void>(std::signal(SIGHUP, RemovePendingAndRaise));
#endif
}

void ForgetOnSignal() { pending = 0; }

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// A new file of that name for writing, never one that exists; -1 with errno set.
int CreateNew(const std::string& path) {
#if defined(_WIN32)
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) {
    return false;
  }
#if defined(_WIN32)
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

#if !defined(_WIN32)
// The folder that holds `path`, for the flush of the rename; "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself lasts through a crash once the folder is flushed; a folder that cannot be
// opened or flushed leaves the new name to the file system's own time.
void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  static_cast<void>(fsync(fd));
  close(fd);
}
#endif

}  // namespace

OutputKind KindOfOutput(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    return OutputKind::kNone;
  }
  return (info.st_mode & S_IFMT) == S_IFREG ? OutputKind::kRegular : OutputKind::kOther;
}

bool WriteTempBeside(const std::string& path, const unsigned char* bytes, std::size_t size,
                     std::string& tempPath) {
  int fd = -1;
  for (int i = 0; i < kTempNameTries && fd < 0; ++i) {
    tempPath = path + ".d88put-" + std::to_string(ProcessId()) + "-" + std::to_string(i);
    errno = 0;
    fd = CreateNew(tempPath);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  RemoveOnSignal(tempPath);
#if defined(_WIN32)
  std::FILE* file = _fdopen(fd, "wb");
#else
  std::FILE* file = fdopen(fd, "wb");
#endif
  if (file == nullptr) {
    const int error = errno;
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    DiscardOutput(tempPath);
    errno = error;
    return false;
  }
  errno = 0;
  bool written = std::fwrite(bytes, 1, size, file) == size && FlushToDisk(file);
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    DiscardOutput(tempPath);
    errno = error != 0 ? error : EIO;
    return false;
  }
  return true;
}

bool CommitOutput(const std::string& tempPath, const std::string& path) {
#if defined(_WIN32)
  if (MoveFileExA(tempPath.c_str(), path.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    DiscardOutput(tempPath);
    errno = EACCES;
    return false;
  }
#else
  if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
    const int error = errno;
    DiscardOutput(tempPath);
    errno = error;
    return false;
  }
  FlushFolder(FolderOf(path));
#endif
  ForgetOnSignal();
  return true;
}

void DiscardOutput(const std::string& tempPath) {
  static_cast<void>(std::remove(tempPath.c_str()));
  ForgetOnSignal();
}
