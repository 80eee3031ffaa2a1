// MS-DOS FAT12: the layout from the boot sector's parameters, or from the FAT's media byte
// and a standard geometry where the boot sector has none; the directory tree, each file's
// chain, and what is wrong with them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "fs/fat12_layout.h"
#include "fs/kinds.h"

namespace {

constexpr int kEntryBytes = 32;
constexpr int kAttrVolumeLabel = 0x08;
constexpr int kAttrDirectory = 0x10;
// A VFAT long-name piece: read only, hidden, system and label at once, as no 8.3 entry is.
constexpr int kAttrLongName = 0x0F;
constexpr int kAttrLongNameMask = 0x3F;
constexpr int kFirstReserved = 0xFF0;
constexpr int kFirstEnd = 0xFF8;
// DOS's paths of 64 characters hold fewer levels; a deeper tree is not read further.
constexpr int kMaxDepth = 32;
constexpr int kNoOwner = -1;

int SizeCode(int bytes) {
  int n = 0;
  while (n < 7 && (128 << n) != bytes) {
    ++n;
  }
  return n;
}

int Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::int64_t Le32(const unsigned char* p) {
  return static_cast<std::int64_t>(p[0]) | (static_cast<std::int64_t>(p[1]) << 8) |
         (static_cast<std::int64_t>(p[2]) << 16) | (static_cast<std::int64_t>(p[3]) << 24);
}

// The size code of the first record numbered 1 on track 0, or -1.
int BootSizeCode(const DiskSectors& disk) {
  if (disk.tracks.empty()) {
    return -1;
  }
  for (const SectorPlace& place : disk.tracks[0]) {
    if (place.r == 1) {
      // A boot sector holds 128 to 16,384 bytes; any other size code is no boot sector's.
      return place.n <= 7 ? place.n : -1;
    }
  }
  return -1;
}

// Whether track 0 holds sectors 1..spt of size code n and no sector spt + 1 of that size.
bool TrackZeroFits(const DiskSectors& disk, int sectorsPerTrack, int n) {
  for (int r = 1; r <= sectorsPerTrack; ++r) {
    if (FindSector(disk, 0, r, n) == nullptr) {
      return false;
    }
  }
  return FindSector(disk, 0, sectorsPerTrack + 1, n) == nullptr;
}

FsFault& AddFault(FsVolume& volume, FsFaultKind kind, int file, std::int64_t unit) {
  FsFault fault;
  fault.kind = kind;
  fault.file = file;
  fault.unit = unit;
  volume.faults.push_back(fault);
  return volume.faults.back();
}

void AddMisfit(FsVolume& volume, FsMisfit misfit) {
  FsFault fault;
  fault.kind = FsFaultKind::kMisfit;
  fault.misfit = misfit;
  volume.faults.push_back(fault);
}

FsDate DateOf(int date, int time) {
  FsDate d;
  if (date == 0 && time == 0) {
    return d;  // DOS 1's entries, and many tools', hold no date
  }
  d.year = 1980 + (date >> 9);
  d.month = (date >> 5) & 0x0F;
  d.day = date & 0x1F;
  d.hour = time >> 11;
  d.minute = (time >> 5) & 0x3F;
  d.second = (time & 0x1F) * 2;
  return d;
}

// "NAME.EXT" from an entry's eleven bytes, padding trimmed; a first byte 0x05 stands for 0xE5,
// a lead byte of Shift_JIS that the deleted mark would otherwise take.
std::string NameOf(const unsigned char* entry) {
  std::string base(reinterpret_cast<const char*>(entry), 8);
  std::string ext(reinterpret_cast<const char*>(entry + 8), 3);
  if (static_cast<unsigned char>(base[0]) == 0x05) {
    base[0] = static_cast<char>(0xE5);
  }
  while (!base.empty() && base.back() == ' ') {
    base.pop_back();
  }
  while (!ext.empty() && ext.back() == ' ') {
    ext.pop_back();
  }
  return ext.empty() ? base : base + "." + ext;
}

bool IsDotEntry(const unsigned char* entry) {
  static const char kDot[] = ".          ";
  static const char kDotDot[] = "..         ";
  const std::string name(reinterpret_cast<const char*>(entry), 11);
  return name == kDot || name == kDotDot;
}

class Fat12Reader {
 public:
  Fat12Reader(const DiskSectors& disk, const FatLayout& layout, FsVolume& volume)
      : disk_(disk), l_(layout), n_(SizeCode(layout.bytesPerSector)), volume_(volume) {}

