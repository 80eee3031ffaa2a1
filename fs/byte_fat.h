// What N88-BASIC and Hu-BASIC share: an allocation table of one entry a cluster, each entry the
// next cluster of a file's chain or a code that ends it with the sectors its last cluster
// holds; clusters numbered over the disk's sectors in order, track by track. Each kind decodes
// its own table into ClusterEntry values; the chains, their pieces and their faults are here.
#ifndef FS_BYTE_FAT_H_
#define FS_BYTE_FAT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/disk_sectors.h"
#include "fs/file_system.h"

enum class ClusterUse { kFree, kReserved, kNext, kLast, kInvalid };

struct ClusterEntry {
  ClusterUse use = ClusterUse::kFree;
  int value = 0;  // kNext: the next cluster; kLast: the sectors used; kInvalid: the raw entry
};

struct ClusterGeometry {
  int sectorsPerCluster = 0;
  int sectorsPerTrack = 0;
  int n = 1;  // the sectors' size code
};

// The track index and R of sector `index` of cluster `cluster`: the disk's sectors counted
// from track 0, R 1, track by track.
void ClusterSector(const ClusterGeometry& geometry, std::int64_t cluster, int index, int& track,
                   int& r);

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
