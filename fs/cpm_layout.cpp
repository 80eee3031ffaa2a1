#include "fs/cpm_layout.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

constexpr int kMaxTracks = 65535;
constexpr int kMaxSectorsPerTrack = 65535;  // as cpmtools takes; a D88 track holds 255 at most
constexpr int kMaxDirBlocks = 16;           // the 16 bits of the DPB's ALV0 and ALV1
constexpr std::int64_t kMaxOffset = std::int64_t{1} << 40;

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The words of one line, its comment (from # or ;) left out.
std::vector<std::string> WordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == '#' || c == ';') {
      break;
    }
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

// A decimal number in [low, high], the whole of `text` up to `end` characters.
bool ParseNumber(const std::string& text, std::size_t end, std::int64_t low, std::int64_t high,
                 std::int64_t& value) {
  if (end == 0 || end > text.size()) {
    return false;
  }
  std::int64_t v = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return false;
    }
    v = v * 10 + (c - '0');
    if (v > high) {
      return false;
    }
  }
  if (v < low) {
    return false;
  }
  value = v;
  return true;
}

bool ParseInt(const std::string& text, int low, int high, int& value) {
  std::int64_t v = 0;
  if (!ParseNumber(text, text.size(), low, high, v)) {
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

bool IsPowerOfTwoIn(int value, int low, int high) {
  return value >= low && value <= high && (value & (value - 1)) == 0;
}

// offset: bytes, or with a unit whose first letter counts (K, M, T tracks, S sectors), the
// tracks and sectors of the values given before it.
bool ParseOffset(const std::string& text, const CpmLayout& layout, std::int64_t& offset) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  std::int64_t count = 0;
  if (!ParseNumber(text, digits, 0, kMaxOffset, count)) {
    return false;
  }
  std::int64_t unit = 1;
  if (digits < text.size()) {
    switch (std::tolower(static_cast<unsigned char>(text[digits]))) {
      case 'k':
        unit = 1024;
        break;
      case 'm':
        unit = std::int64_t{1024} * 1024;
        break;
      case 't':
        unit = std::int64_t{layout.sectorSize} * layout.sectorsPerTrack;
        break;
      case 's':
        unit = layout.sectorSize;
        break;
      default:
        return false;
    }
  }
  if (unit <= 0 || count > kMaxOffset / unit) {
    return false;
  }
  offset = count * unit;
  return true;
}

bool ParseSkewTable(const std::string& text, std::vector<int>& table) {
  table.clear();
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) {
      comma = text.size();
    }
    int sector = 0;
    if (!ParseInt(text.substr(at, comma - at), 0, kMaxSectorsPerTrack - 1, sector) ||
        table.size() >= static_cast<std::size_t>(kMaxSectorsPerTrack)) {
      return false;
    }
    table.push_back(sector);
    at = comma + 1;
  }
  return true;
}

bool ParseOs(const std::string& text, CpmOs& os) {
  const std::string value = Lower(text);
  if (value == "2.2") {
    os = CpmOs::k22;
  } else if (value == "3") {
    os = CpmOs::k3;
  } else if (value == "p2dos") {
    os = CpmOs::kP2dos;
  } else if (value == "zsys") {
    os = CpmOs::kZsys;
  } else if (value == "isx") {
    os = CpmOs::kIsx;
  } else {
    return false;
  }
  return true;
}

// The block being read: which fields it has set, and where.
struct OpenBlock {
  CpmDiskdef def;
  bool seclen = false;
  bool tracks = false;
  bool sectrk = false;
  bool blocksize = false;
  bool maxdir = false;
  int skew = -1;
  int skewTableLine = 0;
};