  // The track and R of logical sector `sector`; false when it lies past the D88's tracks.
  bool Where(std::int64_t sector, int& track, int& r) const {
    const std::int64_t t = sector / l_.sectorsPerTrack;
    if (sector < 0 || t >= d88::kTrackCount) {
      return false;
    }
    track = static_cast<int>(t);
    r = static_cast<int>(sector % l_.sectorsPerTrack) + 1;
    return true;
  }

  const unsigned char* Sector(std::int64_t sector) const {
    int track = 0;
    int r = 0;
    return Where(sector, track, r) ? SectorData(disk_, track, r, n_) : nullptr;
  }

  void AddMissing(std::int64_t sector, int file) {
    int track = 0;
    int r = 0;
    FsFault fault;
    fault.kind = FsFaultKind::kSectorMissing;
    fault.file = file;
    if (Where(sector, track, r)) {
      fault.unit = r;
      fault.copy = track;
    }
    volume_.faults.push_back(fault);
  }

  // The bytes of logical sectors first .. first + count - 1; a missing one reads as zeros and
  // is a fault of `file` (-1: of the disk's own areas).
  std::vector<unsigned char> ReadSectors(std::int64_t first, std::int64_t count, int file) {
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(count * l_.bytesPerSector));
    for (std::int64_t s = first; s < first + count; ++s) {
      const unsigned char* data = Sector(s);
      if (data == nullptr) {
        AddMissing(s, file);
        bytes.insert(bytes.end(), static_cast<std::size_t>(l_.bytesPerSector), 0);
      } else {
        bytes.insert(bytes.end(), data, data + l_.bytesPerSector);
      }
    }
    return bytes;
  }

  bool SectorsPresent(std::int64_t first, std::int64_t count) const {
    for (std::int64_t s = first; s < first + count; ++s) {
      if (Sector(s) == nullptr) {
        return false;
      }
    }
    return true;
  }

  // Whether each FAT copy opens with the media byte and 0xFF 0xFF, as FORMAT writes clusters
  // 0 and 1.
  bool FatCopiesOpenWithMedia() const {
    for (int copy = 0; copy < l_.fatCount; ++copy) {
      const unsigned char* first =
          Sector(l_.reservedSectors + static_cast<std::int64_t>(copy) * l_.sectorsPerFat);
      if (first == nullptr || first[0] != l_.media || first[1] != 0xFF || first[2] != 0xFF) {
        return false;
      }
    }
    return true;
  }

  // Whether every entry of the root directory in use looks as DOS writes one: no control
  // byte in its name, no attribute bit DOS leaves unused, its first cluster on the disk.
  bool RootDirectoryIsSane() const {
    const std::int64_t maxCluster = ClusterCount(l_) + 1;
    for (int i = 0; i < l_.rootEntries; ++i) {
      const unsigned char* sector =
          Sector(FirstRootSector(l_) + i * kEntryBytes / l_.bytesPerSector);
      if (sector == nullptr) {
        return false;
      }
      const unsigned char* e = sector + (i * kEntryBytes) % l_.bytesPerSector;
      if (e[0] == 0x00) {
        return true;
      }
      if (e[0] == 0xE5 || (e[11] & kAttrLongNameMask) == kAttrLongName) {
        continue;
      }
      for (int k = 0; k < 11; ++k) {
        if (e[k] < 0x20 && !(k == 0 && e[k] == 0x05)) {
          return false;
        }
      }
      const int cluster = Le16(e + 0x1A);
      if ((e[11] & 0xC0) != 0 || cluster == 1 || cluster > maxCluster) {
        return false;
      }
    }
    return true;
  }

