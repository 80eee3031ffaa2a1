#include "dumps/known_dumps.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#if defined(TASVEK_HAVE_EXPAT)
// expat.h declares the bound on entities only where XML_DTD is defined, as the library's
// build records it there.
#if __has_include(<expat_config.h>)
#include <expat_config.h>
#endif
#include <expat.h>

#include "dumps/list_encoding.h"
#endif

namespace {

// The value of a hex digit, -1 for any other character.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + 10;
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + 10;
  }
  return -1;
}

// The 20 bytes of a SHA-1 written as 40 hex digits in either case; false for any other text.
bool Sha1Bytes(const char* text, std::array<unsigned char, 20>& bytes) {
  if (text == nullptr || std::strlen(text) != 2 * bytes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return true;
}

// A CRC32 written as one to eight hex digits (the lists drop leading zeros at times); false
// for any other text.
bool CrcValue(const char* text, std::uint32_t& crc) {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length == 0 || length > 8) {
    return false;
  }
  crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) {
      return false;
    }
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// The key of a rom without a SHA-1: its size and CRC32, most significant byte first.
std::array<unsigned char, 20> SizeAndCrcKey(std::int64_t size, std::uint32_t crc) {
  std::array<unsigned char, 20> key{};
  const auto value = static_cast<std::uint64_t>(size);
  for (std::size_t i = 0; i < 8; ++i) {
    key[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  }
  for (std::size_t i = 0; i < 4; ++i) {
    key[8 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  }
  return key;
}

std::string_view RomName(const KnownDumps& dumps, const KnownRom& rom) {
  return std::string_view(dumps.romNames).substr(rom.nameAt, rom.nameSize);
}

// Orders roms by what identifies them (those with a SHA-1 first, by it; the others by size
// and CRC32), then by list name, entry name and rom name, then by their place in the lists.
struct RomOrder {
  const KnownDumps& dumps;

  static int CompareKey(const KnownRom& a, const KnownRom& b) {
    if (a.hasSha1 != b.hasSha1) {
      return a.hasSha1 ? -1 : 1;
    }
    return a.key < b.key ? -1 : b.key < a.key ? 1 : 0;
  }

  // Whether two roms are one known dump: the same key, list, entry name and rom name.
  bool Same(std::uint32_t a, std::uint32_t b) const { return Compare(a, b) == 0; }

  int Compare(std::uint32_t a, std::uint32_t b) const {
    const KnownRom& ra = dumps.roms[a];
    const KnownRom& rb = dumps.roms[b];
    int order = CompareKey(ra, rb);
    if (order == 0 && ra.entry != rb.entry) {
      const KnownEntry& ea = dumps.entries[ra.entry];
      const KnownEntry& eb = dumps.entries[rb.entry];
      order = ea.list == eb.list ? 0 : dumps.lists[ea.list].compare(dumps.lists[eb.list]);
      if (order == 0) {
        order = ea.software.compare(eb.software);
      }
    }
    return order != 0 ? order : RomName(dumps, ra).compare(RomName(dumps, rb));
  }

  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : a < b;
  }
};

#if defined(TASVEK_HAVE_EXPAT)

// Keeps the first of each rom listed more than once, in the order the lists give, and orders
// the others' indices by SHA-1, or by size and CRC32. Everything it allocates is allocated
// before `dumps` changes, so that a failed allocation leaves it whole.
void IndexRoms(KnownDumps& dumps) {
  std::vector<std::uint32_t> order(dumps.roms.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(i);
  }
  const RomOrder rank{dumps};
  std::sort(order.begin(), order.end(), rank);
  // The first of each run of the same rom is the one listed first; the others go.
  std::vector<bool> kept(order.size(), true);
  std::size_t withSha1 = 0;
  std::size_t withCrc = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && rank.Same(order[i - 1], order[i])) {
      kept[order[i]] = false;
    } else {
      ++(dumps.roms[order[i]].hasSha1 ? withSha1 : withCrc);
    }
  }
  std::vector<std::uint32_t> moved(order.size());
  std::vector<std::uint32_t> bySha1;
  std::vector<std::uint32_t> bySizeAndCrc;
  bySha1.reserve(withSha1);
  bySizeAndCrc.reserve(withCrc);
  std::size_t count = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (kept[i]) {
      moved[i] = static_cast<std::uint32_t>(count);
      if (count != i) {
        dumps.roms[count] = dumps.roms[i];
      }
      ++count;
    }
  }
  dumps.roms.resize(count);
  // Moving keeps the roms' order, so that `order` stays ordered by key.
  for (const std::uint32_t index : order) {
    if (kept[index]) {
      const std::uint32_t at = moved[index];
      (dumps.roms[at].hasSha1 ? bySha1 : bySizeAndCrc).push_back(at);
    }
  }
  dumps.bySha1.swap(bySha1);
  dumps.bySizeAndCrc.swap(bySizeAndCrc);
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

