// Why an archive, a member or a gzip file's data cannot be read, in the report's words: the
// reasons that d88info's messages on an archive give (report/dump_lines.h), quoting
// libarchive's and zlib's own words where they gave any.
#ifndef REPORT_ARCHIVE_WORDS_H_
#define REPORT_ARCHIVE_WORDS_H_

#include <string>

#include "dumps/archive_faults.h"

std::string GzipDamageText(const GzipDamage& damage);
std::string MemberDamageText(const MemberDamage& damage);
std::string ArchiveDamageText(const ArchiveDamage& damage);

#endif  // REPORT_ARCHIVE_WORDS_H_
