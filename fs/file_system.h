// A disk's own file system as facts: which kind it is, on what grounds, its geometry, its files
// with where their bytes lie, and what is wrong with it. No words: report/ says them.
#ifndef FS_FILE_SYSTEM_H_
#define FS_FILE_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/disk_sectors.h"

enum class FsKind { kNone, kN88, kFat12, kHu, kFbasic, kCpm };

// What the kind was recognised by (or, for kNone, why none was).
enum class FsBasis {
  kNotRecognised,  // no kind's checks agree
  kAmbiguous,      // more than one kind's checks agree: none is taken
  kNoDisk,         // the image has no such disk
  kForced,         // --fs named the kind; what does not fit is in the faults (kMisfit)
  kBootSector,     // FAT12: the boot sector's parameters
  kMediaByte,      // FAT12: the FAT's media byte and a standard geometry
  kSystemTrack,    // N88-BASIC, Hu-BASIC, F-BASIC: the system track's directory and FAT copies
  kBuiltInLayout,  // CP/M: a built-in layout whose directory fits
  kGivenLayout,    // CP/M: the layout of --cpm-def
};

// How the kind stores the bytes of a name.
enum class FsNameSet {
  kJisX0201,  // ASCII and JIS X 0201 katakana (0xA1..0xDF)
  kShiftJis,  // Shift_JIS, where the kind stores it (FAT)
};

enum class FsFileType { kFile, kDirectory, kAscii, kBinary, kBasic, kOther };

struct FsDate {
  int year = -1;  // -1 when the kind records no date, or this entry holds none
  int month = 0;
  int day = 0;
  int hour = -1;  // -1 when the kind records no time
  int minute = 0;
  int second = 0;
};

// A piece of a file's bytes: the first `length` bytes of one sector.
struct FsPiece {
  int track = 0;
  int r = 0;
  int n = 0;
  int length = 0;
};

struct FsFile {
  std::string name;  // the stored bytes, as the kind joins them: "NAME.EXT", padding trimmed
  int parent = -1;   // the index in FsVolume::files of the directory holding it; -1 the root
  int user = 0;      // CP/M's user area
  FsFileType type = FsFileType::kFile;
  int attributes = 0;     // the kind's attribute byte as stored
  std::int64_t size = 0;  // as the file system records it; what get writes
  FsDate date;
  std::int64_t loadAddress = -1;  // Hu-BASIC; -1 where the kind records none
  std::int64_t execAddress = -1;
  // Where its bytes lie, in order: the pieces' lengths add up to `size` when the chain is
  // whole. Empty for a directory.
  std::vector<FsPiece> pieces;
  // The allocation units of its chain, in order (clusters, blocks), for check and put.
  std::vector<std::int64_t> units;
  bool chainBroken = false;  // the chain ends early, loops or leaves the disk
  int directoryIndex = -1;   // the entry's index in its directory (its first, for CP/M)
};

enum class FsFaultKind {
  kMisfit,             // forced: a check the kind's detection makes failed (`check` tells which)
  kChainLoop,          // file's chain comes back to `unit`
  kChainOutOfRange,    // file's chain points at `unit`, outside the disk
  kChainEndsEarly,     // file's chain holds `found` bytes of the `expected` its size says
  kChainOnFreeUnit,    // file's chain reaches `unit`, marked free or reserved
  kCrossLink,          // file and otherFile share `unit`
  kLostUnit,           // `unit` is marked in use but no file holds it
  kFatCopiesDisagree,  // FAT copy `copy` differs from the first at byte `found`
  kFreeCountWrong,     // the recorded free count `found`, the one counted `expected`
  kSectorMissing,      // the sector R `unit` of track `copy` that the layout needs is missing
  kEntryOutOfRange,    // file's directory entry holds a value outside its field: `found`
  kDirectoryLoop,      // directory file's first unit `unit` is a directory holding it (0: root)
  kDirectoryTooDeep,   // directory file lies deeper than the reader follows; not read
};

enum class FsMisfit {
  kNone,
  kNoBootParameters,
  kBadMediaByte,
  kGeometry,
  kFatCopiesDisagree,
  kDirectory,
  kSystemTrackMissing,
  kReservedUnitsUnmarked,  // the units the file system itself holds are not marked reserved
  kFatEntryInvalid,        // a FAT entry is neither a unit of the disk, an end code nor free
  kNoFiles,  // CP/M: a directory without a file, which any empty disk could seem to be
};

struct FsFault {
  FsFaultKind kind = FsFaultKind::kMisfit;
  int file = -1;       // index in FsVolume::files, or -1
  int otherFile = -1;  // the second file of a cross-link
  std::int64_t unit = -1;
  std::int64_t expected = -1;
  std::int64_t found = -1;
  int copy = -1;
  FsMisfit misfit = FsMisfit::kNone;
};

struct FsVolume {
  FsKind kind = FsKind::kNone;
  FsBasis basis = FsBasis::kNotRecognised;
  FsNameSet nameSet = FsNameSet::kJisX0201;
  int sectorSize = 0;
  int sectorsPerTrack = 0;
  int tracks = 0;     // the track indexes the file system spans
  int copies = 0;     // FAT copies
  int unitBytes = 0;  // bytes in a cluster or block
  std::int64_t totalUnits = 0;
  std::int64_t freeUnits = 0;
  std::int64_t freeBytes = -1;  // -1 when unknown
  int directoryEntries = 0;     // the root directory's room, in entries
  std::string label;            // the volume label's stored bytes, where the kind has one
  std::string layoutName;       // CP/M: the layout's name
  std::vector<FsFile> files;
  std::vector<FsFault> faults;
};

#endif  // FS_FILE_SYSTEM_H_
