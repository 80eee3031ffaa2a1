/*
 * Reads lists of known dumps with expat and looks an image's digests up in them. LoadKnownDumps
 * gives expat a ListParse, the state its callbacks share: StartElement opens an entry and gathers
 * its roms, CharacterData fills the entry's texts, and EndElement gives those texts to the roms
 * once the entry closes. The roms reach the KnownDumps only after the whole list has parsed, so a
 * list that fails adds nothing. FindKnown then searches both indexes and returns copies of the
 * matches.
 */
#include "dumps/known_dumps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <tuple>

#if defined(TASVEK_HAVE_EXPAT)
#include <expat.h>

#include "dumps/list_encoding.h"
#endif

namespace {

#if defined(TASVEK_HAVE_EXPAT)

// Changes ASCII letters alone, whatever the locale, so that a list's uppercase digests equal the
// lowercase ones of Digests.
std::string Lowercase(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') {
      ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return text;
}

// Whether `text` is `digits` hex digits, or, with `upTo`, one to that many.
bool IsHex(const std::string& text, std::size_t digits, bool upTo) {
  const bool sized = upTo ? !text.empty() && text.size() <= digits : text.size() == digits;
  return sized && std::all_of(text.begin(), text.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
         });
}

// A rom's size: decimal digits only, as the lists write it (a leading zero is no octal mark).
std::int64_t DecimalSize(const char* text) {
  if (text == nullptr || *text == '\0') {
    return -1;
  }
  std::int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The bound is tested before the digit is added: (INT64_MAX - 9) / 10 times ten, plus 9, still
    // fits, so the sum cannot overflow.
    if (*p < '0' || *p > '9' || value > (INT64_MAX - 9) / 10) {
      return -1;
    }
    value = value * 10 + (*p - '0');
  }
  return value;
}

// `text` cut to kMaxListText bytes at a character's start, with "..." to show the cut.
void CutText(std::string& text) {
  if (text.size() <= kMaxListText) {
    return;
  }
  std::size_t end = kMaxListText;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If the byte at 300 is the third of a
  // character begun at 298, the cut moves back to 298.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  text.resize(end);
  text += "...";
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A rom read from the list before its entry's facts are all known.
struct ListedRom {
  // Holds only the rom's name until EndElement fills in the rest.
  KnownMatch match;
  // -1 when missing or malformed, which rules out a match by size and CRC32.
  std::int64_t size = -1;
  std::string crc;
  std::string sha1;
};

struct ListParse {
  ListKind kind = ListKind::kSoftwareList;
  XML_Parser parser = nullptr;
  std::string error;
  // The root is at 1. StartElement raises it first and EndElement lowers it last, so both see the
  // same depth for one element.
  int depth = 0;
  std::string listName;
  bool inHeader = false;
  int entryDepth = 0;  // depth of the open <software>, <game> or <machine>; 0 outside
  KnownMatch entry;
  std::vector<ListedRom> entryRoms;
  // Points into this same struct, so a ListParse must stay where it is while parsing; null when no
  // text is wanted.
  std::string* text = nullptr;  // the entry's or the header's field being read
  int textDepth = 0;
  std::vector<ListedRom> roms;
};

// expat passes names and values in turn, ended by a null name; the value returned is expat's and
// lasts only for the callback.
const char* Attribute(const XML_Char** attributes, const char* name) {
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    if (std::strcmp(a[0], name) == 0) {
      return a[1];
    }
  }
  return nullptr;
}

std::string AttributeText(const XML_Char** attributes, const char* name) {
  const char* value = Attribute(attributes, name);
  std::string text = value == nullptr ? std::string() : std::string(value);
  CutText(text);
  return text;
}

// Keeps the first reason and stops expat; XML_Parse then reports an error, and ParseList leaves
// this text in place of expat's own.
void Fail(ListParse& parse, const std::string& why) {
  if (parse.error.empty()) {
    parse.error = "line " + std::to_string(XML_GetCurrentLineNumber(parse.parser)) + ": " + why;
  }
  static_cast<void>(XML_StopParser(parse.parser, XML_FALSE));
}

