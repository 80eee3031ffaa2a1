#include "info/archive_report.h"

#include <cerrno>

#include "cli/command_line.h"
#include "dumps/archive_members.h"
#include "report/dump_lines.h"
#include "survey/file_format.h"

ArchiveResult ReportArchive(ReportRun& run, const Source& source, const ArchiveProbe& probe,
                            std::FILE* err) {
  const std::string& path = source.name;
  DumpRequest request;
  ArchiveListing& listing = request.archive;
  listing.isArchive = true;
  bool written = true;
  int reported = 0;
  // Each member is unpacked once and reported as it comes, so that a fault further on in the
  // archive loses none of the reports before it.
  const MemberVisit visit = [&](const ArchiveMember& member) {
    if (member.fate == MemberFate::kOverLimit) {
      NameMember(listing.overLimit, listing.overLimitCount, member.name);
      return true;
    }
    if (member.fate == MemberFate::kDamaged) {
      NameMember(listing.damaged, listing.damagedCount, member.name);
      Say(err, DamagedMemberMessage(path, member.name, member.damage));
      return true;
    }
    static_cast<void>(run.reader.OpenMemory(member.bytes->data(), member.bytes->size()));
    if (IdentifyFileFormat(run.reader).kind != FileKind::kD88) {
      NameMember(listing.notD88, listing.notD88Count, member.name);
      return true;
    }
    request.member = member.name;
    request.bytes = member.bytes->data();
    ++reported;
    written = ReportOpenImage(run, path, request);
    return written;
  };
  const ArchiveWalk walk = ForEachMember(source.name, source.data, source.size, probe, visit);
  static_cast<void>(run.reader.Open(nullptr));
  if (!written) {
    return ArchiveResult::kWriteFailed;
  }
  listing.walkStopped = walk.stopped;
  listing.complete = true;
  run.summary.damagedMembers += listing.damagedCount;
  run.summary.membersOverLimit += listing.overLimitCount;
  if (reported == 0 && walk.read) {
    // The archive itself is reported, as a file that holds no D88 image, with the listing.
    errno = 0;
    const bool opened = source.data != nullptr ? run.reader.OpenMemory(source.data, source.size)
                                               : run.reader.Open(path.c_str());
    if (!opened) {
      ArchiveDamage damage;
      damage.fault = ArchiveFault::kSystemError;
      damage.errorNumber = errno;
      Say(err, ArchiveNotReadMessage(path, damage));
      ++run.summary.unreadable;
      return ArchiveResult::kNotRead;
    }
    request.member.clear();
    request.bytes = source.data;
    written = ReportOpenImage(run, path, request);
    static_cast<void>(run.reader.Open(nullptr));
  } else if (reported > 0 && run.form == ReportForm::kJson) {
    written = Emit(run.sink, JsonArchiveDocument(path, listing));
  }
  const std::string lines = TextArchiveLines(path, listing);
  if (written && (reported > 0 || walk.read) && run.form == ReportForm::kText && !lines.empty()) {
    written = Emit(run.sink, "\n" + lines);
  }
  if (!written) {
    return ArchiveResult::kWriteFailed;
  }
  if (!walk.read) {
    Say(err, ArchiveNotReadMessage(path, walk.damage));
    ++run.summary.damagedArchives;
    return ArchiveResult::kNotRead;
  }
  return listing.damagedCount > 0 ? ArchiveResult::kDamagedMembers : ArchiveResult::kReported;
}
