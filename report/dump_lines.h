// The facts of a dump's identity in the report's words: fields of the JSON document's head and
// lines of the text report's head.
#ifndef REPORT_DUMP_LINES_H_
#define REPORT_DUMP_LINES_H_

#include <string>

#include "dumps/archive_faults.h"
#include "dumps/dump_facts.h"
#include "survey/data_digest.h"

// The facts, with the survey's digest of the sector data, as fields appended to the JSON
// document's head, each led by a comma.
std::string JsonDumpFields(const DumpFacts& dump, const DataDigest& data);
// The facts as lines of the text report's head.
std::string TextDumpLines(const DumpFacts& dump, const DataDigest& data);

// The lines that name an archive's members that are no D88 image, past a size limit or
// damaged, and say where the walk stopped; nothing when there are none.
std::string TextArchiveLines(const std::string& path, const ArchiveListing& archive);

// The JSON document that closes the reports on an archive's members, with its listing.
std::string JsonArchiveDocument(const std::string& path, const ArchiveListing& archive);

// The messages on an archive, each one line however the archive library words its part of
// WHY (report/archive_words.h):
// "d88info: ARCHIVE: the member MEMBER is damaged: WHY" and
// "d88info: cannot read the archive ARCHIVE: WHY".
std::string DamagedMemberMessage(const std::string& path, const std::string& member,
                                 const MemberDamage& damage);
std::string ArchiveNotReadMessage(const std::string& path, const ArchiveDamage& damage);

#endif  // REPORT_DUMP_LINES_H_
