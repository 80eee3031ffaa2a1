// Each kind's reader: with `forced` false, true only when every check of the kind agrees, and
// then `volume` holds the file system; with `forced` true, reads what it can and records in
// volume.faults (kMisfit) each check that failed. Faults of the file system itself (chains,
// copies, counts) are recorded either way. None prints; none reads past a sector's bytes.
#ifndef FS_KINDS_H_
#define FS_KINDS_H_

#include "fs/disk_sectors.h"
#include "fs/file_system.h"

struct CpmLayout;

bool MountFat12(const DiskSectors& disk, bool forced, FsVolume& volume);
bool MountN88(const DiskSectors& disk, bool forced, FsVolume& volume);
bool MountHu(const DiskSectors& disk, bool forced, FsVolume& volume);
bool MountFbasic(const DiskSectors& disk, bool forced, FsVolume& volume);
// `given` null: the built-in layouts are tried in turn.
bool MountCpm(const DiskSectors& disk, const CpmLayout* given, bool forced, FsVolume& volume);

#endif  // FS_KINDS_H_
