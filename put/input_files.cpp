#include "put/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "report/escaped_text.h"

ImageRead ReadWholeImage(D88Reader& reader, std::vector<unsigned char>& bytes) {
  const std::int64_t size = reader.GetImageSize();
  if (size < 0) {
    return ImageRead::kSizeUnknown;
  }
  if (size > kMaxImageInMemory) {
    return ImageRead::kTooLarge;
  }
  bytes.assign(static_cast<std::size_t>(size), 0);
  std::int64_t done = 0;
  while (done < size) {
    // kMaxImageInMemory fits an int, so one read could do, but a device may give less at a time.
    const int got = reader.ReadImageBytes(done, bytes.data() + done, static_cast<int>(size - done));
    if (got <= 0) {
      return ImageRead::kShort;
    }
    done += got;
  }
  return ImageRead::kRead;
}

namespace {

bool IsSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The folder's path without the separators at its end, which Windows' stat refuses; a root
// ("/", "C:/") keeps its one.
std::string WithoutTrailingSeparators(std::string dir) {
  while (dir.size() > 1 && IsSeparator(dir.back()) && dir[dir.size() - 2] != ':') {
    dir.pop_back();
  }
  return dir;
}

std::string InFolder(const std::string& dir, const char* name) {
  return dir.empty() || IsSeparator(dir.back()) ? dir + name : dir + '/' + name;
}

std::string CannotRead(const std::string& path, int error) {
  return "cannot read " + EscapedText(path.c_str()) + ": " + std::strerror(error);
}

std::string NotRegular(const std::string& path) {
  return EscapedText(path.c_str()) + " is not a regular file";
}

// Reads exactly `size` bytes of the regular file at `path`: empty, or why it cannot be read.
// The file is opened without waiting (a FIFO swapped in since it was looked at opens at once)
// and what was opened is looked at again: a regular file that holds exactly `size` bytes.
std::string ReadExactly(const std::string& path, std::vector<unsigned char>& bytes,
                        std::size_t size) {
#if defined(_WIN32)
  const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
  struct _stat64 info = {};
  const bool opened = fd >= 0 && _fstat64(fd, &info) == 0;
#else
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info = {};
  const bool opened = fd >= 0 && fstat(fd, &info) == 0;
#endif
  const int openError = errno;
  const auto closeFile = [fd] {
    if (fd >= 0) {
#if defined(_WIN32)
      static_cast<void>(_close(fd));
#else
      static_cast<void>(close(fd));
#endif
    }
  };
  if (!opened) {
    closeFile();
    return CannotRead(path, openError);
  }
  if ((info.st_mode & S_IFMT) != S_IFREG) {
    closeFile();
    return NotRegular(path);
  }
  bytes.assign(size + 1, 0);
  std::size_t done = 0;
  int error = 0;
  // One byte more than the file should hold: a file that has grown since shows.
  while (done < size + 1) {
#if defined(_WIN32)
    const int got = _read(fd, bytes.data() + done, static_cast<unsigned>(size + 1 - done));
#else
    const ssize_t got = read(fd, bytes.data() + done, size + 1 - done);
#endif
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  closeFile();
  bytes.resize(size);
  if (error != 0 || done != size) {
    return CannotRead(path, error != 0 ? error : EAGAIN);
  }
  return "";
}

}  // namespace

void ReadFolderFiles(const std::string& dir, FolderFiles& files) {
  struct stat info = {};
  if (stat(WithoutTrailingSeparators(dir).c_str(), &info) != 0) {
    files.trouble = CannotRead(dir, errno);
    return;
  }
  if ((info.st_mode & S_IFMT) != S_IFDIR) {
    files.trouble = EscapedText(dir.c_str()) + " is not a folder";
    return;
  }
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    const std::string path = InFolder(dir, entry.name);
    if (stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        continue;
      }
      files.trouble = CannotRead(path, errno);
      return;
    }
    if ((info.st_mode & S_IFMT) != S_IFREG) {
      files.trouble = NotRegular(path);
      return;
    }
    PutInput& input = files.inputs[i];
    input.present = true;
    files.paths[i] = path;
    input.size = static_cast<std::int64_t>(info.st_size);
    if (input.size != entry.length) {
      continue;
    }
    files.trouble = ReadExactly(path, files.bytes[i], static_cast<std::size_t>(entry.length));
    if (!files.trouble.empty()) {
      return;
    }
    input.bytes = files.bytes[i].data();
  }
}

void TakeGivenFiles(const std::vector<Source>& given, FolderFiles& files) {
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    const Source* file = nullptr;
    for (const Source& candidate : given) {
      if (candidate.name == entry.name) {
        file = &candidate;
      }
    }
    if (file == nullptr) {
      continue;
    }
    if (file->data == nullptr && file->size > 0) {
      files.trouble = CannotRead(InFolder(".", entry.name), EINVAL);
      return;
    }
    PutInput& input = files.inputs[i];
    input.present = true;
    files.paths[i] = InFolder(".", entry.name);
    input.size = static_cast<std::int64_t>(file->size);
    input.bytes = file->data;
  }
}

namespace {

#if defined(_WIN32)
// The volume and file index of what `path` leads to; false when it cannot be opened.
bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE named =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = GetFileInformationByHandle(named, &info) != 0;
  CloseHandle(named);
  return known;
}

bool IsSamePlace(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION x = {};
  BY_HANDLE_FILE_INFORMATION y = {};
  return IdentityOf(a, x) && IdentityOf(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}
#else
// Links followed: a link to the file is the file.
bool IsSamePlace(const std::string& a, const std::string& b) {
  struct stat x = {};
  struct stat y = {};
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}
#endif

}  // namespace

int FileNamedBy(const FolderFiles& files, const std::string& path) {
  for (int i = 0; i < kCutEntryCount; ++i) {
    if (files.inputs[i].present && IsSamePlace(files.paths[i], path)) {
      return i;
    }
  }
  return -1;
}