// One keyword line of a block; false with the problem set.
bool ReadField(const std::vector<std::string>& words, OpenBlock& block, CpmDefProblem& problem) {
  CpmLayout& layout = block.def.layout;
  const std::string keyword = Lower(words[0]);
  // libdsk's words for the drive (cpmtools' own diskdefs holds them): nothing of the file
  // system.
  if (keyword.compare(0, 7, "libdsk:") == 0 || keyword == "sides" || keyword == "datarate" ||
      keyword == "fm") {
    return true;
  }
  static const char* const kKnown[] = {
      "seclen",  "tracks", "sectrk",  "blocksize", "maxdir", "dirblks",       "boottrk",
      "bootsec", "skew",   "skewtab", "os",        "offset", "logicalextents"};
  bool known = false;
  for (const char* k : kKnown) {
    known = known || keyword == k;
  }
  if (!known) {
    problem = CpmDefProblem::kUnknownKeyword;
    return false;
  }
  if (words.size() < 2) {
    problem = CpmDefProblem::kMissingValue;
    return false;
  }
  std::string value = words[1];
  if (keyword == "skewtab") {
    // A table written with blanks after its commas is one value.
    for (std::size_t i = 2; i < words.size(); ++i) {
      value += words[i];
    }
  }
  bool ok = true;
  if (keyword == "seclen") {
    ok = ParseInt(value, 128, 16384, layout.sectorSize) &&
         IsPowerOfTwoIn(layout.sectorSize, 128, 16384);
    block.seclen = true;
  } else if (keyword == "tracks") {
    ok = ParseInt(value, 1, kMaxTracks, layout.tracks);
    block.tracks = true;
  } else if (keyword == "sectrk") {
    ok = ParseInt(value, 1, kMaxSectorsPerTrack, layout.sectorsPerTrack);
    block.sectrk = true;
  } else if (keyword == "blocksize") {
    ok = ParseInt(value, 1024, 16384, layout.blockSize) &&
         IsPowerOfTwoIn(layout.blockSize, 1024, 16384);
    block.blocksize = true;
  } else if (keyword == "maxdir") {
    ok = ParseInt(value, 1, 8192, layout.maxDir);
    block.maxdir = true;
  } else if (keyword == "dirblks") {
    ok = ParseInt(value, 0, kMaxDirBlocks, layout.dirBlocks);
  } else if (keyword == "boottrk") {
    ok = ParseInt(value, 0, kMaxTracks, layout.bootTracks);
  } else if (keyword == "bootsec") {
    ok = ParseInt(value, 0, 1 << 30, layout.bootSectors);
  } else if (keyword == "skew") {
    ok = ParseInt(value, 0, kMaxSectorsPerTrack, block.skew);
  } else if (keyword == "skewtab") {
    ok = ParseSkewTable(value, layout.skewTable);
  } else if (keyword == "os") {
    ok = ParseOs(value, layout.os);
  } else if (keyword == "offset") {
    ok = ParseOffset(value, layout, layout.offset);
  } else if (keyword == "logicalextents") {
    ok = ParseInt(value, 1, 32, layout.logicalExtents);
  }
  if (!ok) {
    problem = CpmDefProblem::kBadValue;
  }
  return ok;
}

// The checks of a block at its `end`: fields present, the skew, the directory's room.
void FinishBlock(OpenBlock& block, int endLine) {
  CpmDiskdef& def = block.def;
  CpmLayout& layout = def.layout;
  if (def.failure.problem != CpmDefProblem::kNone) {
    return;
  }
  if (!block.seclen || !block.tracks || !block.sectrk || !block.blocksize || !block.maxdir) {
    def.failure = CpmDefFailure{CpmDefProblem::kMissingField, endLine};
    return;
  }
  if (block.skew >= 0 && block.skewTableLine > 0) {
    def.failure = CpmDefFailure{CpmDefProblem::kSkewAndSkewTable, block.skewTableLine};
    return;
  }
  if (block.skewTableLine > 0) {
    bool sound = layout.skewTable.size() == static_cast<std::size_t>(layout.sectorsPerTrack);
    for (const int s : layout.skewTable) {
      sound = sound && s < layout.sectorsPerTrack;
    }
    if (!sound) {
      def.failure = CpmDefFailure{CpmDefProblem::kSkewTableLength, block.skewTableLine};
      return;
    }
  } else if (block.skew > 1) {
    layout.skewTable = CpmSkewTable(layout.sectorsPerTrack, block.skew);
  }
  const int dirBlocks = CpmDirBlocks(layout);
  if (dirBlocks > kMaxDirBlocks || dirBlocks >= CpmTotalBlocks(layout)) {
    def.failure = CpmDefFailure{CpmDefProblem::kDirectoryTooLarge, block.def.line};
  }
}

// The X1turbo's CP/M (turbo CP/M) on a 2D disk, as a disk it formatted shows it: 80 tracks of
// 16 sectors of 256 bytes, four system tracks, the directory in block 0 at track 4 sector 1,
// 2,048-byte blocks (a file's data from block 1, track 4 sector 9, on), no skew.
CpmLayout X1Turbo2d() {
  CpmLayout layout;
  layout.name = "x1turbo-2d";
  layout.sectorSize = 256;
  layout.tracks = 80;
  layout.sectorsPerTrack = 16;
  layout.blockSize = 2048;
  layout.maxDir = 64;
  layout.bootTracks = 4;
  return layout;
}

}  // namespace

std::int64_t CpmBootSectors(const CpmLayout& layout) {
  if (layout.bootSectors >= 0) {
    return layout.bootSectors;
  }
  return std::int64_t{layout.bootTracks} * layout.sectorsPerTrack;
}