  void ReadAll() {
    clusterCount_ = ClusterCount(l_);
    maxCluster_ = clusterCount_ + 1;
    owner_.assign(static_cast<std::size_t>(maxCluster_ + 1), kNoOwner);
    stamp_.assign(static_cast<std::size_t>(maxCluster_ + 1), -1);

    fat_ = ReadSectors(l_.reservedSectors, l_.sectorsPerFat, -1);
    for (int copy = 1; copy < l_.fatCount; ++copy) {
      const std::vector<unsigned char> other =
          ReadSectors(l_.reservedSectors + static_cast<std::int64_t>(copy) * l_.sectorsPerFat,
                      l_.sectorsPerFat, -1);
      for (std::size_t i = 0; i < other.size() && i < fat_.size(); ++i) {
        if (other[i] != fat_[i]) {
          FsFault fault;
          fault.kind = FsFaultKind::kFatCopiesDisagree;
          fault.copy = copy;
          fault.found = static_cast<std::int64_t>(i);
          volume_.faults.push_back(fault);
          break;
        }
      }
    }

    const std::vector<unsigned char> root = ReadSectors(FirstRootSector(l_), RootSectors(l_), -1);
    ReadDirectory(root, static_cast<std::size_t>(l_.rootEntries), -1, 0);

    for (std::int64_t c = 2; c <= maxCluster_; ++c) {
      const int v = Entry(c);
      if (v == 0) {
        ++volume_.freeUnits;
      } else if (owner_[static_cast<std::size_t>(c)] == kNoOwner &&
                 (v < kFirstReserved || v >= kFirstEnd)) {
        AddFault(volume_, FsFaultKind::kLostUnit, -1, c);
      }
    }
    volume_.freeBytes = volume_.freeUnits * volume_.unitBytes;
  }