struct ListParse {
  ListKind kind = ListKind::kSoftwareList;
  XML_Parser parser = nullptr;
  KnownDumps* dumps = nullptr;  // the roms go there as they are read
  bool failed = false;
  ListFailure failure;
  int depth = 0;
  std::string listName;
  bool inHeader = false;
  int entryDepth = 0;  // depth of the open <software>, <game> or <machine>; 0 outside
  KnownEntry entry;
  std::size_t entryFirstRom = 0;  // where the open entry's roms begin in dumps->roms
  std::string* text = nullptr;    // the entry's or the header's field being read
  int textDepth = 0;
  // The list's bytes handed to expat, and those up to the end of the last piece it handed
  // back: the rest is markup that expat holds until it ends.
  std::int64_t given = 0;
  std::int64_t handled = 0;
};

// The value of an attribute that the tag itself gives, or null. A default that the list's
// DTD declares is not taken: one declaration would put its text in every rom.
const char* Attribute(const ListParse& parse, const XML_Char** attributes, const char* name) {
  const int given = XML_GetSpecifiedAttributeCount(parse.parser);
  for (int i = 0; i + 1 < given && attributes[i] != nullptr; i += 2) {
    if (std::strcmp(attributes[i], name) == 0) {
      return attributes[i + 1];
    }
  }
  return nullptr;
}

std::string AttributeText(const ListParse& parse, const XML_Char** attributes, const char* name) {
  const char* value = Attribute(parse, attributes, name);
  std::string text = value == nullptr ? std::string() : std::string(value);
  CutText(text);
  return text;
}

void Fail(ListParse& parse, ListFault fault, const char* detail = "") {
  if (!parse.failed) {
    parse.failure.detail = detail;
    parse.failure.fault = fault;
    parse.failure.line = XML_GetCurrentLineNumber(parse.parser);
    parse.failed = true;
  }
  static_cast<void>(XML_StopParser(parse.parser, XML_FALSE));
}

// Runs a handler's work. No exception may pass through expat's frames, which are C: an
// allocation that fails ends the parse there.
template <typename Work>
void Guarded(ListParse& parse, const Work& work) {
  try {
    work();
  } catch (const std::bad_alloc&) {
    Fail(parse, ListFault::kOutOfMemory);
  }
}

// Counts the bytes of the piece of the list being handled as handled; a piece of markup
// (`markup`: not character data, which expat hands over as it reads it) longer than
// kMaxListToken is refused, one that ended within the last block read as one still growing.
// False once the parse has failed: nothing more is read into the list.
bool NoteHandled(ListParse& parse, bool markup) {
  const XML_Index at = XML_GetCurrentByteIndex(parse.parser);
  const int count = XML_GetCurrentByteCount(parse.parser);
  if (at >= 0) {
    parse.handled = std::max(parse.handled, static_cast<std::int64_t>(at) + count);
  }
  if (markup && count > kMaxListToken) {
    Fail(parse, ListFault::kTokenTooLong);
  }
  return !parse.failed;
}

