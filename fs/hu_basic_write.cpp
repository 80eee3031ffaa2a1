// Hu-BASIC written on the layouts the reader reads (fs/hu_basic_layout.h), 2D and 2HD: the
// first free clusters given, the FAT (the 2HD one's split halves) and the root entry written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "fs/bcd.h"
#include "fs/blank_disk.h"
#include "fs/byte_fat.h"
#include "fs/byte_fat_write.h"
#include "fs/hu_basic_layout.h"
#include "fs/kinds_write.h"

namespace {

// The format leaves the data sectors 0xE5, the directory 0xFF (its end at once) and the FAT
// 0x00 (free) but the file system's own clusters and the entries past the disk's.
constexpr unsigned char kFormatFill = 0xE5;

bool Refuse(FsWriteResult& result, FsWriteRefusal why) {
  result.refusal = why;
  return false;
}

const hu::Layout* LayoutOf(const FsVolume& volume) {
  if (volume.kind != FsKind::kHu || volume.sectorSize != hu::kSectorBytes) {
    return nullptr;
  }
  if (volume.sectorsPerTrack == hu::k2D.sectorsPerTrack && volume.tracks == hu::k2D.tracks) {
    return &hu::k2D;
  }
  if (volume.sectorsPerTrack == hu::k2HD.sectorsPerTrack && volume.tracks == hu::k2HD.tracks) {
    return &hu::k2HD;
  }
  return nullptr;
}

// The FAT's sectors as bytes, one after another, to change and write back whole.
struct HuFat {
  const hu::Layout& layout;
  std::vector<unsigned char> bytes;

  bool Read(const DiskSectors& disk) {
    bytes.clear();
    for (int s = 0; s < layout.fatSectors; ++s) {
      const unsigned char* data =
          SectorData(disk, layout.fatTrack, layout.fatFirstR + s, hu::kSectorN);
      if (data == nullptr) {
        return false;
      }
      bytes.insert(bytes.end(), data, data + hu::kSectorBytes);
    }
    return true;
  }
  // The places of cluster c's low and high bits; on 2D no high bits (-1).
  void Places(int c, std::size_t& low, std::ptrdiff_t& high) const {
    low = static_cast<std::size_t>(hu::FatLowAt(layout, c));
    high = hu::FatHighAt(layout, c);
  }
  bool Free(int c) const {
    std::size_t low = 0;
    std::ptrdiff_t high = 0;
    Places(c, low, high);
    return bytes[low] == 0 && (high < 0 || bytes[static_cast<std::size_t>(high)] == 0);
  }
  void Set(int c, int low7, int high7) {
    std::size_t low = 0;
    std::ptrdiff_t high = 0;
    Places(c, low, high);
    bytes[low] = static_cast<unsigned char>(low7);
    if (high >= 0) {
      bytes[static_cast<std::size_t>(high)] = static_cast<unsigned char>(high7);
    }
  }
  void SetNext(int c, int next) { Set(c, next & hu::kPartMask, next >> hu::kPartBits); }
  void SetLast(int c, int sectorsUsed) { Set(c, hu::kLastCode + sectorsUsed - 1, 0); }
  void SetFree(int c) { Set(c, 0, 0); }
  void Write(unsigned char* image, const DiskSectors& disk, FsWriteResult& result) const {
    for (int s = 0; s < layout.fatSectors; ++s) {
      unsigned char* data =
          WritableSector(image, disk, layout.fatTrack, layout.fatFirstR + s, hu::kSectorN);
      if (data != nullptr) {
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(s) * hu::kSectorBytes;
        std::copy(from, from + hu::kSectorBytes, data);
        Touch(result, layout.fatTrack, layout.fatFirstR + s, hu::kSectorN);
      }
    }
  }
};

// The track and R of the sector holding entry `index` of a directory: the root's sectors, or
// those of the chain `units` of a subdirectory.
bool EntrySector(const hu::Layout& layout, const std::vector<std::int64_t>* units, int index,
                 int& track, int& r) {
  if (index < 0) {
    return false;
  }
  const int sector = index / hu::kEntriesPerSector;
  if (units == nullptr) {
    track = layout.directoryTrack;
    r = layout.directoryFirstR + sector;
    return sector < hu::kDirectorySectors;
  }
  const std::size_t cluster = static_cast<std::size_t>(sector / hu::kSectorsPerCluster);
  if (cluster >= units->size()) {
    return false;
  }
  ClusterSector(hu::GeometryOf(layout), (*units)[cluster], sector % hu::kSectorsPerCluster, track,
                r);
  return true;
}

unsigned char* EntryAt(unsigned char* image, const DiskSectors& disk, const hu::Layout& layout,
                       const std::vector<std::int64_t>* units, int index, int& track, int& r) {
  if (!EntrySector(layout, units, index, track, r)) {
    return nullptr;
  }
  unsigned char* sector = WritableSector(image, disk, track, r, hu::kSectorN);
  return sector == nullptr ? nullptr
                           : sector + static_cast<std::ptrdiff_t>(index % hu::kEntriesPerSector) *
                                          hu::kEntryBytes;
}

int ModeOf(FsFileType type) {
  switch (type) {
    case FsFileType::kAscii:
      return hu::kModeAscii;
    case FsFileType::kBasic:
      return hu::kModeBasic;
    case FsFileType::kOther:
      return hu::kModeOther;
    default:
      return hu::kModeBinary;
  }
}

// 0 Sunday .. 6 Saturday, of the Gregorian calendar.
int Weekday(int year, int month, int day) {
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = month < 3 ? year - 1 : year;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[month - 1] + day) % 7;
}