 private:
  // FAT entry `k`: 12 bits, two entries in three bytes, the even one in the low bits.
  int Entry(std::int64_t k) const {
    if (k < 0 || static_cast<std::size_t>(k + k / 2) + 1 >= fat_.size()) {
      return 0;
    }
    const std::size_t at = static_cast<std::size_t>(k + k / 2);
    const int pair = fat_[at] | (fat_[at + 1] << 8);
    return (k & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
  }

  bool IsAncestor(int directory, int file) const {
    for (int p = file; p >= 0; p = volume_.files[static_cast<std::size_t>(p)].parent) {
      if (p == directory) {
        return true;
      }
    }
    return false;
  }

  // Whether the walk of file `f` may take cluster `c`: on the disk, not met before on this
  // walk, and marked in use. Else the fault, and the chain is broken.
  bool MayTake(int f, std::int64_t c) {
    FsFile& file = volume_.files[static_cast<std::size_t>(f)];
    FsFaultKind fault = FsFaultKind::kChainOutOfRange;
    if (c >= 2 && c <= maxCluster_) {
      const int next = Entry(c);
      if (stamp_[static_cast<std::size_t>(c)] == walk_) {
        fault = FsFaultKind::kChainLoop;
      } else if (next == 0 || (next >= kFirstReserved && next < kFirstEnd)) {
        fault = FsFaultKind::kChainOnFreeUnit;
      } else {
        stamp_[static_cast<std::size_t>(c)] = walk_;
        return true;
      }
    }
    AddFault(volume_, fault, f, c);
    file.chainBroken = true;
    return false;
  }

  // Cluster `c` held by file `f`; a cluster another holds already is a cross-link, told once
  // a walk, as the chains then share their tails.
  void Take(int f, std::int64_t c, bool& crossLinked) {
    int& owner = owner_[static_cast<std::size_t>(c)];
    if (owner == kNoOwner) {
      owner = f;
    } else if (!crossLinked) {
      AddFault(volume_, FsFaultKind::kCrossLink, f, c).otherFile = owner;
      crossLinked = true;
    }
    volume_.files[static_cast<std::size_t>(f)].units.push_back(c);
  }

  // The sectors of cluster `c`: a directory's bytes into `contents`, a file's pieces while
  // `remaining` bytes of its size are left.
  void TakeSectors(int f, std::int64_t c, std::int64_t& remaining,
                   std::vector<unsigned char>* contents) {
    FsFile& file = volume_.files[static_cast<std::size_t>(f)];
    const std::int64_t first = FirstDataSector(l_) + (c - 2) * l_.sectorsPerCluster;
    for (std::int64_t s = first; s < first + l_.sectorsPerCluster; ++s) {
      if (contents != nullptr) {
        const std::vector<unsigned char> bytes = ReadSectors(s, 1, f);
        contents->insert(contents->end(), bytes.begin(), bytes.end());
        continue;
      }
      if (remaining == 0) {
        return;
      }
      FsPiece piece;
      static_cast<void>(Where(s, piece.track, piece.r));  // a sane layout ends within the disk
      piece.n = n_;
      piece.length =
          static_cast<int>(remaining < l_.bytesPerSector ? remaining : l_.bytesPerSector);
      if (Sector(s) == nullptr) {
        AddMissing(s, f);
      }
      file.pieces.push_back(piece);
      remaining -= piece.length;
    }
  }

  // Walks the chain of file `f` from `start`, bounded by the cluster count, taking its
  // clusters as units and, for a file, its sectors as pieces up to its size. Directories
  // get the bytes of their clusters in `contents`.
  void WalkChain(int f, std::int64_t start, std::vector<unsigned char>* contents) {
    const std::int64_t size = volume_.files[static_cast<std::size_t>(f)].size;
    std::int64_t remaining = contents != nullptr ? 0 : size;
    bool crossLinked = false;
    ++walk_;
    std::int64_t c = start;
    for (std::int64_t steps = 0; steps <= clusterCount_ && MayTake(f, c); ++steps) {
      Take(f, c, crossLinked);
      TakeSectors(f, c, remaining, contents);
      const int next = Entry(c);
      if (next >= kFirstEnd) {
        break;
      }
      c = next;
    }
    if (remaining > 0 && !volume_.files[static_cast<std::size_t>(f)].chainBroken) {
      FsFault& fault = AddFault(volume_, FsFaultKind::kChainEndsEarly, f, -1);
      fault.expected = size;
      fault.found = size - remaining;
      volume_.files[static_cast<std::size_t>(f)].chainBroken = true;
    }
  }

  // The file of entry `e`, the `index`th of directory `parent`.
  static FsFile FileOf(const unsigned char* e, std::size_t index, int parent) {
    FsFile file;
    file.name = NameOf(e);
    file.parent = parent;
    file.attributes = e[11];
    file.type = (e[11] & kAttrDirectory) != 0 ? FsFileType::kDirectory : FsFileType::kFile;
    file.size = file.type == FsFileType::kDirectory ? 0 : Le32(e + 0x1C);
    file.date = DateOf(Le16(e + 0x18), Le16(e + 0x16));
    file.directoryIndex = static_cast<int>(index);
    return file;
  }

  // Directory `f`, entry of `parent`, from cluster `start`: read unless its first cluster is
  // the root's (0) or one already read, a loop or a cross-link.
  void ReadSubdirectory(int f, std::int64_t start, int parent, int depth) {
    const int holder = start == 0 ? kNoOwner : owner_[static_cast<std::size_t>(start)];
    if (start == 0 || holder != kNoOwner) {
      if (start == 0 || IsAncestor(holder, parent)) {
        AddFault(volume_, FsFaultKind::kDirectoryLoop, f, start);
      } else {
        AddFault(volume_, FsFaultKind::kCrossLink, f, start).otherFile = holder;
      }
      volume_.files[static_cast<std::size_t>(f)].chainBroken = true;
      return;
    }
    std::vector<unsigned char> contents;
    WalkChain(f, start, &contents);
    if (depth + 1 > kMaxDepth) {
      AddFault(volume_, FsFaultKind::kDirectoryTooDeep, f, start);
      return;
    }
    ReadDirectory(contents, contents.size() / kEntryBytes, f, depth + 1);
  }

  // One entry in use: the volume label, or a file with its chain, or a directory and its
  // files after it.
  void ReadEntry(const unsigned char* e, std::size_t index, int parent, int depth) {
    if ((e[11] & (kAttrVolumeLabel | kAttrDirectory)) == kAttrVolumeLabel) {
      if (parent < 0 && volume_.label.empty()) {
        const std::string raw(reinterpret_cast<const char*>(e), 11);
        volume_.label = raw.substr(0, raw.find_last_not_of(' ') + 1);
      }
      return;
    }
    const int f = static_cast<int>(volume_.files.size());
    volume_.files.push_back(FileOf(e, index, parent));
    FsFile& file = volume_.files.back();
    const std::int64_t start = Le16(e + 0x1A);
    if (start == 1 || start > maxCluster_) {
      AddFault(volume_, FsFaultKind::kEntryOutOfRange, f, -1).found = start;
      file.chainBroken = true;
    } else if (file.type == FsFileType::kDirectory) {
      ReadSubdirectory(f, start, parent, depth);
    } else if (start != 0) {
      WalkChain(f, start, nullptr);
    } else if (file.size > 0) {
      FsFault& fault = AddFault(volume_, FsFaultKind::kChainEndsEarly, f, -1);
      fault.expected = file.size;
      fault.found = 0;
      file.chainBroken = true;
    }
  }

  // The entries of one directory, `room` at most, each file added after its parent and a
  // subdirectory's files right after it.
  void ReadDirectory(const std::vector<unsigned char>& bytes, std::size_t room, int parent,
                     int depth) {
    const std::size_t count = bytes.size() / kEntryBytes < room ? bytes.size() / kEntryBytes : room;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* e = bytes.data() + i * kEntryBytes;
      if (e[0] == 0x00) {
        return;  // the end of the directory: DOS reads no further
      }
      if (e[0] != 0xE5 && (e[11] & kAttrLongNameMask) != kAttrLongName && !IsDotEntry(e)) {
        ReadEntry(e, i, parent, depth);
      }
    }
  }