void AddRom(ListParse& parse, const XML_Char** attributes) {
  KnownRom rom;
  // A digest that is not hex of its length is ignored: a malformed SHA-1 leaves the size and
  // CRC32 to match on. A rom with neither is never matched and is not kept.
  rom.hasSha1 = Sha1Bytes(Attribute(parse, attributes, "sha1"), rom.key);
  if (!rom.hasSha1) {
    const std::int64_t size = DecimalSize(Attribute(parse, attributes, "size"));
    std::uint32_t crc = 0;
    if (size < 0 || !CrcValue(Attribute(parse, attributes, "crc"), crc)) {
      return;
    }
    rom.key = SizeAndCrcKey(size, crc);
  }
  KnownDumps& dumps = *parse.dumps;
  const std::string name = AttributeText(parse, attributes, "name");
  // Roms, entries and names' bytes are counted in 32 bits: far more than the memory of a
  // machine holds of them, from lists of at most kMaxListSize bytes each, but checked.
  if (dumps.roms.size() >= UINT32_MAX || dumps.entries.size() >= UINT32_MAX ||
      dumps.romNames.size() > UINT32_MAX - name.size()) {
    Fail(parse, ListFault::kOutOfMemory);
    return;
  }
  rom.entry = static_cast<std::uint32_t>(dumps.entries.size());
  rom.nameAt = static_cast<std::uint32_t>(dumps.romNames.size());
  rom.nameSize = static_cast<std::uint16_t>(name.size());
  dumps.romNames += name;
  dumps.roms.push_back(rom);
}

// Reads the text of the entry's element `element` when it is one of the texts kept.
void ReadEntryField(ListParse& parse, const std::string& element) {
  std::string* field = nullptr;
  if (element == "description") {
    field = &parse.entry.description;
  } else if (element == "year") {
    field = &parse.entry.year;
  } else if (element == (parse.kind == ListKind::kSoftwareList ? "publisher" : "manufacturer")) {
    field = &parse.entry.publisher;
  }
  if (field != nullptr) {
    field->clear();
    parse.text = field;
    parse.textDepth = parse.depth;
  }
}

void StartWork(ListParse& parse, const XML_Char* name, const XML_Char** attributes) {
  if (++parse.depth > kMaxListDepth) {
    Fail(parse, ListFault::kTooDeep);
    return;
  }
  const std::string element = name;
  const bool softwareList = parse.kind == ListKind::kSoftwareList;
  if (parse.depth == 1) {
    const char* root = softwareList ? "softwarelist" : "datafile";
    if (element != root) {
      Fail(parse, ListFault::kWrongRoot, element.c_str());
      return;
    }
    parse.listName = AttributeText(parse, attributes, "name");
    return;
  }
  if (parse.depth == 2 && !softwareList && element == "header") {
    parse.inHeader = true;
    return;
  }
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
    parse.entry = KnownEntry{};
    parse.entry.list = static_cast<std::uint32_t>(parse.dumps->lists.size());
    parse.entry.software = AttributeText(parse, attributes, "name");
    parse.entryFirstRom = parse.dumps->roms.size();
    return;
  }
  if (parse.entryDepth == 0) {
    return;
  }
  if (element == "rom") {
    AddRom(parse, attributes);
    return;
  }
  if (parse.depth == parse.entryDepth + 1) {
    ReadEntryField(parse, element);
  }
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  ListParse& parse = *static_cast<ListParse*>(data);
  if (NoteHandled(parse, true)) {
    Guarded(parse, [&] { StartWork(parse, name, attributes); });
  }
}

void EndWork(ListParse& parse) {
  if (parse.text != nullptr && parse.depth == parse.textDepth) {
    CutText(*parse.text);
    parse.text = nullptr;
  }
  if (parse.depth == 2) {
    parse.inHeader = false;
  }
  if (parse.entryDepth != 0 && parse.depth == parse.entryDepth) {
    // The entry's texts are kept once, for all its roms, and only with a rom to match.
    if (parse.dumps->roms.size() > parse.entryFirstRom) {
      parse.dumps->entries.push_back(std::move(parse.entry));
    }
    parse.entryDepth = 0;
  }
  --parse.depth;
}

