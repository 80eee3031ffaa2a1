// CP/M written: files of user area 0 put, replaced and removed, blocks allocated as the BDOS
// allocates them, a file's extents as many directory entries as its blocks need; and a blank
// disk formatted with 0xE5 throughout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "fs/blank_disk.h"
#include "fs/cpm.h"
#include "fs/cpm_geometry.h"
#include "fs/cpm_layout.h"
#include "fs/kinds_write.h"
#include "fs/shared_sectors.h"

namespace {

constexpr int kEntryBytes = 32;
constexpr int kRecordBytes = 128;
constexpr int kRecordsPerExtent = 128;
constexpr int kMaxExtentNumber = 0x7FF;  // S2's six bits and EX's five
constexpr unsigned char kUnused = 0xE5;  // a free entry, and what formatting writes everywhere
constexpr unsigned char kEndOfText = 0x1A;
constexpr std::int64_t kMaxBlocks = 65536;  // what an entry's 16-bit block numbers reach

bool Refuse(FsWriteResult& result, FsWriteRefusal why, int at = -1) {
  result.refusal = why;
  result.at = at;
  return false;
}

// The bytes CP/M takes in a stored name: printable ASCII without the high bit (an
// attribute's), upper case, none of the delimiters its command line parses.
bool IsCpmNameByte(unsigned char c) {
  static const std::string kBarred = "<>.,;:=?*[]";
  return c > 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z') &&
         kBarred.find(static_cast<char>(c)) == std::string::npos;
}

// The eleven name bytes of "NAME.TYP": a name of 1..8 bytes, a type of 0..3.
bool NameField(const std::string& name, unsigned char (&field)[11], FsWriteResult& result) {
  std::fill(field, field + 11, static_cast<unsigned char>(' '));
  int part = 0;
  int used = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const int at = static_cast<int>(i);
    if (c == '.') {
      if (part != 0 || used == 0 || i + 1 == name.size()) {
        return Refuse(result, FsWriteRefusal::kNameCharacters, at);
      }
      part = 1;
      used = 0;
      continue;
    }
    if (!IsCpmNameByte(c)) {
      return Refuse(result, FsWriteRefusal::kNameCharacters, at);
    }
    if (used == (part == 0 ? 8 : 3)) {
      return Refuse(result, FsWriteRefusal::kNameTooLong, at);
    }
    field[(part == 0 ? 0 : 8) + used] = c;
    ++used;
  }
  if (part == 0 && used == 0) {
    return Refuse(result, FsWriteRefusal::kNameCharacters, 0);
  }
  return true;
}

// The layout the volume was read by: the given one, or the built-in one of its name.
const CpmLayout* LayoutOf(const FsVolume& volume, const CpmLayout* given) {
  if (volume.kind != FsKind::kCpm) {
    return nullptr;
  }
  if (given != nullptr) {
    return given;
  }
  for (const CpmLayout& layout : BuiltInCpmLayouts()) {
    if (layout.name == volume.layoutName) {
      return &layout;
    }
  }
  return nullptr;
}

// The faults that stop a write without force: an empty directory, which detection does not
// take for CP/M, is no fault to write into.
bool HasFaults(const FsVolume& volume) {
  return std::any_of(volume.faults.begin(), volume.faults.end(), [](const FsFault& fault) {
    return !(fault.kind == FsFaultKind::kMisfit && fault.misfit == FsMisfit::kNoFiles);
  });
}

// The writes of one change into the file system's sectors, staged and made only when every
// sector is there.
class CpmWriter {
 public:
  CpmWriter(unsigned char* image, const DiskSectors& disk, const CpmGeometry& g)
      : image_(image), disk_(disk), g_(g), bytes_(g.layout->sectorSize) {}

  const SectorPlace* Place(std::int64_t index) const {
    const CpmSectorAt at = CpmLocate(g_, index);
    return FindSector(disk_, at.track, at.r, g_.n);
  }