  const DiskSectors& disk_;
  FatLayout l_;
  int n_;
  FsVolume& volume_;
  std::int64_t clusterCount_ = 0;
  std::int64_t maxCluster_ = 1;
  std::vector<unsigned char> fat_;
  std::vector<int> owner_;  // the file holding each cluster, or kNoOwner
  std::vector<int> stamp_;  // the walk that last passed each cluster, to find loops
  int walk_ = 0;
};

bool HasSectors(const DiskSectors& disk, int track) {
  return track >= 0 && static_cast<std::size_t>(track) < disk.tracks.size() &&
         !disk.tracks[static_cast<std::size_t>(track)].empty();
}

// The one standard layout whose geometry track 0 shows and whose media byte opens the FAT,
// or null. Without `needMedia` (forced, the media byte no help), the layout whose last track
// is the disk's last, as 360 KB and 720 KB share their tracks' shape.
const FatLayout* StandardLayoutOf(const DiskSectors& disk, int bootN, bool needMedia) {
  int count = 0;
  const StandardFatLayout* standard = StandardFatLayouts(count);
  const FatLayout* found = nullptr;
  for (int i = 0; i < count; ++i) {
    const FatLayout& l = standard[i].layout;
    const int n = SizeCode(l.bytesPerSector);
    if (n != bootN || !TrackZeroFits(disk, l.sectorsPerTrack, n)) {
      continue;
    }
    const unsigned char* fat = SectorData(disk, 0, 2, n);  // logical sector 1
    const int tracks = standard[i].cylinders * l.heads;
    if (needMedia ? fat == nullptr || fat[0] != l.media || fat[1] != 0xFF || fat[2] != 0xFF
                  : !HasSectors(disk, tracks - 1) || HasSectors(disk, tracks)) {
      continue;
    }
    if (found != nullptr) {
      return nullptr;
    }
    found = &l;
  }
  return found;
}

}  // namespace

