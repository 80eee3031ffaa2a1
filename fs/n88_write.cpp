// N88-BASIC written on the 2D layout the reader reads (fs/n88_layout.h): clusters given from
// the system track outwards, the three FAT copies written the same, the entry last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "fs/blank_disk.h"
#include "fs/byte_fat.h"
#include "fs/byte_fat_write.h"
#include "fs/kinds_write.h"
#include "fs/n88_layout.h"

namespace {

// The layout written, and its clusters.
constexpr n88::Layout kLayout = n88::k2D;
constexpr int kClusters = n88::ClusterCount(kLayout);
constexpr int kFirstSystemCluster = n88::FirstSystemCluster(kLayout);
// The format leaves every sector 0xFF; the ID sector is 0x00 (no files at start, no line to
// run).
constexpr unsigned char kFormatFill = 0xFF;
constexpr unsigned char kIdSectorFill = 0x00;

constexpr ClusterGeometry kGeometry = n88::GeometryOf(kLayout);

bool Refuse(FsWriteResult& result, FsWriteRefusal why) {
  result.refusal = why;
  return false;
}

bool LayoutWritten(const FsVolume& volume) {
  return volume.kind == FsKind::kN88 && volume.tracks == kLayout.tracks &&
         volume.sectorsPerTrack == kLayout.sectorsPerTrack &&
         volume.sectorSize == n88::kSectorBytes;
}

// Whether the directory or a FAT copy, written, would change a file: a sector of the system
// track shares its bytes with another track's (a track table pointing two tracks at one place)
// and a file lies on such a sector.
bool SystemTrackShared(const FsVolume& volume, const std::set<std::pair<int, int>>& shared) {
  return AnyShared(shared, kLayout.systemTrack, 1, kLayout.sectorsPerTrack) &&
         FileOnShared(volume, kGeometry, shared);
}

// The FAT to write back: the copy the reader reads (the first that another equals, else the
// first there), whole sector, so that every copy written is the same.
bool BaseFat(const DiskSectors& disk, std::vector<unsigned char>& fat) {
  const unsigned char* copies[n88::kFatCopies] = {};
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    copies[copy] = SectorData(disk, kLayout.systemTrack, n88::kFatFirstR + copy, n88::kSectorN);
  }
  const unsigned char* chosen = nullptr;
  for (int a = 0; a < n88::kFatCopies && chosen == nullptr; ++a) {
    for (int b = a + 1; b < n88::kFatCopies && chosen == nullptr; ++b) {
      if (copies[a] != nullptr && copies[b] != nullptr &&
          std::equal(copies[a], copies[a] + kClusters, copies[b])) {
        chosen = copies[a];
      }
    }
  }
  for (int copy = 0; copy < n88::kFatCopies && chosen == nullptr; ++copy) {
    chosen = copies[copy];
  }
  if (chosen == nullptr) {
    return false;
  }
  fat.assign(chosen, chosen + n88::kSectorBytes);
  return true;
}

void WriteFat(unsigned char* image, const DiskSectors& disk, const std::vector<unsigned char>& fat,
              FsWriteResult& result) {
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    unsigned char* sector =
        WritableSector(image, disk, kLayout.systemTrack, n88::kFatFirstR + copy, n88::kSectorN);
    if (sector != nullptr) {
      std::copy(fat.begin(), fat.end(), sector);
      Touch(result, kLayout.systemTrack, n88::kFatFirstR + copy, n88::kSectorN);
    }
  }
}

// The directory entry `index` in `image`, or null where its sector is missing.
unsigned char* EntryAt(unsigned char* image, const DiskSectors& disk, int index) {
  if (index < 0 || index >= n88::kEntries) {
    return nullptr;
  }
  unsigned char* sector =
      WritableSector(image, disk, kLayout.systemTrack,
                     n88::kDirectoryFirstR + index / n88::kEntriesPerSector, n88::kSectorN);
  return sector == nullptr ? nullptr
                           : sector + static_cast<std::ptrdiff_t>(index % n88::kEntriesPerSector) *
                                          n88::kEntryBytes;
}

