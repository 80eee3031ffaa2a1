// What the N88-BASIC and Hu-BASIC writers share: a name split into the kind's fixed fields and
// checked, a sector written through the listing of the disk, a file's bytes written cluster by
// cluster, and the touched sectors recorded once each.
#ifndef FS_BYTE_FAT_WRITE_H_
#define FS_BYTE_FAT_WRITE_H_

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fs/byte_fat.h"
#include "fs/disk_sectors.h"
#include "fs/shared_sectors.h"
#include "fs/write.h"

// `name` ("NAME.EXT", split at its last '.'; "NAME" alone with no '.') into fields of
// `nameBytes` and `extBytes`, space padded, into `fields`. kNameTooLong when a part is longer
// than its field; kNameCharacters (`at` the index in `name`) for a byte outside ASCII and JIS X
// 0201 katakana, a blank name, a part ending in a space (the reader cuts the padding) or an
// empty extension after a '.'.
FsWriteRefusal SplitName(const std::string& name, int nameBytes, int extBytes,
                         std::vector<unsigned char>& fields, int& at);

// The data of sector `r` of `track` with size code `n` in `image`, the bytes `disk` was listed
// from; null where FindSector finds none.
unsigned char* WritableSector(unsigned char* image, const DiskSectors& disk, int track, int r,
                              int n);

// The first entry of the directory in the sectors `places` (track index, R) that a new file can
// take: a deleted one before the end, or the end itself; -1 when the directory is full. A
// missing sector's entries are passed over.
int FreeEntry(const DiskSectors& disk, const std::vector<std::pair<int, int>>& places,
              const DirectoryForm& form);

// Records the sector in result.touched unless it is there.
void Touch(FsWriteResult& result, int track, int r, int n);

// Whether a cluster of a file of `volume` (a directory's too) has a sector in `shared`: then
// the file system's own sectors, where shared, cannot be written without changing a file.
bool FileOnShared(const FsVolume& volume, const ClusterGeometry& geometry,
                  const std::set<std::pair<int, int>>& shared);

// Whether every sector of the cluster is on the disk, whole, and none of them in `shared`: a
// cluster that can be written without changing any other sector.
bool ClusterWritable(const DiskSectors& disk, const ClusterGeometry& geometry, std::int64_t cluster,
                     const std::set<std::pair<int, int>>& shared);

// The sectors `bytes` need, at least one: a file always holds a cluster.
std::int64_t SectorsFor(std::size_t bytes, int sectorBytes);

// The clusters for a file of `sectors`: the first of `free` (the free clusters in the kind's
// order) that are ClusterWritable, as many as the sectors fill, into `clusters`. False, with
// kNoRoom, the clusters needed and those available (every such cluster), when there are fewer.
bool TakeClusters(const DiskSectors& disk, const ClusterGeometry& geometry,
                  const std::set<std::pair<int, int>>& shared, const std::vector<int>& free,
                  std::int64_t sectors, std::vector<int>& clusters, FsWriteResult& result);

// Writes `data` into the sectors of `clusters` in order, the last sector's rest 0x00; every
// cluster must be ClusterWritable. Each sector written is touched.
void WriteClusters(unsigned char* image, const DiskSectors& disk, const ClusterGeometry& geometry,
                   const std::vector<int>& clusters, const std::vector<unsigned char>& data,
                   FsWriteResult& result);

#endif  // FS_BYTE_FAT_WRITE_H_