// Year, month with the weekday, day, hour, minute; zeros (no date) for a date the two digits of
// the year cannot hold (before 1980, after 2079) or none.
void PutDate(const FsDate& date, unsigned char* at) {
  std::fill(at, at + 5, 0x00);
  if (date.year < 1980 || date.year > 2079 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return;
  }
  const bool timed = date.hour >= 0 && date.hour <= 23 && date.minute >= 0 && date.minute <= 59;
  at[0] = ToBcd(date.year % 100);
  at[1] = static_cast<unsigned char>(date.month << 4 | Weekday(date.year, date.month, date.day));
  at[2] = ToBcd(date.day);
  at[3] = timed ? ToBcd(date.hour) : 0x00;
  at[4] = timed ? ToBcd(date.minute) : 0x00;
}

void PutLe16(unsigned char* at, std::int64_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

int FindInRoot(const FsVolume& volume, const std::string& name) {
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    if (volume.files[i].parent < 0 && volume.files[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool AddressFits(std::int64_t address) { return address >= -1 && address <= hu::kMaxField; }

void FreeChain(const hu::Layout& layout, const FsFile& file, HuFat& fat) {
  for (const std::int64_t unit : file.units) {
    if (unit >= layout.reservedClusters && unit < layout.clusters) {
      fat.SetFree(static_cast<int>(unit));
    }
  }
}

// The free clusters from the disk's start.
std::vector<int> FreeClusters(const HuFat& fat) {
  std::vector<int> free;
  for (int c = fat.layout.reservedClusters; c < fat.layout.clusters; ++c) {
    if (fat.Free(c)) {
      free.push_back(c);
    }
  }
  return free;
}

// Whether the FAT or the directory sector R `firstR`..`lastR` of `track`, written, would change
// a file: one of them shares its bytes with another track's sector (a track table pointing two
// tracks at one place) and a file lies on such a sector.
bool SystemShared(const FsVolume& volume, const hu::Layout& layout,
                  const std::set<std::pair<int, int>>& shared, int track, int firstR, int lastR) {
  return (AnyShared(shared, layout.fatTrack, layout.fatFirstR,
                    layout.fatFirstR + layout.fatSectors - 1) ||
          AnyShared(shared, track, firstR, lastR)) &&
         FileOnShared(volume, hu::GeometryOf(layout), shared);
}

void ChainClusters(const std::vector<int>& clusters, std::int64_t sectors, HuFat& fat) {
  for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
    fat.SetNext(clusters[i], clusters[i + 1]);
  }
  fat.SetLast(clusters.back(),
              static_cast<int>(sectors - static_cast<std::int64_t>(clusters.size() - 1) *
                                             hu::kSectorsPerCluster));
}

// Root entry `index` for `file`, its mode `mode` and its first cluster `first`. When it was
// the directory's end, the next entry ends it now, whatever it held.
void WriteEntry(unsigned char* image, const DiskSectors& disk, const hu::Layout& layout, int index,
                const std::vector<unsigned char>& fields, int mode, const FsNewFile& file,
                int first, FsWriteResult& result) {
  int track = 0;
  int r = 0;
  unsigned char* entry = EntryAt(image, disk, layout, nullptr, index, track, r);
  const bool atEnd = entry[hu::kModeAt] == hu::kEndOfDirectory;
  entry[hu::kModeAt] = static_cast<unsigned char>(mode);
  std::copy(fields.begin(), fields.end(), entry + hu::kNameAt);
  entry[hu::kPasswordAt] = ' ';
  PutLe16(entry + hu::kSizeAt, static_cast<std::int64_t>(file.data.size()));
  PutLe16(entry + hu::kLoadAt, file.loadAddress < 0 ? 0 : file.loadAddress);
  PutLe16(entry + hu::kExecAt, file.execAddress < 0 ? 0 : file.execAddress);
  PutDate(file.date, entry + hu::kDateAt);
  hu::PutFirstCluster(entry, first);
  Touch(result, track, r, hu::kSectorN);
  unsigned char* next = atEnd && index + 1 < hu::kEntries
                            ? EntryAt(image, disk, layout, nullptr, index + 1, track, r)
                            : nullptr;
  if (next != nullptr) {
    next[0] = hu::kEndOfDirectory;
    Touch(result, track, r, hu::kSectorN);
  }
}

// Whether the file fits the entry's fields of two bytes.
bool FitsFields(const FsNewFile& file) {
  return file.data.size() <= static_cast<std::size_t>(hu::kMaxField) &&
         AddressFits(file.loadAddress) && AddressFits(file.execAddress);
}

}  // namespace

bool PutHu(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
           const FsNewFile& file, bool force, FsWriteResult& result) {
  const hu::Layout* found = LayoutOf(volume);
  if (found == nullptr) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  const hu::Layout& layout = *found;
  const std::set<std::pair<int, int>> shared = SharedSectors(disk);
  if (SystemShared(volume, layout, shared, layout.directoryTrack, layout.directoryFirstR,
                   layout.directoryFirstR + hu::kDirectorySectors - 1)) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  std::vector<unsigned char> fields;
  const FsWriteRefusal named =
      SplitName(file.name, hu::kNameBytes, hu::kExtBytes, fields, result.at);
  if (named != FsWriteRefusal::kNone) {
    return Refuse(result, named);
  }
  if (!FitsFields(file)) {
    return Refuse(result, FsWriteRefusal::kTooLarge);
  }
  // Size 0 on an ASCII file is the machine's "to the chain's end": one sector would read back.
  if (file.type == FsFileType::kAscii && file.data.empty()) {
    return Refuse(result, FsWriteRefusal::kSizeNotRecorded);
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  const int old = FindInRoot(volume, file.name);
  const FsFile* replaced = old >= 0 ? &volume.files[static_cast<std::size_t>(old)] : nullptr;
  if (replaced != nullptr && replaced->type == FsFileType::kDirectory) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  if (replaced != nullptr && (replaced->attributes & hu::kModeReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  HuFat fat{layout, {}};
  if (!fat.Read(disk)) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if (replaced != nullptr) {
    FreeChain(layout, *replaced, fat);
  }
  const std::int64_t sectors = SectorsFor(file.data.size(), hu::kSectorBytes);
  std::vector<int> clusters;
  if (!TakeClusters(disk, hu::GeometryOf(fat.layout), shared, FreeClusters(fat), sectors, clusters,
                    result)) {
    return false;
  }
  const std::vector<std::pair<int, int>> directory =
      TrackSectors(layout.directoryTrack, layout.directoryFirstR, hu::kDirectorySectors);
  const int index = replaced != nullptr ? replaced->directoryIndex
                                        : FreeEntry(disk, directory, hu::kDirectoryForm);
  int track = 0;
  int r = 0;
  if (index < 0 || EntryAt(image, disk, layout, nullptr, index, track, r) == nullptr) {
    return Refuse(result, FsWriteRefusal::kDirectoryFull);
  }
  // Nothing is refused from here on.
  WriteClusters(image, disk, hu::GeometryOf(layout), clusters, file.data, result);
  ChainClusters(clusters, sectors, fat);
  fat.Write(image, disk, result);
  // A replaced file keeps its hidden, read-after-write and read-only bits; the type is new.
  const int kept =
      replaced != nullptr
          ? replaced->attributes & (hu::kModeHidden | hu::kModeReadAfterWrite | hu::kModeReadOnly)
          : 0;
  WriteEntry(image, disk, layout, index, fields, kept | ModeOf(file.type), file, clusters[0],
             result);
  return true;
}

bool RemoveHu(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
              bool force, FsWriteResult& result) {
  const hu::Layout* found = LayoutOf(volume);
  if (found == nullptr || index < 0 || static_cast<std::size_t>(index) >= volume.files.size()) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  const hu::Layout& layout = *found;
  const FsFile& file = volume.files[static_cast<std::size_t>(index)];
  // A directory's files would be lost with it.
  if (file.type == FsFileType::kDirectory) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if ((file.attributes & hu::kModeReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  const std::vector<std::int64_t>* parentUnits =
      file.parent < 0 || static_cast<std::size_t>(file.parent) >= volume.files.size()
          ? nullptr
          : &volume.files[static_cast<std::size_t>(file.parent)].units;
  HuFat fat{layout, {}};
  int track = 0;
  int r = 0;
  unsigned char* entry = EntryAt(image, disk, layout, parentUnits, file.directoryIndex, track, r);
  if (!fat.Read(disk) || entry == nullptr) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  const std::set<std::pair<int, int>> shared = SharedSectors(disk);
  if (SystemShared(volume, layout, shared, track, r, r)) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  FreeChain(layout, file, fat);
  fat.Write(image, disk, result);
  entry[hu::kModeAt] = hu::kDeleted;
  Touch(result, track, r, hu::kSectorN);
  return true;
}

bool NewHu(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
           FsWriteResult& result) {
  if (media != FsMedia::k2D && media != FsMedia::k2HD) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  const hu::Layout& layout = media == FsMedia::k2D ? hu::k2D : hu::k2HD;
  const BlankGeometry geometry{layout.tracks, layout.sectorsPerTrack, hu::kSectorN,
                               layout.mediaType};
  if (!BlankDisk(geometry, name, kFormatFill, image)) {
    image.clear();
    return Refuse(result, FsWriteRefusal::kNameTooLong);
  }
  for (int s = 0; s < layout.fatSectors; ++s) {
    unsigned char* fat =
        image.data() + BlankSectorOffset(geometry, layout.fatTrack, layout.fatFirstR + s);
    std::fill(fat, fat + hu::kSectorBytes, 0x00);
  }
  // The low bits of cluster c's entry in the blank image.
  const auto fatByte = [&image, &geometry, &layout](int c) -> unsigned char& {
    const std::ptrdiff_t at = hu::FatLowAt(layout, c);
    const std::int64_t sector = BlankSectorOffset(
        geometry, layout.fatTrack, layout.fatFirstR + static_cast<int>(at / hu::kSectorBytes));
    return image[static_cast<std::size_t>(sector + at % hu::kSectorBytes)];
  };
  // The file system's own clusters as a chain: 0x01, then 0x8F (a last cluster of 16 sectors).
  fatByte(0) = hu::kFirstReservedNext;
  for (int c = 1; c < layout.reservedClusters; ++c) {
    fatByte(c) = hu::kFullLastCode;
  }
  // The entries past the disk's clusters, as the machine leaves them: 0x8F (2D: the sector's
  // bytes to its end; 2HD: the low halves up to 256 clusters).
  const int entries = layout.fatSectors == 1 ? hu::kSectorBytes : hu::kFatHalf * layout.fatSectors;
  for (int c = layout.clusters; c < entries; ++c) {
    fatByte(c) = hu::kFullLastCode;
  }
  for (int s = 0; s < hu::kDirectorySectors; ++s) {
    unsigned char* directory = image.data() + BlankSectorOffset(geometry, layout.directoryTrack,
                                                                layout.directoryFirstR + s);
    std::fill(directory, directory + hu::kSectorBytes, hu::kEndOfDirectory);
  }
  return true;
}