void AddRom(ListParse& parse, const XML_Char** attributes) {
  ListedRom rom;
  rom.match.rom = AttributeText(attributes, "name");
  rom.size = DecimalSize(Attribute(attributes, "size"));
  // A digest that is not hex of its length is ignored: a malformed SHA-1 leaves the size and
  // CRC32 to match on.
  rom.crc = Lowercase(AttributeText(attributes, "crc"));
  if (!IsHex(rom.crc, 8, true)) {
    rom.crc.clear();
  } else if (rom.crc.size() < 8) {
    // A list may drop leading zeros, but the digests always have 8 digits: "1a2b3c" becomes
    // "001a2b3c".
    rom.crc.insert(0, 8 - rom.crc.size(), '0');
  }
  rom.sha1 = Lowercase(AttributeText(attributes, "sha1"));
  if (!IsHex(rom.sha1, 40, false)) {
    rom.sha1.clear();
  }
  parse.entryRoms.push_back(rom);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  ListParse& parse = *static_cast<ListParse*>(data);
  ++parse.depth;
  const std::string element = name;
  const bool softwareList = parse.kind == ListKind::kSoftwareList;
  if (parse.depth == 1) {
    const char* root = softwareList ? "softwarelist" : "datafile";
    if (element != root) {
      Fail(parse, "the root element is <" + element + ">, not <" + root + ">");
      return;
    }
    parse.listName = AttributeText(attributes, "name");
    return;
  }
  if (parse.depth == 2 && !softwareList && element == "header") {
    parse.inHeader = true;
    return;
  }
  // The header's name replaces one taken from the root's attribute.
  if (parse.inHeader && parse.depth == 3 && element == "name") {
    parse.listName.clear();
    parse.text = &parse.listName;
    parse.textDepth = parse.depth;
    return;
  }
  const bool isEntry =
      softwareList ? element == "software" : element == "game" || element == "machine";
  if (parse.depth == 2 && isEntry) {
    parse.entryDepth = parse.depth;
    parse.entry = KnownMatch{};
    parse.entry.software = AttributeText(attributes, "name");
    parse.entryRoms.clear();
    return;
  }
  if (parse.entryDepth == 0) {
    return;
  }
  // A rom counts at any depth inside its entry, while the texts below count only directly under
  // it.
  if (element == "rom") {
    AddRom(parse, attributes);
    return;
  }
  if (parse.depth == parse.entryDepth + 1) {
    std::string* field = nullptr;
    if (element == "description") {
      field = &parse.entry.description;
    } else if (element == "year") {
      field = &parse.entry.year;
    } else if (element == (softwareList ? "publisher" : "manufacturer")) {
      field = &parse.entry.publisher;
    }
    if (field != nullptr) {
      // A repeated element replaces the earlier text instead of adding to it.
      field->clear();
      parse.text = field;
      parse.textDepth = parse.depth;
    }
  }
}

void XMLCALL EndElement(void* data, const XML_Char* /*name*/) {
  ListParse& parse = *static_cast<ListParse*>(data);
  if (parse.text != nullptr && parse.depth == parse.textDepth) {
    CutText(*parse.text);
    parse.text = nullptr;
  }
  if (parse.depth == 2) {
    parse.inHeader = false;
  }
  // The entry's texts may come after its roms, so they are copied only here, when all are known.
  // The assignment overwrites the whole match, hence the saved rom name.
  if (parse.entryDepth != 0 && parse.depth == parse.entryDepth) {
    for (ListedRom& rom : parse.entryRoms) {
      const std::string romName = rom.match.rom;
      rom.match = parse.entry;
      rom.match.rom = romName;
      parse.roms.push_back(rom);
    }
    parse.entryRoms.clear();
    parse.entryDepth = 0;
  }
  --parse.depth;
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
  ListParse& parse = *static_cast<ListParse*>(data);
  // expat may give one text in several pieces, so they are appended; text of elements nested in
  // the field is left out. With 290 bytes held and 50 more coming, 11 are taken, and the 301 make
  // CutText cut.
  if (parse.text != nullptr && parse.depth == parse.textDepth &&
      parse.text->size() <= kMaxListText) {
    // Kept a little past the cut, so that CutText sees the text was longer.
    const std::size_t room = kMaxListText + 1 - parse.text->size();
    parse.text->append(text, std::min(static_cast<std::size_t>(length), room));
  }
}

bool ParseList(std::FILE* file, ListParse& parse) {
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (std::ferror(file) != 0) {
      parse.error = std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    // With read errors ruled out, a short piece is the end of the file. A file of exactly 65536
    // bytes takes a second, empty read, which tells expat that the document must be complete.
    const bool last = got < sizeof buffer;
    if (XML_Parse(parse.parser, buffer, static_cast<int>(got), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      if (parse.error.empty()) {
        parse.error = "line " + std::to_string(XML_GetCurrentLineNumber(parse.parser)) + ": " +
                      XML_ErrorString(XML_GetErrorCode(parse.parser));
      }
      return false;
    }
    if (last) {
      return true;
    }
  }
}

#endif  // TASVEK_HAVE_EXPAT

}  // namespace