bool ChooseFat12Layout(const DiskSectors& disk, bool forced, FatLayout& layout,
                       FatLayoutSource& source) {
  const int bootN = BootSizeCode(disk);
  const unsigned char* boot = bootN < 0 ? nullptr : SectorData(disk, 0, 1, bootN);
  const int bootBytes = bootN < 0 ? 0 : 128 << bootN;
  source = FatLayoutSource::kNone;
  const bool parameters = ReadBootParameters(boot, bootBytes, layout) && IsSaneLayout(layout);
  if (parameters && OpensWithJump(boot, bootBytes) && layout.bytesPerSector == bootBytes) {
    source = FatLayoutSource::kBootSector;
  } else if (const FatLayout* standard = StandardLayoutOf(disk, bootN, true)) {
    layout = *standard;
    source = FatLayoutSource::kMediaByte;
  } else if (forced && parameters) {
    // Forced: the parameters however they open, else the standard layout of track 0's shape.
    source = FatLayoutSource::kForcedParameters;
  } else if (const FatLayout* byGeometry =
                 forced ? StandardLayoutOf(disk, bootN, false) : nullptr) {
    layout = *byGeometry;
    source = FatLayoutSource::kForcedGeometry;
  }
  return source != FatLayoutSource::kNone;  // none: nothing to read the disk by
}

bool MountFat12(const DiskSectors& disk, bool forced, FsVolume& volume) {
  const int bootN = BootSizeCode(disk);
  FatLayout layout;
  FatLayoutSource source = FatLayoutSource::kNone;
  if (!ChooseFat12Layout(disk, forced, layout, source)) {
    if (forced && source == FatLayoutSource::kNone) {
      AddMisfit(volume, FsMisfit::kNoBootParameters);
    }
    return false;
  }
  const bool byMediaByte =
      source == FatLayoutSource::kMediaByte || source == FatLayoutSource::kForcedGeometry;
  if (source == FatLayoutSource::kBootSector) {
    volume.basis = FsBasis::kBootSector;
  } else if (source == FatLayoutSource::kMediaByte) {
    volume.basis = FsBasis::kMediaByte;
  } else {
    AddMisfit(volume, FsMisfit::kNoBootParameters);
  }

  Fat12Reader reader(disk, layout, volume);
  const int n = SizeCode(layout.bytesPerSector);
  bool fits = true;
  const auto check = [&](bool holds, FsMisfit misfit) {
    if (!holds) {
      fits = false;
      if (forced) {
        AddMisfit(volume, misfit);
      }
    }
  };
  check(n == bootN && TrackZeroFits(disk, layout.sectorsPerTrack, n), FsMisfit::kGeometry);
  check(reader.SectorsPresent(0, FirstDataSector(layout)), FsMisfit::kSystemTrackMissing);
  check(reader.FatCopiesOpenWithMedia(), FsMisfit::kBadMediaByte);
  // Without parameters, the FAT's first three bytes are little to go by: the root directory
  // must look as DOS writes one too.
  check(!byMediaByte || reader.RootDirectoryIsSane(), FsMisfit::kDirectory);
  if (!fits && !forced) {
    return false;
  }

  volume.nameSet = FsNameSet::kShiftJis;
  volume.sectorSize = layout.bytesPerSector;
  volume.sectorsPerTrack = layout.sectorsPerTrack;
  volume.tracks =
      static_cast<int>((layout.totalSectors + layout.sectorsPerTrack - 1) / layout.sectorsPerTrack);
  volume.copies = layout.fatCount;
  volume.unitBytes = layout.bytesPerSector * layout.sectorsPerCluster;
  volume.totalUnits = ClusterCount(layout);
  volume.directoryEntries = layout.rootEntries;
  reader.ReadAll();
  return fits;
}