// The clusters in the order they are given: nearest the system track first, the one below it
// before the one above at each distance, so that a file lies close to its directory.
std::vector<int> AllocationOrder() {
  std::vector<int> order;
  for (int distance = 1; static_cast<int>(order.size()) < kClusters - 2; ++distance) {
    const int below = kFirstSystemCluster - distance;
    const int above = kFirstSystemCluster + 1 + distance;
    if (below >= 0) {
      order.push_back(below);
    }
    if (above < kClusters) {
      order.push_back(above);
    }
  }
  return order;
}

int AttributeOf(FsFileType type) {
  switch (type) {
    case FsFileType::kAscii:
      return 0x00;
    case FsFileType::kBasic:
      return n88::kAttributeTokenized;
    default:
      return n88::kAttributeBinary;
  }
}

int FindByName(const FsVolume& volume, const std::string& name) {
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    if (volume.files[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Frees the clusters of the file's chain in `fat`.
void FreeChain(const FsFile& file, std::vector<unsigned char>& fat) {
  for (const std::int64_t unit : file.units) {
    if (unit >= 0 && unit < kClusters) {
      fat[static_cast<std::size_t>(unit)] = n88::kFreeCode;
    }
  }
}

// The free clusters in AllocationOrder.
std::vector<int> FreeClusters(const std::vector<unsigned char>& fat) {
  std::vector<int> free;
  for (const int c : AllocationOrder()) {
    if (fat[static_cast<std::size_t>(c)] == n88::kFreeCode) {
      free.push_back(c);
    }
  }
  return free;
}

// The chain through `clusters` in `fat`, the last one's code the sectors it uses.
void ChainClusters(const std::vector<int>& clusters, std::int64_t sectors,
                   std::vector<unsigned char>& fat) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const std::int64_t inLast = sectors - static_cast<std::int64_t>(i) * kLayout.sectorsPerCluster;
    fat[static_cast<std::size_t>(clusters[i])] =
        i + 1 < clusters.size() ? static_cast<unsigned char>(clusters[i + 1])
                                : static_cast<unsigned char>(n88::kLastCode + inLast);
  }
}

// Entry `index`: the name's fields, the attribute, the first cluster, 0xFF after. When it was
// the directory's end, the next entry ends it now, whatever it held.
void WriteEntry(unsigned char* image, const DiskSectors& disk, int index,
                const std::vector<unsigned char>& fields, int attribute, int first,
                FsWriteResult& result) {
  unsigned char* entry = EntryAt(image, disk, index);
  const bool atEnd = entry[0] == n88::kEndOfDirectory;
  std::copy(fields.begin(), fields.end(), entry + n88::kNameAt);
  entry[n88::kAttributeAt] = static_cast<unsigned char>(attribute);
  entry[n88::kClusterAt] = static_cast<unsigned char>(first);
  std::fill(entry + n88::kClusterAt + 1, entry + n88::kEntryBytes, 0xFF);
  Touch(result, kLayout.systemTrack, n88::kDirectoryFirstR + index / n88::kEntriesPerSector,
        n88::kSectorN);
  unsigned char* next =
      atEnd && index + 1 < n88::kEntries ? EntryAt(image, disk, index + 1) : nullptr;
  if (next != nullptr) {
    next[0] = n88::kEndOfDirectory;
    Touch(result, kLayout.systemTrack, n88::kDirectoryFirstR + (index + 1) / n88::kEntriesPerSector,
          n88::kSectorN);
  }
}

}  // namespace