std::int64_t CpmTotalBlocks(const CpmLayout& layout) {
  const std::int64_t sectors =
      std::int64_t{layout.tracks} * layout.sectorsPerTrack - CpmBootSectors(layout);
  if (sectors <= 0 || layout.blockSize <= 0) {
    return 0;
  }
  return sectors * layout.sectorSize / layout.blockSize;
}

int CpmDirBlocks(const CpmLayout& layout) {
  if (layout.blockSize <= 0) {
    return 0;
  }
  const std::int64_t dirBytes = std::int64_t{layout.maxDir} * 32;
  const std::int64_t needed = (dirBytes + layout.blockSize - 1) / layout.blockSize;
  return static_cast<int>(std::max<std::int64_t>(needed, layout.dirBlocks));
}

std::vector<int> CpmSkewTable(int sectors, int skew) {
  std::vector<int> table;
  if (sectors <= 0) {
    return table;
  }
  std::vector<bool> taken(static_cast<std::size_t>(sectors), false);
  int next = 0;
  for (int s = 0; s < sectors; ++s) {
    // At most `sectors` steps: some sector is still free while s < sectors.
    while (taken[static_cast<std::size_t>(next)]) {
      next = (next + 1) % sectors;
    }
    taken[static_cast<std::size_t>(next)] = true;
    table.push_back(next);
    next = static_cast<int>((static_cast<std::int64_t>(next) + skew) % sectors);
  }
  return table;
}

const std::vector<CpmLayout>& BuiltInCpmLayouts() {
  static const std::vector<CpmLayout> layouts = {X1Turbo2d()};
  return layouts;
}

bool ReadCpmDiskdefs(const std::string& text, std::vector<CpmDiskdef>& blocks,
                     CpmDefFailure& failure) {
  blocks.clear();
  failure = CpmDefFailure{};
  OpenBlock block;
  bool open = false;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      end = text.size();
    }
    ++lineNumber;
    const std::vector<std::string> words = WordsOf(text.substr(at, end - at));
    at = end + 1;
    if (words.empty()) {
      continue;
    }
    const std::string keyword = Lower(words[0]);
    if (keyword == "diskdef") {
      if (open) {
        // As cpmtools, the block never ended is no layout; the new one is read on.
        block.def.failure = CpmDefFailure{CpmDefProblem::kDiskdefNotEnded, block.def.line};
        blocks.push_back(block.def);
      }
      block = OpenBlock{};
      open = true;
      block.def.line = lineNumber;
      if (words.size() < 2) {
        block.def.failure = CpmDefFailure{CpmDefProblem::kMissingValue, lineNumber};
      } else {
        block.def.layout.name = words[1];
      }
      continue;
    }
    if (!open) {
      failure = CpmDefFailure{CpmDefProblem::kOutsideDiskdef, lineNumber};
      return false;
    }
    if (keyword == "end") {
      FinishBlock(block, lineNumber);
      blocks.push_back(block.def);
      open = false;
      continue;
    }
    if (block.def.failure.problem != CpmDefProblem::kNone) {
      continue;  // the block's first failure is the one told
    }
    CpmDefProblem problem = CpmDefProblem::kNone;
    if (!ReadField(words, block, problem)) {
      block.def.failure = CpmDefFailure{problem, lineNumber};
    } else if (keyword == "skewtab") {
      block.skewTableLine = lineNumber;
    }
  }
  if (open) {
    block.def.failure = CpmDefFailure{CpmDefProblem::kDiskdefNotEnded, block.def.line};
    blocks.push_back(block.def);
  }
  if (blocks.empty()) {
    failure = CpmDefFailure{CpmDefProblem::kNoDiskdef, 0};
    return false;
  }
  return true;
}

void SplitCpmDefArgument(const std::string& argument, std::string& file, std::string& name) {
  const std::size_t colon = argument.rfind(':');
  if (colon == std::string::npos || colon == 0 || argument.find('/', colon) != std::string::npos ||
      argument.find('\\', colon) != std::string::npos) {
    file = argument;
    name.clear();
    return;
  }
  file = argument.substr(0, colon);
  name = argument.substr(colon + 1);
}

bool ReadCpmLayout(const std::string& text, const std::string& name, CpmLayout& layout,
                   CpmDefFailure& failure) {
  std::vector<CpmDiskdef> blocks;
  if (!ReadCpmDiskdefs(text, blocks, failure)) {
    return false;
  }
  for (const CpmDiskdef& def : blocks) {
    if (name.empty() || def.layout.name == name) {
      failure = def.failure;
      if (failure.problem != CpmDefProblem::kNone) {
        return false;
      }
      layout = def.layout;
      return true;
    }
  }
  failure = CpmDefFailure{CpmDefProblem::kNameNotFound, 0};
  return false;
}
