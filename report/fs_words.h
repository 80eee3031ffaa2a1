// The words of a disk's file system (fs/): the kinds' names, what a kind was recognised by,
// the files' types and each fault, for d88fs and d88info. The layer holds kinds and values
// only; each name and sentence is written here.
#ifndef REPORT_FS_WORDS_H_
#define REPORT_FS_WORDS_H_

#include <cstdint>
#include <string>

#include "fs/cpm_layout.h"
#include "fs/file_system.h"

// "n88", "fat12", "hu", "fbasic", "cpm"; null for kNone.
const char* FsKindName(FsKind kind);
// The kind that `name` names, as --fs takes it; false for any other word.
bool FsKindOfName(const std::string& name, FsKind& kind);

// The JSON "reason": "boot_sector", "media_byte", "system_track", "built_in_layout",
// "given_layout", "forced", "not_recognised", "ambiguous", "no_disk".
const char* FsBasisName(FsBasis basis);

// "file", "dir", "ascii", "binary", "basic", "other".
const char* FsFileTypeName(FsFileType type);

// The volume's allocation unit: "block" for CP/M, else "cluster".
const char* FsUnitWord(FsKind kind);

// What the file system is, as d88info's line and d88fs's head say it, without "file system: ":
// "fat12 (boot sector: 1,024-byte sectors, 8 a track, 2 FAT copies), 12 files, 1,230,848
// bytes free"; "none recognised" (with why, where more than one kind agrees or there is no
// such disk).
std::string FsVolumeText(const FsVolume& volume);

// The files of the volume that are not directories.
std::int64_t FsFileCount(const FsVolume& volume);

// The fault's name in JSON: "chain_loop", "cross_link" ...; the misfit's: "geometry" ...,
// null for kNone.
const char* FsFaultName(FsFaultKind kind);
const char* FsMisfitName(FsMisfit misfit);
// What is wrong, in words, the files named by their shown paths: "GAME.BAS: its chain comes
// back to cluster 12".
std::string FsFaultText(const FsVolume& volume, const FsFault& fault);

// Why a diskdefs text gives no layout, for --cpm-def: "line 3: both skew and skewtab";
// `name` the block asked for.
std::string CpmDefFailureText(const CpmDefFailure& failure, const std::string& name);

// `value` in decimal with a comma between each group of three digits: "1,230,848".
void AppendGroupedNumber(std::string& text, std::int64_t value);

// An image file that another program cut short while it was read from its mapping:
// "QUOTED changed while it was read: another program cut it short".
std::string ImageChangedText(const std::string& quotedImage);

#endif  // REPORT_FS_WORDS_H_