  int DirectorySectors() const { return (g_.layout->maxDir * kEntryBytes + bytes_ - 1) / bytes_; }

  bool LoadDirectory() {
    directory_.clear();
    for (int s = 0; s < DirectorySectors(); ++s) {
      const SectorPlace* place = Place(s);
      if (place == nullptr) {
        return false;
      }
      directory_.insert(directory_.end(), disk_.image + place->dataStart,
                        disk_.image + place->dataStart + bytes_);
    }
    directory_.resize(static_cast<std::size_t>(g_.layout->maxDir) * kEntryBytes);
    return true;
  }

  unsigned char* Entry(int i) {
    return directory_.data() + static_cast<std::size_t>(i) * kEntryBytes;
  }

  // Whether entry `i` is of user `user` and the stored name `name` (attribute bits aside).
  bool IsOf(int i, int user, const unsigned char* name) {
    const unsigned char* e = Entry(i);
    for (int k = 0; k < 11; ++k) {
      if ((e[1 + k] & 0x7F) != (name[k] & 0x7F)) {
        return false;
      }
    }
    return e[0] == user;
  }

  // Marks every entry of the file whose first entry is `first` unused.
  void Erase(int first) {
    unsigned char name[11];
    std::memcpy(name, Entry(first) + 1, 11);
    const int user = Entry(first)[0];
    for (int i = 0; i < g_.layout->maxDir; ++i) {
      if (IsOf(i, user, name)) {
        Entry(i)[0] = kUnused;
      }
    }
  }

  // The allocation vector as the BDOS builds it at log-in: the directory's blocks, and every
  // block an entry of a user area (0..31) holds; CP/M 3 keeps passwords in 16..31.
  std::vector<bool> Allocation() {
    std::vector<bool> used(static_cast<std::size_t>(g_.totalBlocks), false);
    for (int b = 0; b < g_.dirBlocks && b < g_.totalBlocks; ++b) {
      used[static_cast<std::size_t>(b)] = true;
    }
    for (int i = 0; i < g_.layout->maxDir; ++i) {
      const unsigned char* e = Entry(i);
      if (e[0] > 31 || (e[0] > 15 && g_.layout->os == CpmOs::k3)) {
        continue;
      }
      for (int k = 0; k < g_.pointers; ++k) {
        const std::int64_t b = g_.wide ? e[16 + 2 * k] | (e[17 + 2 * k] << 8) : e[16 + k];
        if (b > 0 && b < g_.totalBlocks) {
          used[static_cast<std::size_t>(b)] = true;
        }
      }
    }
    return used;
  }

  // The first `wanted` unused entries, as the BDOS takes them, in directory order.
  std::vector<int> UnusedEntries(std::int64_t wanted) {
    std::vector<int> entries;
    for (int i = 0; i < g_.layout->maxDir && static_cast<std::int64_t>(entries.size()) < wanted;
         ++i) {
      if (Entry(i)[0] == kUnused) {
        entries.push_back(i);
      }
    }
    return entries;
  }

  void StageDirectory() {
    for (int s = 0; s < DirectorySectors(); ++s) {
      std::vector<unsigned char> sector(static_cast<std::size_t>(bytes_), kUnused);
      const std::size_t from = static_cast<std::size_t>(s) * static_cast<std::size_t>(bytes_);
      const std::size_t length = std::min(sector.size(), directory_.size() - from);
      const SectorPlace* place = Place(s);
      if (place != nullptr && length < sector.size()) {
        // A directory sector's bytes past maxdir's entries keep what they held.
        std::copy(disk_.image + place->dataStart, disk_.image + place->dataStart + bytes_,
                  sector.begin());
      }
      std::copy(directory_.begin() + static_cast<std::ptrdiff_t>(from),
                directory_.begin() + static_cast<std::ptrdiff_t>(from + length), sector.begin());
      staged_[s] = sector;
    }
  }

