// Whether an image is a known dump, and where it came from: its digests, the entries of the
// lists of known dumps that name it, and the archive member it was read from. Facts only:
// report/dump_lines.h writes them.
#ifndef DUMPS_DUMP_FACTS_H_
#define DUMPS_DUMP_FACTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/digests.h"
#include "dumps/known_dumps.h"

// The other members of the archive an image was read from: those that are no D88 image, those
// past a size limit and the damaged ones, at most kMaxNamedMembers of each by name.
struct ArchiveListing {
  bool isArchive = false;  // the report is on an archive or one of its members
  // The listing is whole: only the report on the archive itself, made after its walk, and the
  // archive's closing document carry it.
  bool complete = false;
  std::vector<std::string> notD88;
  int notD88Count = 0;
  std::vector<std::string> overLimit;
  int overLimitCount = 0;
  std::vector<std::string> damaged;
  int damagedCount = 0;
  bool walkStopped = false;  // the members past kMaxArchiveMembers, or past the budget, unseen
};
constexpr int kMaxNamedMembers = 100;

// What the command asks of each report beyond the image itself.
struct DumpRequest {
  std::string member;  // the archive member's name; empty for a file of its own
  ArchiveListing archive;
  const KnownDumps* lists = nullptr;  // null when no list was given
  // The image's bytes when they are held in memory (the reader reads them), so that its
  // digests hash them where they lie; null when the reader reads the file.
  const unsigned char* bytes = nullptr;
};

struct DumpFacts {
  const DumpRequest* request = nullptr;
  Digests file;  // of the whole file, or of the member's bytes
  KnownMatches known;
  std::int64_t imageSize = -1;
};

// The digests of the reader's open image of `imageSize` bytes (-1 when unknown), or of
// `request.bytes` when given, and the known dumps they match. The digest of the sector data alone
// is the survey's.
DumpFacts CheckDump(D88Reader& reader, std::int64_t imageSize, const DumpRequest& request);

// Adds `name` to the names, counting it, up to kMaxNamedMembers names.
void NameMember(std::vector<std::string>& names, int& count, const std::string& name);

#endif  // DUMPS_DUMP_FACTS_H_
