// A CP/M disk's layout, as cpmtools' diskdefs give one (built in, or read from --cpm-def), and
// the reading of a diskdefs text into layouts. Facts only: a failure is a kind and a line.
#ifndef FS_CPM_LAYOUT_H_
#define FS_CPM_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

// The operating system that wrote the directory: what entries other than files it may hold,
// and how byte 13 of an extent counts the last record's bytes.
enum class CpmOs {
  k22,     // CP/M 2.2
  k3,      // CP/M 3: disc labels (0x20), time stamps (0x21), passwords (16-31)
  kP2dos,  // P2DOS: time stamps (0x21), users 16-31
  kZsys,   // Z-System: as P2DOS
  kIsx,    // ISX: byte 13 counts the last record's unused bytes
};

struct CpmLayout {
  std::string name;
  int sectorSize = 0;       // seclen: 128 << n
  int tracks = 0;           // logical tracks; logical track t is the D88's track index t
  int sectorsPerTrack = 0;  // sectrk
  int blockSize = 0;        // 1,024 .. 16,384
  int maxDir = 0;           // directory entries
  int dirBlocks = 0;        // dirblks: blocks kept for the directory; 0 for as many as maxDir needs
  int bootTracks = 0;       // boottrk
  int bootSectors = -1;     // bootsec: the boot area in sectors instead of tracks; -1 none
  std::int64_t offset = 0;  // bytes before the volume's first track
  // Logical sector s of a track lies in physical sector skewTable[s] (0-based); its D88
  // sector number R is that plus 1. Empty: no skew.
  std::vector<int> skewTable;
  CpmOs os = CpmOs::k22;
  int logicalExtents = 0;  // logical extents a directory entry holds at most; 0 as its blocks say
};

// The logical sectors before the directory: bootsec's, or boottrk's tracks.
std::int64_t CpmBootSectors(const CpmLayout& layout);

// The disk's blocks, the directory's included, from block 0 at the directory's first sector
// (DSM + 1); 0 for a layout without room for one.
std::int64_t CpmTotalBlocks(const CpmLayout& layout);

// The blocks the directory takes: as many as maxdir's entries fill, or dirblks where more.
int CpmDirBlocks(const CpmLayout& layout);

// The skew table of `skew` over `sectors` sectors: logical sector s + 1 lies `skew` physical
// sectors after logical sector s, or on the next free one where that is taken (cpmtools' rule,
// checked against its images). Skew 0 and 1 are no skew.
std::vector<int> CpmSkewTable(int sectors, int skew);

// The built-in layouts, for detection: the CP/M disks of the field whose layout public disks
// settle.
const std::vector<CpmLayout>& BuiltInCpmLayouts();

enum class CpmDefProblem {
  kNone,
  kNoDiskdef,          // the text holds no diskdef block
  kNameNotFound,       // no block has the name asked for
  kUnknownKeyword,     // a line whose first word is no keyword of a diskdef
  kMissingValue,       // a keyword without its value (or diskdef without its name)
  kBadValue,           // a value that is no number, or out of its range, or of no known kind
  kOutsideDiskdef,     // a keyword or `end` outside any diskdef block
  kDiskdefNotEnded,    // a diskdef block with no `end` before the next diskdef or the text's end
  kMissingField,       // a block without seclen, tracks, sectrk, blocksize or maxdir
  kSkewTableLength,    // skewtab's count of sectors is not sectrk
  kSkewAndSkewTable,   // both skew and skewtab
  kDirectoryTooLarge,  // the directory needs more than 16 blocks, or more than the disk holds
};

struct CpmDefFailure {
  CpmDefProblem problem = CpmDefProblem::kNone;
  int line = 0;  // 1-based; 0 where the failure is of the whole text (kNoDiskdef, kNameNotFound)
};

// One diskdef block of a text, with the line it starts on and its failure (kNone when sound).
struct CpmDiskdef {
  CpmLayout layout;
  int line = 0;
  CpmDefFailure failure;
};

// Every diskdef block of a diskdefs text, in order. False, with the failure, when the text is
// malformed outside the blocks or holds none; a block's own failure is left in the block.
bool ReadCpmDiskdefs(const std::string& text, std::vector<CpmDiskdef>& blocks,
                     CpmDefFailure& failure);

// --cpm-def's FILE[:NAME] split at its last colon, where what follows it names a block (no
// slash); otherwise the whole is FILE and `name` is empty.
void SplitCpmDefArgument(const std::string& argument, std::string& file, std::string& name);

// The layout named `name` in a diskdefs text (the first block when `name` is empty). False,
// with the failure, when the text is malformed outside the blocks, when the block is missing,
// or when the block itself is malformed; a malformed block that is not asked for is ignored,
// as cpmtools ignores it.
bool ReadCpmLayout(const std::string& text, const std::string& name, CpmLayout& layout,
                   CpmDefFailure& failure);

#endif  // FS_CPM_LAYOUT_H_