  // The file's bytes into its blocks, the last sector filled up with 0x1A; a block's sectors
  // past the file's end keep what they held.
  void StageData(const std::vector<std::int64_t>& blocks, const std::vector<unsigned char>& data) {
    const std::int64_t size = static_cast<std::int64_t>(data.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      for (int s = 0; s < g_.sectorsPerBlock; ++s) {
        const std::int64_t from = (static_cast<std::int64_t>(k) * g_.sectorsPerBlock + s) * bytes_;
        if (from >= size) {
          return;
        }
        std::vector<unsigned char> sector(static_cast<std::size_t>(bytes_), kEndOfText);
        const std::int64_t length = std::min<std::int64_t>(bytes_, size - from);
        std::copy(data.begin() + from, data.begin() + from + length, sector.begin());
        staged_[blocks[k] * g_.sectorsPerBlock + s] = sector;
      }
    }
  }

  // Whether a staged write would change another sector's bytes that matter, the track table
  // pointing two tracks at the same bytes: a data sector shared at all, or a directory sector
  // shared while a file of `volume` lies on a shared sector.
  bool ChangesAnother(const FsVolume& volume) const {
    const std::set<std::pair<int, int>> shared = SharedSectors(disk_);
    bool directory = false;
    bool data = false;
    for (const auto& [index, bytes] : staged_) {
      const CpmSectorAt at = CpmLocate(g_, index);
      if (AnyShared(shared, at.track, at.r, at.r)) {
        (index < DirectorySectors() ? directory : data) = true;
      }
    }
    return data || (directory && PiecesOnShared(volume, shared));
  }

  // Writes what is staged, or nothing when a sector is missing or a write would change another
  // sector; each sector changed touched.
  bool Commit(const FsVolume& volume, FsWriteResult& result) {
    if (ChangesAnother(volume)) {
      return Refuse(result, FsWriteRefusal::kNotWritable);
    }
    for (const auto& [index, bytes] : staged_) {
      if (Place(index) == nullptr) {
        return Refuse(result, FsWriteRefusal::kSectorMissing);
      }
    }
    for (const auto& [index, bytes] : staged_) {
      const SectorPlace* place = Place(index);
      unsigned char* to = image_ + place->dataStart;
      if (std::memcmp(to, bytes.data(), bytes.size()) != 0) {
        std::memcpy(to, bytes.data(), bytes.size());
        const CpmSectorAt at = CpmLocate(g_, index);
        result.touched.push_back(FsPiece{at.track, at.r, g_.n, bytes_});
      }
    }
    return true;
  }

 private:
  unsigned char* image_;
  const DiskSectors& disk_;
  const CpmGeometry& g_;
  int bytes_;
  std::vector<unsigned char> directory_;
  std::map<std::int64_t, std::vector<unsigned char>> staged_;
};

// Byte 13 of the last extent: the last record's bytes (0 for a whole one), as CP/M 3 counts
// them and cpmtools writes them on every layout; CP/M 2.2's BDOS ignores the byte and reads
// whole records, the last filled up with 0x1A. ISX counts the record's unused bytes.
int LastRecordByte(CpmOs os, std::int64_t size) {
  const int tail = static_cast<int>(size % kRecordBytes);
  return tail == 0 || os != CpmOs::kIsx ? tail : kRecordBytes - tail;
}

// The BDOS's rule: each block the first free one in the allocation vector; `wanted` of them
// at most, and the count of free ones.
std::vector<std::int64_t> FirstFree(const std::vector<bool>& used, std::int64_t wanted,
                                    std::int64_t& available) {
  std::vector<std::int64_t> blocks;
  available = 0;
  for (std::size_t b = 0; b < used.size(); ++b) {
    if (!used[b]) {
      ++available;
      if (static_cast<std::int64_t>(blocks.size()) < wanted) {
        blocks.push_back(static_cast<std::int64_t>(b));
      }
    }
  }
  return blocks;
}

