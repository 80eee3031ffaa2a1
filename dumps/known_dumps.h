// The lists of known dumps: software lists (a <softwarelist> of <software> entries, each with
// its description, year, publisher and <rom> files) and DAT files (a <datafile> whose <header>
// names it, with <game> or <machine> entries and their <rom> files), read with expat. An image
// is known when the SHA-1 of its bytes is listed, or, for a rom listed without a valid SHA-1
// (40 hex digits), its decimal size and CRC32.
#ifndef DUMPS_KNOWN_DUMPS_H_
#define DUMPS_KNOWN_DUMPS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dumps/digests.h"

enum class ListKind { kSoftwareList, kDat };

// A list larger than this is refused: the largest lists of floppy disks are a few megabytes.
constexpr std::int64_t kMaxListSize = std::int64_t{256} * 1024 * 1024;
// Each text of an entry (its name, description, year, publisher, rom name) is kept up to this
// many bytes, cut at a character's start and ended by "...".
constexpr std::size_t kMaxListText = 300;
// A piece of markup that expat holds whole until it ends (a tag with its attributes, a
// comment, a declaration) longer than this is refused: expat 2.5 scans it again from its
// start for each block read, and no list's tag comes near.
constexpr std::int64_t kMaxListToken = std::int64_t{1024} * 1024;

// Elements nested deeper than this are refused: a list's roms lie five deep, and expat holds
// each open element, so that a list of nothing but opening tags would take many times its size.
constexpr int kMaxListDepth = 256;
// The list's bytes with its entities expanded, at most this many times its own (once past
// the 8 MiB that expat leaves unchecked): a list whose entities expand it further is refused.
constexpr float kMaxListExpansion = 2.0F;

// An entry of a list (a <software>, <game> or <machine>) with the texts it names its dumps
// by, UTF-8 as the list has them: held once, however many roms it lists.
struct KnownEntry {
  std::uint32_t list = 0;  // index in KnownDumps::lists
  std::string software;
  std::string description;
  std::string year;
  std::string publisher;
};

// A rom of an entry and what identifies it: its SHA-1, or else its size and CRC32. A list of
// at most kMaxListSize bytes holds fewer elements than 32 bits count.
struct KnownRom {
  std::uint32_t entry = 0;   // index in KnownDumps::entries
  std::uint32_t nameAt = 0;  // its name: nameSize bytes at nameAt in KnownDumps::romNames
  std::uint16_t nameSize = 0;
  bool hasSha1 = false;
  // The SHA-1's 20 bytes; without one, the size's 8 bytes and the CRC32's 4, most significant
  // first, so that keys are ordered as (size, CRC32) are.
  std::array<unsigned char, 20> key{};
};

struct KnownDumps {
  std::vector<std::string> lists;  // each list's name, or its file's name when it has none
  std::vector<KnownEntry> entries;
  std::vector<KnownRom> roms;  // in the order the lists give, each rom once
  std::string romNames;        // the roms' names, one after another
  // Indices in roms, ordered by SHA-1, and those without one by size and CRC32.
  std::vector<std::uint32_t> bySha1;
  std::vector<std::uint32_t> bySizeAndCrc;
};

// Why a list could not be read; the words are report/list_words.h's.
enum class ListFault {
  kNoReader,      // the build has no XML parser
  kNotRegular,    // a FIFO, a device: refused before it is opened
  kTooLarge,      // larger than kMaxListSize
  kSystem,        // the file cannot be opened or read: `detail` holds the system's words
  kXml,           // expat's fault at `line`: `detail` holds expat's words
  kWrongRoot,     // the root element, at `line`, is `detail`, not the kind's
  kTokenTooLong,  // markup beginning at `line` is longer than kMaxListToken
  kTooDeep,       // the element at `line` lies deeper than kMaxListDepth
  kOutOfMemory,   // the list's facts do not fit in memory
};

struct ListFailure {
  ListFault fault = ListFault::kNoReader;
  ListKind kind = ListKind::kSoftwareList;
  std::uint64_t line = 0;
  std::string detail;
};

// False when the build has no XML parser for the lists.
bool HaveListReader();

// Adds the roms of the list in file `path` to `dumps`. False when the file cannot be read or
// is no list of that kind, `failure` saying why, and `dumps` as it was.
bool LoadKnownDumps(const std::string& path, ListKind kind, KnownDumps& dumps,
                    ListFailure& failure);

// A rom that matches: its name, and its entry and list's name, held by the KnownDumps it was
// found in.
struct KnownMatch {
  const std::string* list = nullptr;
  const KnownEntry* entry = nullptr;
  std::string rom;
};

// The roms that match an image: the first kMaxNamedKnown of them, and how many there are. A
// list may give one image thousands of roms; its report names a bounded number.
struct KnownMatches {
  std::vector<KnownMatch> named;  // in the order the lists give
  std::size_t count = 0;          // all of them, named or not
};
constexpr std::size_t kMaxNamedKnown = 100;

// The roms that match a file of `size` bytes with these digests.
KnownMatches FindKnown(const KnownDumps& dumps, const Digests& file, std::int64_t size);

#endif  // DUMPS_KNOWN_DUMPS_H_
