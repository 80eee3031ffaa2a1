// A library that the output tests preload into d88put (LD_PRELOAD, Linux) to bring about what
// a disk seldom does: a byte that changes before the flush, a signal while the file is being
// written, a write that fails, a file system without unnamed files. It acts only on the file
// being written (a regular file open for reading and writing; never the standard streams nor
// the folder), and only as the environment asks:
//   TASVEK_TRIAL_FLIP_AT=N    before the flush, byte N of the file is inverted
//   TASVEK_TRIAL_SIGNAL=S     before the flush, the process raises signal S
//   TASVEK_TRIAL_WRITE_ERROR=E  every write of the file fails with errno E
//   TASVEK_TRIAL_NO_TMPFILE=1   an open with O_TMPFILE fails with EOPNOTSUPP
//   TASVEK_TRIAL_SIGNAL_ON_WRITE=S  as a file opened for writing only (d88fs get's) is
//                                written, the process raises signal S first
//   TASVEK_TRIAL_CUT_MAPPED=1   a file is cut to 0 bytes as soon as it is mapped, as if another
//                                program truncated it then
//   TASVEK_TRIAL_SWAP=NAME:FIFO  as a file named NAME is opened for reading, the FIFO at the
//                                path FIFO is renamed over it first, as if swapped in since the
//                                file was looked at; an alarm ends a process that waits on it
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsOutputFile(int fd) {
  struct stat info = {};
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR && fstat(fd, &info) == 0 &&
         S_ISREG(info.st_mode);
}

// A regular file open for writing only, never a standard stream.
bool IsWrittenOnlyFile(int fd) {
  struct stat info = {};
  const int flags = fcntl(fd, F_GETFL);
  return fd > 2 && flags >= 0 && (flags & O_ACCMODE) == O_WRONLY && fstat(fd, &info) == 0 &&
         S_ISREG(info.st_mode);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool RefusesTmpfile(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("TASVEK_TRIAL_NO_TMPFILE") != nullptr;
}

void SwapIn(const char* path, int flags) {
  const char* swap = std::getenv("TASVEK_TRIAL_SWAP");
  const char* colon = swap != nullptr ? std::strchr(swap, ':') : nullptr;
  if (colon == nullptr || (flags & O_ACCMODE) != O_RDONLY) {
    return;
  }
  const std::string name(swap, colon);
  const std::string file(path);
  if (file.size() > name.size() &&
      file.compare(file.size() - name.size(), name.size(), name) == 0 &&
      file[file.size() - name.size() - 1] == '/' && std::rename(colon + 1, path) == 0) {
    static_cast<void>(alarm(10));
  }
}

bool NeedsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// What an open does before the C library's: false, with errno set, when it is refused.
bool BeforeOpen(const char* path, int flags) {
  SwapIn(path, flags);
  if (RefusesTmpfile(flags)) {
    errno = EOPNOTSUPP;
    return false;
  }
  return true;
}

// The file mapped at `at` from `fd`, cut to 0 bytes where the trial asks.
void CutMapped(const void* at, int fd) {
  if (at != MAP_FAILED && fd >= 0 && std::getenv("TASVEK_TRIAL_CUT_MAPPED") != nullptr) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    static_cast<void>(truncate(proc.c_str(), 0));
  }
}

int Number(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace

// The build hides every symbol by default; these must be seen to stand in for the C library's.
#define TASVEK_TRIAL_EXPORT __attribute__((visibility("default")))

extern "C" {

TASVEK_TRIAL_EXPORT int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  if (IsOutputFile(fd)) {
    if (const char* at = std::getenv("TASVEK_TRIAL_FLIP_AT")) {
      const off_t offset = static_cast<off_t>(std::strtoll(at, nullptr, 0));
      unsigned char byte = 0;
      if (pread(fd, &byte, 1, offset) == 1) {
        byte = static_cast<unsigned char>(byte ^ 0xFF);
        static_cast<void>(pwrite(fd, &byte, 1, offset));
      }
    }
    if (const char* signal = std::getenv("TASVEK_TRIAL_SIGNAL")) {
      static_cast<void>(raise(Number(signal)));
    }
  }
  return real(fd);
}

// NOLINTBEGIN(bugprone-reserved-identifier)
TASVEK_TRIAL_EXPORT ssize_t write(int __fd, const void* __buf, size_t __n) {
  static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (const char* signal = std::getenv("TASVEK_TRIAL_SIGNAL_ON_WRITE")) {
    if (IsWrittenOnlyFile(__fd)) {
      static_cast<void>(raise(Number(signal)));
    }
  }
  const char* error = std::getenv("TASVEK_TRIAL_WRITE_ERROR");
  if (error != nullptr && IsOutputFile(__fd)) {
    errno = Number(error);
    return -1;
  }
  return real(__fd, __buf, __n);
}
// NOLINTEND(bugprone-reserved-identifier)

// The parameters are named as the C library declares them, so that the definitions match.
// NOLINTBEGIN(bugprone-reserved-identifier)
TASVEK_TRIAL_EXPORT int open(const char* __file, int __oflag, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (NeedsMode(__oflag)) {
    std::va_list args;
    va_start(args, __oflag);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  return BeforeOpen(__file, __oflag) ? real(__file, __oflag, mode) : -1;
}

TASVEK_TRIAL_EXPORT int open64(const char* __file, int __oflag, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  mode_t mode = 0;
  if (NeedsMode(__oflag)) {
    std::va_list args;
    va_start(args, __oflag);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  return BeforeOpen(__file, __oflag) ? real(__file, __oflag, mode) : -1;
}

TASVEK_TRIAL_EXPORT int openat(int __fd, const char* __file, int __oflag, ...) {
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if (NeedsMode(__oflag)) {
    std::va_list args;
    va_start(args, __oflag);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  return BeforeOpen(__file, __oflag) ? real(__fd, __file, __oflag, mode) : -1;
}

TASVEK_TRIAL_EXPORT int openat64(int __fd, const char* __file, int __oflag, ...) {
  static const auto real = Next<int (*)(int, const char*, int, ...)>("openat64");
  mode_t mode = 0;
  if (NeedsMode(__oflag)) {
    std::va_list args;
    va_start(args, __oflag);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  return BeforeOpen(__file, __oflag) ? real(__fd, __file, __oflag, mode) : -1;
}
// NOLINTEND(bugprone-reserved-identifier)

// NOLINTBEGIN(bugprone-reserved-identifier)
TASVEK_TRIAL_EXPORT void* mmap(void* __addr, size_t __len, int __prot, int __flags, int __fd,
                               off_t __offset) {
  static const auto real = Next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
  void* at = real(__addr, __len, __prot, __flags, __fd, __offset);
  CutMapped(at, __fd);
  return at;
}

TASVEK_TRIAL_EXPORT void* mmap64(void* __addr, size_t __len, int __prot, int __flags, int __fd,
                                 off64_t __offset) {
  static const auto real = Next<void* (*)(void*, size_t, int, int, int, off64_t)>("mmap64");
  void* at = real(__addr, __len, __prot, __flags, __fd, __offset);
  CutMapped(at, __fd);
  return at;
}
// NOLINTEND(bugprone-reserved-identifier)

}  // extern "C"
