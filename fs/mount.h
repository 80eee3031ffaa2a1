// Which file system a disk holds, and its files read: detected conservatively (one kind's
// checks must all agree, and no other kind's; none rather than a guess) or forced.
#ifndef FS_MOUNT_H_
#define FS_MOUNT_H_

#include <vector>

#include "fs/disk_sectors.h"
#include "fs/file_system.h"

struct CpmLayout;

struct FsRequest {
  FsKind kind = FsKind::kNone;           // kNone: detect; else read the disk as this kind
  const CpmLayout* cpmLayout = nullptr;  // a CP/M layout given by the user, or null
};

FsVolume MountFileSystem(const DiskSectors& disk, const FsRequest& request);

// The bytes of `file`, its pieces in order, into `out`. False when a piece's sector is missing
// or the chain is broken; `out` then holds the bytes that could be read.
bool ReadFileBytes(const DiskSectors& disk, const FsFile& file, std::vector<unsigned char>& out);

#endif  // FS_MOUNT_H_
