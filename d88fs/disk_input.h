// What every d88fs command does first: IMAGE read whole and its disk listed, a CP/M layout
// read from --cpm-def, the files that the patterns select, and a failure said in one line.
#ifndef D88FS_DISK_INPUT_H_
#define D88FS_DISK_INPUT_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/source.h"
#include "d88/d88_reader.h"
#include "fs/cpm_layout.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "survey/image_in_memory.h"

// "d88fs: TEXT" and a newline on the error stream.
void SayError(const Io& io, const std::string& text);

// A path or a name between double quotes, escaped.
std::string Quoted(const std::string& path);

// An image's disk read from its bytes in memory: the reader on them, the sectors listed, the
// file system mounted (`mounted`) where the reading went that far. `bytes` holds the image
// where the command read it from its file; a front end holds its own.
struct FsMountedDisk {
  D88Reader reader;
  std::vector<unsigned char> bytes;
  // IMAGE mapped instead, where ReadDisk may and the system allows: no copy to make.
  MappedImage mapped;
  DiskSectors sectors;
  FsVolume volume;
  bool mounted = false;
};

// Reads IMAGE whole and lists disk `disk`'s sectors; false, said, when it is no D88 image or
// cannot be read, or has no such disk. With `mapWhereAllowed`, IMAGE is mapped rather than
// read where the system allows (for commands that only read it): a file cut short meanwhile is
// then said in one line, and the process ends with status 1 (cli/temporary_name_guard.h).
// ReleaseDisk unmaps it.
bool ReadDisk(const std::string& path, int disk, bool mapWhereAllowed, FsMountedDisk& open,
              const Io& io);
void ReleaseDisk(FsMountedDisk& open);

// The same on the caller's `size` bytes at `bytes`, held by them, named `name`.
bool ReadDiskOnBytes(const std::string& name, const unsigned char* bytes, std::size_t size,
                     int disk, FsMountedDisk& open, const Io& io);

// No diskdefs file comes near this; a larger one is refused rather than read.
constexpr long kMaxDiskdefsSize = 1L << 20;

// The layout that --cpm-def FILE[:NAME] names; false, said, when the file cannot be read, is
// larger than kMaxDiskdefsSize, or gives none.
bool ReadLayoutOrSay(const std::string& argument, CpmLayout& layout, const Io& io);

// Whether the kind compares names without regard to case.
bool FoldsCase(FsKind kind);

// The files that the patterns select, in the directory's order (every file without one);
// false, with each pattern that selects none said.
bool SelectFiles(const FsVolume& volume, const std::vector<std::string>& patterns,
                 std::vector<int>& selected, const Io& io);

// "disk N of "IMAGE": file system: none recognised ..." for a disk without one.
std::string NoneText(const std::string& image, int disk, const FsVolume& volume);

#endif  // D88FS_DISK_INPUT_H_
