#include "put/input_files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Reads exactly `size` bytes of the regular file at `path`; false with errno set when it
// cannot, or when the file holds more or less than that by now.
bool ReadExactly(const std::string& path, std::vector<unsigned char>& bytes, std::size_t size) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  bytes.assign(size, 0);
  const bool whole = std::fread(bytes.data(), 1, size, file) == size && std::fgetc(file) == EOF &&
                     std::ferror(file) == 0;
  const int error = errno;
  static_cast<void>(std::fclose(file));
  errno = whole ? 0 : error != 0 ? error : EAGAIN;
  return whole;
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
      files.trouble = EscapedText(path.c_str()) + " is not a regular file";
      return;
    }
    PutInput& input = files.inputs[i];
    input.present = true;
    input.size = static_cast<std::int64_t>(info.st_size);
    if (input.size != entry.length) {
      continue;
    }
    if (!ReadExactly(path, files.bytes[i], static_cast<std::size_t>(entry.length))) {
      files.trouble = CannotRead(path, errno);
      return;
    }
    input.bytes = files.bytes[i].data();
  }
}

void TakeGivenFiles(const std::vector<NamedBytes>& given, FolderFiles& files) {
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    const NamedBytes* file = nullptr;
    for (const NamedBytes& candidate : given) {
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
    input.size = static_cast<std::int64_t>(file->size);
    input.bytes = file->data;
  }
}