// One directory entry of a file: its logical extent number (EX and S2), the records of that
// extent (RC), byte 13, and the first of the file's blocks it holds.
struct Extent {
  std::int64_t number = 0;
  int records = 0;
  int lastRecordBytes = 0;
  std::size_t firstBlock = 0;
};

void WriteExtent(const CpmGeometry& g, const unsigned char (&field)[11], int attributes,
                 const Extent& x, const std::vector<std::int64_t>& blocks, unsigned char* e) {
  std::fill(e, e + kEntryBytes, 0);  // user 0
  for (int k = 0; k < 11; ++k) {
    const int bit = k < 8 ? 1 << (kCpmNameAttributeShift + k) : 1 << (k - 8);
    e[1 + k] = static_cast<unsigned char>(field[k] | ((attributes & bit) != 0 ? 0x80 : 0));
  }
  e[12] = static_cast<unsigned char>(x.number & 0x1F);
  e[13] = static_cast<unsigned char>(x.lastRecordBytes);
  e[14] = static_cast<unsigned char>(x.number >> 5);
  e[15] = static_cast<unsigned char>(x.records);
  for (int k = 0; k < g.blocksPerEntry; ++k) {
    const std::size_t at = x.firstBlock + static_cast<std::size_t>(k);
    if (at >= blocks.size()) {
      break;
    }
    if (g.wide) {
      e[16 + 2 * k] = static_cast<unsigned char>(blocks[at] & 0xFF);
      e[17 + 2 * k] = static_cast<unsigned char>(blocks[at] >> 8);
    } else {
      e[16 + k] = static_cast<unsigned char>(blocks[at]);
    }
  }
}

// The D88 tracks a layout spans: those before the volume's offset, then its own.
std::int64_t D88Tracks(const CpmLayout& layout) {
  const std::int64_t before = layout.offset / layout.sectorSize;
  const std::int64_t own = static_cast<std::int64_t>(layout.tracks) * layout.sectorsPerTrack;
  return (before + own + layout.sectorsPerTrack - 1) / layout.sectorsPerTrack;
}

}  // namespace

