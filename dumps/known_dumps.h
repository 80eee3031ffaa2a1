// The lists of known dumps: software lists (a <softwarelist> of <software> entries, each with
// its description, year, publisher and <rom> files) and DAT files (a <datafile> whose <header>
// names it, with <game> or <machine> entries and their <rom> files), read with expat. An image
// is known when the SHA-1 of its bytes is listed, or, for a rom listed without a valid SHA-1
// (40 hex digits), its decimal size and CRC32.
#ifndef DUMPS_KNOWN_DUMPS_H_
#define DUMPS_KNOWN_DUMPS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dumps/digests.h"

enum class ListKind { kSoftwareList, kDat };

// One rom of a list's entry, with the entry's facts; the texts are UTF-8 as the list has them.
struct KnownMatch {
  std::string list;  // the list's name, or its file name when it has none
  std::string software;
  std::string description;
  std::string year;
  std::string publisher;
  std::string rom;
};

// A list larger than this is refused: the largest lists of floppy disks are a few megabytes.
constexpr std::int64_t kMaxListSize = std::int64_t{256} * 1024 * 1024;
// Each text of an entry (its name, description, year, publisher, rom name) is kept up to this
// many bytes, cut at a character's start and ended by "...".
constexpr std::size_t kMaxListText = 300;

struct KnownDumps {
  std::vector<KnownMatch> roms;
  std::multimap<std::string, std::size_t> bySha1;  // lowercase hex -> index in roms
  std::multimap<std::pair<std::int64_t, std::string>, std::size_t> bySizeAndCrc;
  // (digest key, list, software, rom) of every rom kept, so that each is kept once.
  std::set<std::tuple<std::string, std::string, std::string, std::string>> seen;
};

// False when the build has no XML parser for the lists.
bool HaveListReader();

// Adds the roms of the list in file `path` to `dumps`. False when the file cannot be read or
// is no list of that kind; `error` says why, with the line for a fault in the XML.
bool LoadKnownDumps(const std::string& path, ListKind kind, KnownDumps& dumps, std::string& error);

// The roms that match a file of `size` bytes with these digests, in the order the lists give.
std::vector<KnownMatch> FindKnown(const KnownDumps& dumps, const Digests& file, std::int64_t size);

#endif  // DUMPS_KNOWN_DUMPS_H_
