// The files that tasvek cuts out of disk 0 of an image: each is a run of consecutive
// 256-byte sectors (size code 1) that starts at a fixed track and sector.
#ifndef CUT_CUT_TABLE_H_
#define CUT_CUT_TABLE_H_

#include <cstdint>

struct CutEntry {
  char name[260];       // output file name, used unchanged
  std::int32_t track;   // track index of the first sector; 0 ends the table
  std::int32_t sector;  // sector number R of the first sector
  std::int32_t offset;  // bytes at the start of the run that do not belong to the file
  std::int32_t length;  // file length in bytes
};

constexpr int kCutSizeCode = 1;
constexpr int kCutFirstSector = 1;
constexpr int kCutLastSector = 16;
constexpr int kCutBufferSize = 0x50000;

inline constexpr CutEntry kCutTable[] = {
    {"PROG", 2, 1, 0, 0xB800},
    {"OP", 35, 15, 0, 0x500},
    {"CAST", 34, 8, 0, 0x600},
    {"", 0, 0, 0, 0},
};

constexpr bool CutTableFitsBuffer() {
  // std::all_of is constexpr only from C++20 on.
  for (const CutEntry& entry : kCutTable) {  // NOLINT(readability-use-anyofallof)
    if (entry.offset < 0 || entry.length < 0 || entry.offset > kCutBufferSize - entry.length) {
      return false;
    }
  }
  return true;
}
static_assert(CutTableFitsBuffer(), "every entry's offset + length fits the cut buffer");

// The entries before the one whose track is 0, which ends the table.
constexpr int CountCutEntries() {
  int count = 0;
  while (kCutTable[count].track != 0) {
    ++count;
  }
  return count;
}
constexpr int kCutEntryCount = CountCutEntries();
static_assert(kCutEntryCount < static_cast<int>(sizeof kCutTable / sizeof kCutTable[0]),
              "the table ends with an entry whose track is 0");

#endif  // CUT_CUT_TABLE_H_