bool PutCpm(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
            const CpmLayout* given, const FsNewFile& file, bool force, FsWriteResult& result) {
  const CpmLayout* layout = LayoutOf(volume, given);
  CpmGeometry g;
  if (layout == nullptr) {
    return Refuse(result, FsWriteRefusal::kNoFileSystem);
  }
  if (!CpmGeometryOf(*layout, g) || g.totalBlocks > kMaxBlocks) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  unsigned char field[11];
  if (!NameField(file.name, field, result)) {
    return false;
  }
  if (!force && HasFaults(volume)) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  const FsFile* old = nullptr;
  for (const FsFile& f : volume.files) {
    if (f.user == 0 && f.name == file.name) {
      old = &f;
    }
  }
  if (old != nullptr && (old->attributes & kCpmReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  const std::int64_t size = static_cast<std::int64_t>(file.data.size());
  const std::int64_t records = (size + kRecordBytes - 1) / kRecordBytes;
  if (records > std::int64_t{kMaxExtentNumber + 1} * kRecordsPerExtent) {
    return Refuse(result, FsWriteRefusal::kTooLarge);
  }

  CpmWriter writer(image, disk, g);
  if (!writer.LoadDirectory()) {
    return Refuse(result, FsWriteRefusal::kSectorMissing);
  }
  if (old != nullptr && old->directoryIndex >= 0 && old->directoryIndex < layout->maxDir) {
    writer.Erase(old->directoryIndex);  // so that a replacement of the same size fits
  }
  const std::int64_t needed = (size + layout->blockSize - 1) / layout->blockSize;
  std::int64_t available = 0;
  const std::vector<std::int64_t> blocks = FirstFree(writer.Allocation(), needed, available);
  if (static_cast<std::int64_t>(blocks.size()) < needed) {
    result.needed = needed;
    result.available = available;
    return Refuse(result, FsWriteRefusal::kNoRoom);
  }
  const std::int64_t entriesNeeded =
      std::max<std::int64_t>(1, (needed + g.blocksPerEntry - 1) / g.blocksPerEntry);
  const std::vector<int> entries = writer.UnusedEntries(entriesNeeded);
  if (static_cast<std::int64_t>(entries.size()) < entriesNeeded) {
    result.needed = entriesNeeded;
    result.available = static_cast<std::int64_t>(entries.size());
    return Refuse(result, FsWriteRefusal::kDirectoryFull);
  }
  // Entry j holds the blocks j * blocksPerEntry on and the logical extents j * E .. j * E +
  // E - 1; it records its last one and that extent's records, 128 but in the last entry.
  const std::int64_t perEntry = g.extentsPerEntry;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    Extent x;
    x.firstBlock = j * static_cast<std::size_t>(g.blocksPerEntry);
    if (j + 1 < entries.size()) {
      x.number = static_cast<std::int64_t>(j) * perEntry + perEntry - 1;
      x.records = kRecordsPerExtent;
    } else {
      x.number = records == 0 ? 0 : (records - 1) / kRecordsPerExtent;
      x.records = static_cast<int>(records - x.number * kRecordsPerExtent);
      x.lastRecordBytes = LastRecordByte(layout->os, size);
    }
    WriteExtent(g, field, file.attributes, x, blocks, writer.Entry(entries[j]));
  }
  writer.StageDirectory();
  writer.StageData(blocks, file.data);
  return writer.Commit(volume, result);
}

bool RemoveCpm(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
               const CpmLayout* given, int index, bool force, FsWriteResult& result) {
  const CpmLayout* layout = LayoutOf(volume, given);
  CpmGeometry g;
  if (layout == nullptr) {
    return Refuse(result, FsWriteRefusal::kNoFileSystem);
  }
  if (!CpmGeometryOf(*layout, g) || g.totalBlocks > kMaxBlocks || index < 0 ||
      static_cast<std::size_t>(index) >= volume.files.size()) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  const FsFile& f = volume.files[static_cast<std::size_t>(index)];
  if (f.directoryIndex < 0 || f.directoryIndex >= layout->maxDir) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  if (!force && HasFaults(volume)) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if ((f.attributes & kCpmReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  CpmWriter writer(image, disk, g);
  if (!writer.LoadDirectory()) {
    return Refuse(result, FsWriteRefusal::kSectorMissing);
  }
  writer.Erase(f.directoryIndex);  // the blocks are free once no entry holds them
  writer.StageDirectory();
  return writer.Commit(volume, result);
}

bool NewCpm(const CpmLayout* given, FsMedia media, const std::string& name,
            std::vector<unsigned char>& image, FsWriteResult& result) {
  const CpmLayout* layout = given;
  if (layout == nullptr) {
    // The built-in layout is a 2D disk's.
    if (media != FsMedia::k2D) {
      return Refuse(result, FsWriteRefusal::kBadMedia);
    }
    layout = &BuiltInCpmLayouts().front();
  }
  CpmGeometry g;
  if (!CpmGeometryOf(*layout, g)) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  if (name.size() > static_cast<std::size_t>(d88::kDiskNameSize)) {
    return Refuse(result, FsWriteRefusal::kNameTooLong);
  }
  const std::int64_t tracks = D88Tracks(*layout);
  if (tracks > d88::kTrackCount || g.n > 3) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  BlankGeometry blank;
  blank.tracks = static_cast<int>(tracks);
  blank.sectorsPerTrack = layout->sectorsPerTrack;
  blank.n = g.n;
  blank.mediaType = media == FsMedia::k2D    ? d88::kMedia2D
                    : media == FsMedia::k2DD ? d88::kMedia2DD
                                             : d88::kMedia2HD;
  // Every sector 0xE5, as CP/M's format programs leave a disk: the directory empty, the
  // system tracks as formatted.
  if (!BlankDisk(blank, name, kUnused, image)) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  return true;
}