bool HaveListReader() {
#if defined(TASVEK_HAVE_EXPAT)
  return true;
#else
  return false;
#endif
}

bool LoadKnownDumps(const std::string& path, ListKind kind, KnownDumps& dumps, std::string& error) {
#if defined(TASVEK_HAVE_EXPAT)
  // A FIFO without a writer would hold the opening for ever, and a device has no end.
  std::error_code failed;
  const auto status = std::filesystem::status(path, failed);
  if (!failed && !std::filesystem::is_regular_file(status)) {
    error = "not a regular file";
    return false;
  }
  // When the status or size cannot be had, the limit is passed over and fopen below gives the
  // reason.
  const std::uintmax_t size = failed ? 0 : std::filesystem::file_size(path, failed);
  if (!failed && size > static_cast<std::uintmax_t>(kMaxListSize)) {
    error = "larger than " + std::to_string(kMaxListSize) + " bytes, more than any list holds";
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  ListParse parse;
  parse.kind = kind;
  // The list's own declaration says its character set; expat gives UTF-8 whatever it is.
  parse.parser = XML_ParserCreate(nullptr);
  if (parse.parser == nullptr) {
    static_cast<void>(std::fclose(file));
    error = std::strerror(ENOMEM);
    return false;
  }
  ReadDeclaredEncodings(parse.parser);
  XML_SetUserData(parse.parser, &parse);
  XML_SetElementHandler(parse.parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(parse.parser, CharacterData);
  const bool parsed = ParseList(file, parse);
  // ParseList has already copied expat's message into parse.error, so the parser can go before the
  // error is reported.
  XML_ParserFree(parse.parser);
  static_cast<void>(std::fclose(file));
  if (!parsed) {
    error = parse.error;
    return false;
  }
  std::string listName = parse.listName.empty() ? FileName(path) : parse.listName;
  CutText(listName);
  for (ListedRom& rom : parse.roms) {
    rom.match.list = listName;
    // The place push_back below will give this rom; a skipped rom uses up no index.
    const std::size_t index = dumps.roms.size();
    // The SHA-1 when valid, else size and CRC32 such as "1000:001a2b3c"; a rom with neither has an
    // empty key and is skipped, as nothing could match it.
    const std::string key = !rom.sha1.empty() ? rom.sha1
                            : !rom.crc.empty() && rom.size >= 0
                                ? std::to_string(rom.size) + ':' + rom.crc
                                : std::string();
    // A rom listed twice under the same entry is one known dump.
    if (key.empty() ||
        !dumps.seen.insert(std::make_tuple(key, rom.match.list, rom.match.software, rom.match.rom))
             .second) {
      continue;
    }
    // Each rom goes into one index alone, so a rom with a SHA-1 is never matched by its CRC32, and
    // FindKnown cannot find one twice.
    if (!rom.sha1.empty()) {
      dumps.bySha1.emplace(rom.sha1, index);
    } else {
      dumps.bySizeAndCrc.emplace(std::make_pair(rom.size, rom.crc), index);
    }
    dumps.roms.push_back(rom.match);
  }
  return true;
#else
  static_cast<void>(path);
  static_cast<void>(kind);
  static_cast<void>(dumps);
  error = "d88info was built without an XML parser (expat)";
  return false;
#endif
}

// An empty digest skips its index, and a size of -1 finds nothing by CRC32, since no rom is
// indexed with a negative size.
std::vector<KnownMatch> FindKnown(const KnownDumps& dumps, const Digests& file, std::int64_t size) {
  std::vector<std::size_t> found;
  if (!file.sha1.empty()) {
    const auto range = dumps.bySha1.equal_range(file.sha1);
    for (auto it = range.first; it != range.second; ++it) {
      found.push_back(it->second);
    }
  }
  if (!file.crc32.empty()) {
    const auto range = dumps.bySizeAndCrc.equal_range(std::make_pair(size, file.crc32));
    for (auto it = range.first; it != range.second; ++it) {
      found.push_back(it->second);
    }
  }
  // Indexes grow in the order the lists were loaded, so sorting them restores that order across
  // the two maps.
  std::sort(found.begin(), found.end());
  std::vector<KnownMatch> matches;
  matches.reserve(found.size());
  for (const std::size_t index : found) {
    matches.push_back(dumps.roms[index]);
  }
  return matches;
}
