// Files written into a copy of an image through its file system: added, replaced, removed,
// or a blank disk formatted with an empty one. Facts only: what was written where, or why
// nothing was. The copy is proved by reading it back (fs/write_proof.h) before anyone keeps it.
#ifndef FS_WRITE_H_
#define FS_WRITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"

// A file to put: its name as the kind stores it ("NAME.EXT", the bytes of the kind's set, no
// padding), its bytes, and what the kind records beside them.
struct FsNewFile {
  std::string name;
  std::vector<unsigned char> data;
  FsFileType type = FsFileType::kBinary;  // N88, Hu, F-BASIC: ascii, binary or basic
  int attributes = 0;                     // FAT: the attribute byte (the archive bit set)
  FsDate date;                            // FAT, Hu: the file's modification time
  std::int64_t loadAddress = -1;          // Hu-BASIC
  std::int64_t execAddress = -1;
};

enum class FsWriteRefusal {
  kNone,
  kNoRoom,           // not enough free units for the file; `needed`, `available` in units
  kDirectoryFull,    // no free directory entry (CP/M: too few for the extents)
  kNameTooLong,      // the name's or extension's bytes do not fit the kind's fields
  kNameCharacters,   // a byte the kind cannot store in a name (`at`: its index)
  kReadOnly,         // the file to replace or remove is read-only (without force)
  kNoFileSystem,     // the disk holds none that is recognised
  kFaults,           // check finds faults in the file system (without force)
  kNotWritable,      // this kind (or layout, or media) is not written here
  kTooLarge,         // the file is larger than the kind's size field can record
  kBadMedia,         // new: the kind has no layout for that media
  kSizeNotRecorded,  // the kind would read the size it records as another (Hu-BASIC: an
                     // ASCII file of 0 bytes, whose size 0 reads as its chain's length)
  kNameTaken,        // an entry that is no file (a directory, a label) holds the name
  kSectorMissing,    // a sector the write must change is missing from the image
};

struct FsWriteResult {
  FsWriteRefusal refusal = FsWriteRefusal::kNone;
  std::int64_t needed = -1;
  std::int64_t available = -1;
  int at = -1;
  // Every sector whose data the write changed or may have changed (directory, FAT copies,
  // the units given or freed), each once: the proof allows changes there and nowhere else.
  std::vector<FsPiece> touched;
};

// Adds `file` to the file system `volume` of `disk`, or replaces the file of that name (a name
// compared as the kind compares names), writing into `image`, the copy that `disk` was listed
// from (disk.image == image). The units are allocated as the kind's DOS allocates them. On a
// refusal nothing in `image` has changed.
// `request` is what the volume was mounted with (a CP/M layout given by the user).
bool PutFile(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
             const FsRequest& request, const FsNewFile& file, bool force, FsWriteResult& result);

// Removes file `index` of `volume`: its directory entry marked deleted, its units freed in
// every FAT copy (CP/M: every extent of it).
bool RemoveFile(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
                const FsRequest& request, int index, bool force, FsWriteResult& result);

// The bytes that the listing of `kind` reads back for a file put with `data`: N88-BASIC's
// whole sectors of 256 bytes, the last one's rest 0x00 (an empty file one sector of 0x00); the
// bytes themselves for the kinds that record a byte count. What a proof expects of a file put.
std::vector<unsigned char> FsStoredBytes(FsKind kind, const std::vector<unsigned char>& data);

enum class FsMedia { k2D, k2DD, k2HD };

// A blank disk of `request.kind` (CP/M: of `request.cpmLayout`, or the built-in layout) on
// `media`: a whole D88 image of one disk, every sector present and
// filled as the kind formats it, with an empty file system (FAT12: a boot sector with its
// parameters); `name` the disk name (at most 16 bytes). False, with `result.refusal`, for a
// kind or media not built.
bool NewDisk(const FsRequest& request, FsMedia media, const std::string& name,
             std::vector<unsigned char>& image, FsWriteResult& result);

#endif  // FS_WRITE_H_
