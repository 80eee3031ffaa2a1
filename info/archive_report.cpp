#include "info/archive_report.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "info/archive_members.h"

namespace {

// Whether the member the reader has open is a D88 image: a first disk header whose media type
// is one that D88 writers use, whose write-protect byte is 0x00 or 0x10 and whose disk size
// holds at least the header.
bool IsD88Member(D88Reader& reader) {
  if (!reader.SelectDisk(0)) {
    return false;
  }
  const int media = reader.GetMediaType();
  const int protect = reader.GetWriteProtect();
  return (media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40) &&
         (protect == 0x00 || protect == 0x10) && reader.GetDiskSize() >= d88::kHeaderSize;
}

void Name(std::vector<std::string>& names, int& count, const std::string& name) {
  if (count < kMaxNamedMembers) {
    names.push_back(name);
  }
  ++count;
}

bool OpenMember(D88Reader& reader, const std::string& file, std::string& error) {
  errno = 0;
  if (reader.Open(file.c_str())) {
    return true;
  }
  error = std::string("cannot open a member's temporary file: ") + std::strerror(errno);
  return false;
}

}  // namespace

bool ReportArchive(ReportRun& run, const std::string& path, std::string& error) {
  DumpRequest request;
  ArchiveListing& listing = request.archive;
  listing.isArchive = true;
  std::set<int> images;
  int index = 0;
  const bool listed = ForEachMember(
      path,
      [&](const std::string& name, const std::string& file) {
        const int at = index++;
        if (file.empty()) {
          Name(listing.overLimit, listing.overLimitCount, name);
          return true;
        }
        if (!OpenMember(run.reader, file, error)) {
          return false;
        }
        if (IsD88Member(run.reader)) {
          images.insert(at);
        } else {
          Name(listing.notD88, listing.notD88Count, name);
        }
        static_cast<void>(run.reader.Open(nullptr));
        return true;
      },
      error);
  if (!listed || !error.empty()) {
    return false;
  }
  bool written = true;
  if (images.empty()) {
    errno = 0;
    if (!run.reader.Open(path.c_str())) {
      error = std::strerror(errno);
      return false;
    }
    written = ReportOpenImage(run, path, request);
  } else {
    index = 0;
    const bool walked = ForEachMember(
        path,
        [&](const std::string& name, const std::string& file) {
          if (images.count(index++) == 0) {
            return true;
          }
          if (!OpenMember(run.reader, file, error)) {
            return false;
          }
          request.member = name;
          written = ReportOpenImage(run, path, request);
          static_cast<void>(run.reader.Open(nullptr));
          return written;
        },
        error);
    if (!written) {
      error.clear();
      return false;
    }
    if (!walked || !error.empty()) {
      return false;
    }
  }
  const std::string lines = TextArchiveLines(path, listing);
  if (written && run.form == ReportForm::kText && !lines.empty()) {
    written = Emit(run.sink, "\n" + lines);
  }
  if (!written) {
    error.clear();
  }
  return written;
}
