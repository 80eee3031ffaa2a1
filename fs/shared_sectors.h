// Sectors whose bytes lie under another sector's too, a track table pointing two tracks at the
// same bytes: what every writer checks before writing a file system's own sectors.
#ifndef FS_SHARED_SECTORS_H_
#define FS_SHARED_SECTORS_H_

#include <set>
#include <utility>

#include "fs/disk_sectors.h"
#include "fs/file_system.h"

// The sectors (track, R) whose data shares bytes with another sector's: a track table that
// points two tracks at the same bytes, or into each other. Writing one would change the other.
std::set<std::pair<int, int>> SharedSectors(const DiskSectors& disk);

// Whether any of the sectors R `firstR`..`lastR` of `track` is in `shared`: a file system's
// own sectors that cannot be written without changing another's.
bool AnyShared(const std::set<std::pair<int, int>>& shared, int track, int firstR, int lastR);

// Whether a sector holding bytes of a file of `volume` is in `shared`: then the file system's
// own sectors, where shared, cannot be written without changing a file.
bool PiecesOnShared(const FsVolume& volume, const std::set<std::pair<int, int>>& shared);

#endif  // FS_SHARED_SECTORS_H_