void XMLCALL EndElement(void* data, const XML_Char* /*name*/) {
  ListParse& parse = *static_cast<ListParse*>(data);
  if (NoteHandled(parse, true)) {
    Guarded(parse, [&] { EndWork(parse); });
  }
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length) {
  ListParse& parse = *static_cast<ListParse*>(data);
  if (NoteHandled(parse, false) && parse.text != nullptr && parse.depth == parse.textDepth &&
      parse.text->size() <= kMaxListText) {
    // Kept a little past the cut, so that CutText sees the text was longer.
    const std::size_t room = kMaxListText + 1 - parse.text->size();
    Guarded(parse,
            [&] { parse.text->append(text, std::min(static_cast<std::size_t>(length), room)); });
  }
}

// Every other piece of the list: its declaration, comments, the DOCTYPE.
void XMLCALL OtherMarkup(void* data, const XML_Char* /*text*/, int /*length*/) {
  static_cast<void>(NoteHandled(*static_cast<ListParse*>(data), true));
}

bool ParseList(std::FILE* file, ListParse& parse) {
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (std::ferror(file) != 0) {
      parse.failure.fault = ListFault::kSystem;
      parse.failure.detail = std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
    const bool last = got < sizeof buffer;
    parse.given += static_cast<std::int64_t>(got);
    if (XML_Parse(parse.parser, buffer, static_cast<int>(got), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      if (!parse.failed) {
        const XML_Error code = XML_GetErrorCode(parse.parser);
        parse.failure.fault =
            code == XML_ERROR_NO_MEMORY ? ListFault::kOutOfMemory : ListFault::kXml;
        parse.failure.line = XML_GetCurrentLineNumber(parse.parser);
        parse.failure.detail = XML_ErrorString(code);
      }
      return false;
    }
    if (last) {
      return true;
    }
    // Markup that has not ended within kMaxListToken bytes is refused before expat scans it
    // again with the next block. Between blocks expat's position is where that markup begins.
    if (parse.given - parse.handled > kMaxListToken) {
      parse.failure.fault = ListFault::kTokenTooLong;
      parse.failure.line = XML_GetCurrentLineNumber(parse.parser);
      return false;
    }
  }
}

// The list's file and its parser, closed and freed however the reading ends.
struct CloseFile {
  void operator()(std::FILE* file) const { static_cast<void>(std::fclose(file)); }
};
struct FreeParser {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// LoadKnownDumps on a file that is there to read; allocations may fail.
bool LoadList(const std::string& path, ListKind kind, KnownDumps& dumps, ListFailure& failure) {
  // A FIFO without a writer would hold the opening for ever, and a device has no end.
  std::error_code failed;
  const auto status = std::filesystem::status(path, failed);
  if (!failed && !std::filesystem::is_regular_file(status)) {
    failure.fault = ListFault::kNotRegular;
    return false;
  }
  const std::uintmax_t size = failed ? 0 : std::filesystem::file_size(path, failed);
  if (!failed && size > static_cast<std::uintmax_t>(kMaxListSize)) {
    failure.fault = ListFault::kTooLarge;
    return false;
  }
  errno = 0;
  const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    failure.fault = ListFault::kSystem;
    failure.detail = std::strerror(errno);
    return false;
  }
  // The list's own declaration says its character set; expat gives UTF-8 whatever it is.
  const std::unique_ptr<XML_ParserStruct, FreeParser> parser(XML_ParserCreate(nullptr));
  if (parser == nullptr) {
    failure.fault = ListFault::kOutOfMemory;
    return false;
  }
  ListParse parse;
  parse.kind = kind;
  parse.parser = parser.get();
  parse.dumps = &dumps;
  ReadDeclaredEncodings(parse.parser);
#if defined(XML_DTD)
  // Entities expand the list to no more than twice its bytes (past the first 8 MiB that
  // expat lets them expand to), so that the texts held stay within a few times its size.
  static_cast<void>(
      XML_SetBillionLaughsAttackProtectionMaximumAmplification(parse.parser, kMaxListExpansion));
#endif
  XML_SetUserData(parse.parser, &parse);
  XML_SetElementHandler(parse.parser, StartElement, EndElement);
  XML_SetCharacterDataHandler(parse.parser, CharacterData);
  // Every byte of the list reaches one handler or another, so that what expat still holds is
  // known; this one leaves the entities expanded.
  XML_SetDefaultHandlerExpand(parse.parser, OtherMarkup);
  if (!ParseList(file.get(), parse)) {
    failure = std::move(parse.failure);
    return false;
  }
  std::string listName = parse.listName.empty() ? FileName(path) : parse.listName;
  CutText(listName);
  dumps.lists.push_back(std::move(listName));
  IndexRoms(dumps);
  return true;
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

bool LoadKnownDumps(const std::string& path, ListKind kind, KnownDumps& dumps,
                    ListFailure& failure) {
  failure = ListFailure{};
  failure.kind = kind;
#if defined(TASVEK_HAVE_EXPAT)
  const std::size_t lists = dumps.lists.size();
  const std::size_t entries = dumps.entries.size();
  const std::size_t roms = dumps.roms.size();
  const std::size_t romNames = dumps.romNames.size();
  bool loaded = false;
  // The one place where the list's facts are allocated: a list too large for the memory there
  // is is refused as one that cannot be read.
  try {
    loaded = LoadList(path, kind, dumps, failure);
  } catch (const std::bad_alloc&) {
    failure.fault = ListFault::kOutOfMemory;
    failure.line = 0;
    failure.detail.clear();
  }
  if (!loaded) {
    failure.kind = kind;
    // What was added goes; the indices still hold only the roms before it.
    dumps.lists.resize(lists);
    dumps.entries.resize(entries);
    dumps.roms.resize(roms);
    dumps.romNames.resize(romNames);
  }
  return loaded;
#else
  static_cast<void>(path);
  static_cast<void>(dumps);
  failure.fault = ListFault::kNoReader;
  return false;
#endif
}

KnownMatches FindKnown(const KnownDumps& dumps, const Digests& file, std::int64_t size) {
  KnownMatches matches;
  const auto below = [&dumps](std::uint32_t index, const KnownRom& k) {
    return RomOrder::CompareKey(dumps.roms[index], k) < 0;
  };
  const auto above = [&dumps](const KnownRom& k, std::uint32_t index) {
    return RomOrder::CompareKey(k, dumps.roms[index]) < 0;
  };
  // Of each index's roms of the key, the kMaxNamedKnown first in the lists: an index orders
  // the roms of one key by their names, not by their place, and a list may give thousands.
  std::vector<std::uint32_t> first;
  const auto add = [&](const std::vector<std::uint32_t>& index, const KnownRom& key) {
    const auto from = std::lower_bound(index.begin(), index.end(), key, below);
    const auto to = std::upper_bound(from, index.end(), key, above);
    const auto found = static_cast<std::size_t>(to - from);
    matches.count += found;
    const std::size_t at = first.size();
    first.resize(at + std::min(found, kMaxNamedKnown));
    std::partial_sort_copy(from, to, first.begin() + static_cast<std::ptrdiff_t>(at), first.end());
  };
  KnownRom key;
  key.hasSha1 = Sha1Bytes(file.sha1.c_str(), key.key);
  if (key.hasSha1) {
    add(dumps.bySha1, key);
  }
  std::uint32_t crc = 0;
  // No rom has a negative size: an image of unknown size matches by SHA-1 alone.
  if (size >= 0 && CrcValue(file.crc32.c_str(), crc)) {
    key.hasSha1 = false;
    key.key = SizeAndCrcKey(size, crc);
    add(dumps.bySizeAndCrc, key);
  }
  // A rom has a SHA-1 or has none: the two indices never give the same one.
  std::sort(first.begin(), first.end());
  first.resize(std::min(first.size(), kMaxNamedKnown));
  matches.named.reserve(first.size());
  for (const std::uint32_t index : first) {
    const KnownRom& rom = dumps.roms[index];
    const KnownEntry& entry = dumps.entries[rom.entry];
    matches.named.push_back(
        KnownMatch{&dumps.lists[entry.list], &entry, std::string(RomName(dumps, rom))});
  }
  return matches;
}
