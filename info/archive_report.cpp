#include "info/archive_report.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "dumps/archive_members.h"
#include "survey/file_format.h"

namespace {

// Whether the member the reader has open is a D88 image, by the rule that tells any file.
bool IsD88Member(D88Reader& reader) { return IdentifyFileFormat(reader).d88; }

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

// Sorts the members of the archive at `path` into D88 images (their indexes in `images`) and
// the others (named in `listing`). False when the archive cannot be read; `error` says why.
bool SortMembers(D88Reader& reader, const std::string& path, std::set<int>& images,
                 ArchiveListing& listing, std::string& error) {
  int index = 0;
  const bool walked = ForEachMember(
      path,
      [&](const std::string& name, const std::string& file) {
        const int at = index++;
        if (file.empty()) {
          Name(listing.overLimit, listing.overLimitCount, name);
          return true;
        }
        if (!OpenMember(reader, file, error)) {
          return false;
        }
        if (IsD88Member(reader)) {
          images.insert(at);
        } else {
          Name(listing.notD88, listing.notD88Count, name);
        }
        static_cast<void>(reader.Open(nullptr));
        return true;
      },
      error);
  return walked && error.empty();
}

// Reports the members of `images`; false as ReportArchive is.
bool ReportMembers(ReportRun& run, const std::string& path, const std::set<int>& images,
                   DumpRequest& request, std::string& error) {
  bool written = true;
  const bool walked = ForEachMember(
      path,
      [&](const std::string& name, const std::string& file) {
        if (!OpenMember(run.reader, file, error)) {
          return false;
        }
        request.member = name;
        written = ReportOpenImage(run, path, request);
        static_cast<void>(run.reader.Open(nullptr));
        return written;
      },
      error, [&images](int index) { return images.count(index) != 0; });
  if (!written) {
    error.clear();
    return false;
  }
  return walked && error.empty();
}

}  // namespace

bool ReportArchive(ReportRun& run, const std::string& path, std::string& error) {
  DumpRequest request;
  request.archive.isArchive = true;
  std::set<int> images;
  if (!SortMembers(run.reader, path, images, request.archive, error)) {
    return false;
  }
  if (images.empty()) {
    // The archive itself is reported, as a file that holds no D88 image.
    errno = 0;
    if (!run.reader.Open(path.c_str())) {
      error = std::strerror(errno);
      return false;
    }
    if (!ReportOpenImage(run, path, request)) {
      error.clear();
      return false;
    }
  } else if (!ReportMembers(run, path, images, request, error)) {
    return false;
  }
  const std::string lines = TextArchiveLines(path, request.archive);
  if (run.form == ReportForm::kText && !lines.empty() && !Emit(run.sink, "\n" + lines)) {
    error.clear();
    return false;
  }
  return true;
}