bool PutN88(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
            const FsNewFile& file, bool force, FsWriteResult& result) {
  const std::set<std::pair<int, int>> shared = SharedSectors(disk);
  if (!LayoutWritten(volume) || SystemTrackShared(volume, shared)) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  std::vector<unsigned char> fields;
  const FsWriteRefusal named =
      SplitName(file.name, n88::kNameBytes, n88::kExtBytes, fields, result.at);
  if (named != FsWriteRefusal::kNone) {
    return Refuse(result, named);
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  const int old = FindByName(volume, file.name);
  const FsFile* replaced = old >= 0 ? &volume.files[static_cast<std::size_t>(old)] : nullptr;
  if (replaced != nullptr && (replaced->attributes & n88::kAttributeWriteProtected) != 0 &&
      !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  std::vector<unsigned char> fat;
  if (!BaseFat(disk, fat)) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if (replaced != nullptr) {
    FreeChain(*replaced, fat);
  }
  const std::int64_t sectors = SectorsFor(file.data.size(), n88::kSectorBytes);
  std::vector<int> clusters;
  if (!TakeClusters(disk, kGeometry, shared, FreeClusters(fat), sectors, clusters, result)) {
    return false;
  }
  const std::vector<std::pair<int, int>> directory =
      TrackSectors(kLayout.systemTrack, n88::kDirectoryFirstR, n88::kDirectorySectors);
  const int index = replaced != nullptr ? replaced->directoryIndex
                                        : FreeEntry(disk, directory, n88::kDirectoryForm);
  if (index < 0 || EntryAt(image, disk, index) == nullptr) {
    return Refuse(result, FsWriteRefusal::kDirectoryFull);
  }
  // Nothing is refused from here on.
  WriteClusters(image, disk, kGeometry, clusters, file.data, result);
  ChainClusters(clusters, sectors, fat);
  WriteFat(image, disk, fat, result);
  // A replaced file keeps its protection bits; the type is the new file's.
  const int kept = replaced != nullptr
                       ? replaced->attributes & ~(n88::kAttributeBinary | n88::kAttributeTokenized)
                       : 0;
  WriteEntry(image, disk, index, fields, kept | AttributeOf(file.type), clusters[0], result);
  return true;
}

bool RemoveN88(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
               bool force, FsWriteResult& result) {
  if (!LayoutWritten(volume) || SystemTrackShared(volume, SharedSectors(disk)) || index < 0 ||
      static_cast<std::size_t>(index) >= volume.files.size()) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  const FsFile& file = volume.files[static_cast<std::size_t>(index)];
  if ((file.attributes & n88::kAttributeWriteProtected) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  std::vector<unsigned char> fat;
  unsigned char* entry = EntryAt(image, disk, file.directoryIndex);
  if (!BaseFat(disk, fat) || entry == nullptr) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  FreeChain(file, fat);
  WriteFat(image, disk, fat, result);
  entry[0] = n88::kDeleted;
  Touch(result, kLayout.systemTrack,
        n88::kDirectoryFirstR + file.directoryIndex / n88::kEntriesPerSector, n88::kSectorN);
  return true;
}

bool NewN88(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
            FsWriteResult& result) {
  if (media != FsMedia::k2D) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  const BlankGeometry geometry{kLayout.tracks, kLayout.sectorsPerTrack, n88::kSectorN,
                               d88::kMedia2D};
  if (!BlankDisk(geometry, name, kFormatFill, image)) {
    image.clear();
    return Refuse(result, FsWriteRefusal::kNameTooLong);
  }
  unsigned char* id =
      image.data() + BlankSectorOffset(geometry, kLayout.systemTrack, n88::kIdSectorR);
  std::fill(id, id + n88::kSectorBytes, kIdSectorFill);
  for (int copy = 0; copy < n88::kFatCopies; ++copy) {
    unsigned char* fat =
        image.data() + BlankSectorOffset(geometry, kLayout.systemTrack, n88::kFatFirstR + copy);
    fat[kFirstSystemCluster] = n88::kReservedCode;
    fat[kFirstSystemCluster + 1] = n88::kReservedCode;
  }
  return true;
}
