#include "dumps/archive_members.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#if defined(TASVEK_HAVE_LIBARCHIVE)
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(TASVEK_HAVE_LIBARCHIVE)
namespace {

archive* OpenArchive(const std::string& path) {
  archive* a = archive_read_new();
  if (a == nullptr) {
    return nullptr;
  }
  archive_read_support_filter_all(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_cab(a);
  // The one file of a compressed file that holds no archive.
  archive_read_support_format_raw(a);
  if (archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) {
    archive_read_free(a);
    return nullptr;
  }
  return a;
}

// A file read by the raw format without a filter is no archive: just a file.
bool IsPlainFile(archive* a) {
  return archive_format(a) == ARCHIVE_FORMAT_RAW &&
         archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE;
}

// The name of the one file of a compressed file: the file's own name less its last extension.
std::string RawMemberName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string ArchiveError(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "the archive is damaged";
}

// Writes the member's data to `fd` up to kMaxMemberSize bytes; 1 when written, 0 when the
// member is larger, -1 on a fault (`error` says which).
int WriteMember(archive* a, int fd, std::string& error) {
  std::vector<char> buffer(1 << 16);
  std::int64_t total = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
    if (got < 0) {
      error = ArchiveError(a);
      return -1;
    }
    if (got == 0) {
      return 1;
    }
    total += got;
    if (total > kMaxMemberSize) {
      return 0;
    }
    for (la_ssize_t done = 0; done < got;) {
      const ssize_t wrote = write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (wrote < 0) {
        error = std::string("cannot write a temporary file: ") + std::strerror(errno);
        return -1;
      }
      done += wrote;
    }
  }
}

enum class MemberStep { kGoOn, kStop, kFailed };

// Unpacks the member `entry` into a private temporary file in `dir`, hands it to `visit` and
// removes it.
MemberStep VisitMember(archive* a, archive_entry* entry, const std::string& name,
                       const std::filesystem::path& dir, const MemberVisit& visit,
                       std::string& error) {
  std::string file = (dir / "d88info-member-XXXXXX").string();
  std::vector<char> pattern(file.begin(), file.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = std::string("cannot write a temporary file: ") + std::strerror(errno);
    return MemberStep::kFailed;
  }
  file = pattern.data();
  const bool sizeKnown = archive_entry_size_is_set(entry) != 0;
  const int written =
      sizeKnown && archive_entry_size(entry) > kMaxMemberSize ? 0 : WriteMember(a, fd, error);
  close(fd);
  const bool goOn = written >= 0 && visit(name, written == 1 ? file : std::string());
  static_cast<void>(std::remove(file.c_str()));
  if (written < 0) {
    return MemberStep::kFailed;
  }
  return goOn ? MemberStep::kGoOn : MemberStep::kStop;
}

}  // namespace
#endif

bool HaveArchiveReader() {
#if defined(TASVEK_HAVE_LIBARCHIVE)
  return true;
#else
  return false;
#endif
}

bool IsArchive(const std::string& path) {
#if defined(TASVEK_HAVE_LIBARCHIVE)
  // Only a regular file is looked into: a pipe without a writer would block the opening, and a
  // device such as /dev/urandom has no end.
  std::error_code failed;
  if (!std::filesystem::is_regular_file(path, failed)) {
    return false;
  }
  archive* a = OpenArchive(path);
  if (a == nullptr) {
    return false;
  }
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(a, &entry);
  // A recognised archive with no member is an archive too.
  const bool recognised =
      (status == ARCHIVE_OK || status == ARCHIVE_WARN || status == ARCHIVE_EOF) && !IsPlainFile(a);
  const bool filtered = archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE;
  archive_read_free(a);
  return recognised || (status == ARCHIVE_FATAL && filtered);
#else
  static_cast<void>(path);
  return false;
#endif
}

bool ForEachMember(const std::string& path, const MemberVisit& visit, std::string& error,
                   const MemberWanted& wanted) {
#if defined(TASVEK_HAVE_LIBARCHIVE)
  archive* a = OpenArchive(path);
  if (a == nullptr) {
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  std::error_code ignored;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ignored);
  bool ok = true;
  for (int index = 0;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) {
      break;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      error = ArchiveError(a);
      ok = false;
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG && archive_format(a) != ARCHIVE_FORMAT_RAW) {
      continue;
    }
    if (wanted && !wanted(index++)) {
      continue;
    }
    const char* entryName = archive_entry_pathname(entry);
    const std::string name = archive_format(a) == ARCHIVE_FORMAT_RAW || entryName == nullptr
                                 ? RawMemberName(path)
                                 : std::string(entryName);
    const MemberStep step = VisitMember(a, entry, name, dir, visit, error);
    if (step != MemberStep::kGoOn) {
      ok = step == MemberStep::kStop;
      break;
    }
  }
  archive_read_free(a);
  return ok;
#else
  static_cast<void>(path);
  static_cast<void>(visit);
  static_cast<void>(wanted);
  error = "d88info was built without an archive reader (libarchive)";
  return false;
#endif
}
