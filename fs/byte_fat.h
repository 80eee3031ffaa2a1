// What N88-BASIC and Hu-BASIC share: an allocation table of one entry a cluster, each entry the
// next cluster of a file's chain or a code that ends it with the sectors its last cluster
// holds; clusters numbered over the disk's sectors in order, track by track; a directory of
// fixed entries whose first byte marks a deleted entry or the directory's end, each entry's
// name and extension space padded. Each kind decodes its own table into ClusterEntry values
// and its own entries' fields; the chains, their pieces, the directory's walk and the faults
// these find are here.
#ifndef FS_BYTE_FAT_H_
#define FS_BYTE_FAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fs/byte_fat_shape.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"

enum class ClusterUse { kFree, kReserved, kNext, kLast, kInvalid };

struct ClusterEntry {
  ClusterUse use = ClusterUse::kFree;
  int value = 0;  // kNext: the next cluster; kLast: the sectors used; kInvalid: the raw entry
};

// The track index and R of sector `index` of cluster `cluster`: the disk's sectors counted
// from track 0, R 1, track by track.
void ClusterSector(const ClusterGeometry& geometry, std::int64_t cluster, int index, int& track,
                   int& r);

// The disk read as the first of `layouts` whose checks all agree (`mountLayout` true), on the
// word of its system sectors; else, where `forcedLayout` is given (a forced read), as that one
// with what does not fit it recorded. Whether a layout agreed.
template <typename Layout, std::size_t kCount>
bool MountFirstLayout(const DiskSectors& disk, FsKind kind, const Layout (&layouts)[kCount],
                      bool (*mountLayout)(const DiskSectors&, const Layout&, FsVolume&),
                      const Layout* forcedLayout, FsVolume& volume) {
  for (const Layout& layout : layouts) {
    FsVolume tried;
    tried.kind = kind;
    tried.basis = FsBasis::kSystemTrack;
    if (mountLayout(disk, layout, tried)) {
      volume = std::move(tried);
      return true;
    }
  }
  if (forcedLayout != nullptr) {
    volume = FsVolume{};
    volume.kind = kind;
    volume.basis = FsBasis::kForced;
    mountLayout(disk, *forcedLayout, volume);
  }
  return false;
}

// A sector the kind needs is missing: its R in `unit`, its track index in `copy`.
void AddSectorMissing(std::vector<FsFault>& faults, int track, int r, int file = -1);

// What the table says of the volume: its free clusters and bytes, its clusters not reserved,
// and a misfit where an entry is invalid. volume.unitBytes must be set.
void CountClusters(const std::vector<ClusterEntry>& fat, FsVolume& volume);

// Walks the chain from `first` through `fat` into file.units, at most one step a cluster, so
// that a loop ends. Returns the sectors the chain holds (full clusters and the last one's
// count); on a chain that loops, leaves the table, reaches a free or reserved cluster or an
// invalid entry, sets file.chainBroken and records the fault with `fileIndex`.
std::int64_t WalkChain(const std::vector<ClusterEntry>& fat, const ClusterGeometry& geometry,
                       int first, int fileIndex, FsFile& file, std::vector<FsFault>& faults);

// The first `bytes` bytes of the file's chain as pieces, sector by sector. A sector the disk
// lacks is recorded (kSectorMissing) and breaks the chain.
void ChainPieces(const DiskSectors& disk, const ClusterGeometry& geometry, std::int64_t bytes,
                 int fileIndex, FsFile& file, std::vector<FsFault>& faults);

// Cross-links between the volume's files and lost clusters (in use in `fat`, held by no file
// and not among `system`, the clusters the file system itself holds).
void CheckClusterOwners(const std::vector<ClusterEntry>& fat, const std::vector<bool>& system,
                        FsVolume& volume);

// Hands each live entry of the directory in the sectors `places` (track index, R), in order,
// to `visit(entry, index)`, until the entry that ends it. `index` counts every place of an
// entry from the first sector's first: a missing sector is recorded and its entries passed
// over.
template <typename Visit>
void WalkDirectory(const DiskSectors& disk, const std::vector<std::pair<int, int>>& places,
                   const DirectoryForm& form, std::vector<FsFault>& faults, Visit visit) {
  int index = 0;
  for (const std::pair<int, int>& place : places) {
    const unsigned char* data = SectorData(disk, place.first, place.second, form.n);
    if (data == nullptr) {
      AddSectorMissing(faults, place.first, place.second);
      index += form.sectorBytes / form.entryBytes;
      continue;
    }
    for (int at = 0; at < form.sectorBytes; at += form.entryBytes, ++index) {
      if (data[at] == form.end) {
        return;
      }
      if (data[at] != form.deleted) {
        visit(data + at, index);
      }
    }
  }
}

// The places of `count` sectors of `track` from R `firstR` on.
std::vector<std::pair<int, int>> TrackSectors(int track, int firstR, int count);

// The entry's name and extension fields (`nameBytes` and `extBytes` at `name`) into file.name,
// their padding cut; a misfit of the directory where a byte is not PrintableName's or the name
// begins with a space.
void ReadEntryName(const unsigned char* name, int nameBytes, int extBytes, FsFile& file,
                   FsVolume& volume);

// The entry's first cluster `found` lies outside the table: a fault of file `fileIndex`, its
// chain broken, and a misfit of the directory.
void EntryOutOfRange(std::int64_t found, int fileIndex, FsFile& file, FsVolume& volume);

// A name's bytes as these kinds write them: ASCII and JIS X 0201 katakana (0xA1..0xDF).
bool PrintableName(const unsigned char* bytes, int count);

// The `count` bytes with their trailing space padding cut.
std::string TrimmedName(const unsigned char* bytes, int count);

// "NAME.EXT", or "NAME" when the extension is blank.
std::string JoinedName(std::string name, const std::string& ext);

// Records the misfit once.
void AddMisfit(FsVolume& volume, FsMisfit misfit);

// Whether a check of the kind failed.
bool HasMisfit(const FsVolume& volume);

#endif  // FS_BYTE_FAT_H_
