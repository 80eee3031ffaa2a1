// MS-DOS FAT12 written: files into the root directory (subdirectories are read, not written
// here), clusters allocated as MS-DOS allocates them, every FAT copy written the same, and a
// blank disk formatted as FORMAT leaves one.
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
#include "fs/fat12_layout.h"
#include "fs/kinds_write.h"
#include "fs/shared_sectors.h"

namespace {

constexpr int kEntryBytes = 32;
constexpr int kNameBytes = 8;
constexpr int kExtBytes = 3;
constexpr int kAttrReadOnly = 0x01;
constexpr int kAttrKept = 0x07;  // read-only, hidden, system: what a file's own attributes say
constexpr int kAttrArchive = 0x20;
constexpr int kAttrLongName = 0x0F;  // a piece of a long name: read-only, hidden, system, label
constexpr int kAttrLongNameMask = 0x3F;
constexpr int kEndOfChain = 0xFFF;
constexpr unsigned char kDeleted = 0xE5;
constexpr unsigned char kStandsForE5 = 0x05;
// The byte the PC's BIOS formats a sector with (its diskette parameter table's fill byte),
// which FORMAT leaves in the data area.
constexpr unsigned char kFormatFill = 0xF6;
constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;

int SizeCode(int bytes) {
  int n = 0;
  while (n < 7 && (128 << n) != bytes) {
    ++n;
  }
  return n;
}

bool Refuse(FsWriteResult& result, FsWriteRefusal why, int at = -1) {
  result.refusal = why;
  result.at = at;
  return false;
}

// The bytes DOS takes in a short name besides letters and digits.
bool IsDosNameByte(unsigned char c) {
  static const std::string kPunctuation = "!#$%&'()-@^_`{}~";
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPunctuation.find(static_cast<char>(c)) != std::string::npos ||
         (c >= 0xA1 && c <= 0xDF);  // JIS X 0201 katakana, one byte in Shift_JIS
}

bool IsShiftJisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsShiftJisTrail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// The bytes of the character at `i` of a name (1, or 2 for a Shift_JIS pair); 0 where DOS
// cannot store it, `bad` then the index of the byte at fault.
int CharacterWidth(const std::string& name, std::size_t i, int& bad) {
  const auto c = static_cast<unsigned char>(name[i]);
  bad = static_cast<int>(i);
  if (!IsShiftJisLead(c)) {
    return IsDosNameByte(c) ? 1 : 0;
  }
  if (i + 1 == name.size()) {
    return 0;
  }
  bad = static_cast<int>(i + 1);
  return IsShiftJisTrail(static_cast<unsigned char>(name[i + 1])) ? 2 : 0;
}

// The entry's eleven name bytes for "NAME.EXT": a name of 1..8 bytes, an extension of 0..3,
// each byte one DOS takes or a whole Shift_JIS pair; false with the refusal and the index.
bool NameField(const std::string& name, unsigned char (&field)[11], FsWriteResult& result) {
  std::fill(field, field + 11, static_cast<unsigned char>(' '));
  int part = 0;  // 0 the name, 1 the extension
  int used = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const int at = static_cast<int>(i);
    if (name[i] == '.') {
      if (part != 0 || used == 0 || i + 1 == name.size()) {
        return Refuse(result, FsWriteRefusal::kNameCharacters, at);
      }
      part = 1;
      used = 0;
      continue;
    }
    int bad = at;
    const int width = CharacterWidth(name, i, bad);
    if (width == 0) {
      return Refuse(result, FsWriteRefusal::kNameCharacters, bad);
    }
    if (used + width > (part == 0 ? kNameBytes : kExtBytes)) {
      return Refuse(result, FsWriteRefusal::kNameTooLong, at);
    }
    for (int k = 0; k < width; ++k) {
      field[(part == 0 ? 0 : kNameBytes) + used + k] = static_cast<unsigned char>(name[i + k]);
    }
    used += width;
    i += static_cast<std::size_t>(width - 1);
  }
  if (part == 0 && used == 0) {
    return Refuse(result, FsWriteRefusal::kNameCharacters, 0);
  }
  if (field[0] == kDeleted) {
    field[0] = kStandsForE5;  // a Shift_JIS lead byte 0xE5 is stored as 0x05
  }
  return true;
}

void PutLe16(unsigned char* p, int value) {
  p[0] = static_cast<unsigned char>(value & 0xFF);
  p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutLe32(unsigned char* p, std::int64_t value) {
  PutLe16(p, static_cast<int>(value & 0xFFFF));
  PutLe16(p + 2, static_cast<int>((value >> 16) & 0xFFFF));
}

// DOS's date and time words; both 0 (no date) where the date lies outside 1980..2107.
void DosDate(const FsDate& d, int& date, int& time) {
  date = 0;
  time = 0;
  if (d.year < 1980 || d.year > 2107 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) {
    return;
  }
  date = ((d.year - 1980) << 9) | (d.month << 5) | d.day;
  if (d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 &&
      d.second <= 59) {
    time = (d.hour << 11) | (d.minute << 5) | (d.second / 2);
  }
}

// The writes of one change, staged by logical sector and made only when every sector is there.
class Fat12Writer {
 public:
  Fat12Writer(unsigned char* image, const DiskSectors& disk, const FatLayout& layout)
      : image_(image), disk_(disk), l_(layout), n_(SizeCode(layout.bytesPerSector)) {}

  const SectorPlace* Place(std::int64_t sector) const {
    const std::int64_t track = sector / l_.sectorsPerTrack;
    if (sector < 0 || track >= d88::kTrackCount) {
      return nullptr;
    }
    return FindSector(disk_, static_cast<int>(track),
                      static_cast<int>(sector % l_.sectorsPerTrack) + 1, n_);
  }

  // The bytes of `count` sectors from `first`; false when one is missing.
  bool Read(std::int64_t first, std::int64_t count, std::vector<unsigned char>& out) const {
    out.clear();
    for (std::int64_t s = first; s < first + count; ++s) {
      const SectorPlace* place = Place(s);
      if (place == nullptr) {
        return false;
      }
      out.insert(out.end(), disk_.image + place->dataStart,
                 disk_.image + place->dataStart + l_.bytesPerSector);
    }
    return true;
  }

  bool LoadFatAndRoot() {
    return Read(l_.reservedSectors, l_.sectorsPerFat, fat_) &&
           Read(FirstRootSector(l_), RootSectors(l_), root_);
  }

  int Entry(std::int64_t k) const {
    const auto at = static_cast<std::size_t>(k + k / 2);
    if (k < 0 || at + 1 >= fat_.size()) {
      return -1;
    }
    const int pair = fat_[at] | (fat_[at + 1] << 8);
    return (k & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
  }

  void SetEntry(std::int64_t k, int value) {
    const auto at = static_cast<std::size_t>(k + k / 2);
    if (k < 0 || at + 1 >= fat_.size()) {
      return;
    }
    if ((k & 1) != 0) {
      fat_[at] = static_cast<unsigned char>((fat_[at] & 0x0F) | ((value << 4) & 0xF0));
      fat_[at + 1] = static_cast<unsigned char>((value >> 4) & 0xFF);
    } else {
      fat_[at] = static_cast<unsigned char>(value & 0xFF);
      fat_[at + 1] = static_cast<unsigned char>((fat_[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }

  std::int64_t MaxCluster() const { return ClusterCount(l_) + 1; }

  void FreeChain(const std::vector<std::int64_t>& units) {
    for (const std::int64_t c : units) {
      if (c >= 2 && c <= MaxCluster()) {
        SetEntry(c, 0);
      }
    }
  }

  // MS-DOS's rule: each cluster the first free one from the start of the data area on.
  std::vector<std::int64_t> FreeClusters(std::int64_t wanted, std::int64_t& available) const {
    std::vector<std::int64_t> clusters;
    available = 0;
    for (std::int64_t c = 2; c <= MaxCluster(); ++c) {
      if (Entry(c) == 0) {
        ++available;
        if (static_cast<std::int64_t>(clusters.size()) < wanted) {
          clusters.push_back(c);
        }
      }
    }
    return clusters;
  }

  // The first root entry DOS would take for a new file: a deleted one, or the end mark.
  int FreeEntry() const {
    for (int i = 0; i < l_.rootEntries; ++i) {
      const unsigned char first = root_[static_cast<std::size_t>(i) * kEntryBytes];
      if (first == kDeleted || first == 0x00) {
        return i;
      }
    }
    return -1;
  }

  unsigned char* RootEntry(int index) {
    return root_.data() + static_cast<std::size_t>(index) * kEntryBytes;
  }

  // The FAT into every copy, the root directory, and the data given.
  void StageTables() {
    for (int copy = 0; copy < l_.fatCount; ++copy) {
      Stage(l_.reservedSectors + std::int64_t{copy} * l_.sectorsPerFat, fat_);
    }
    Stage(FirstRootSector(l_), root_);
  }

  void StageData(const std::vector<std::int64_t>& clusters,
                 const std::vector<unsigned char>& data) {
    const std::int64_t clusterBytes = std::int64_t{l_.bytesPerSector} * l_.sectorsPerCluster;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
      const std::int64_t first = FirstDataSector(l_) + (clusters[k] - 2) * l_.sectorsPerCluster;
      for (int s = 0; s < l_.sectorsPerCluster; ++s) {
        const std::int64_t from =
            static_cast<std::int64_t>(k) * clusterBytes + std::int64_t{s} * l_.bytesPerSector;
        if (from >= static_cast<std::int64_t>(data.size())) {
          break;  // the cluster's sectors past the file's end keep what they held
        }
        // The last sector's bytes past the file's end are zeros.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(l_.bytesPerSector), 0);
        const std::int64_t length = std::min<std::int64_t>(
            l_.bytesPerSector, static_cast<std::int64_t>(data.size()) - from);
        std::copy(data.begin() + from, data.begin() + from + length, bytes.begin());
        Stage(first + s, bytes);
      }
    }
  }

  // Whether a staged write would change another sector's bytes that matter, the track table
  // pointing two tracks at the same bytes: a data sector shared at all, or a boot, FAT or root
  // sector shared while a file or directory of `volume` lies on a shared sector.
  bool ChangesAnother(const FsVolume& volume) const {
    const std::set<std::pair<int, int>> shared = SharedSectors(disk_);
    bool tables = false;
    bool data = false;
    for (const auto& [sector, bytes] : staged_) {
      const int track = static_cast<int>(sector / l_.sectorsPerTrack);
      const int r = static_cast<int>(sector % l_.sectorsPerTrack) + 1;
      if (AnyShared(shared, track, r, r)) {
        (sector < FirstDataSector(l_) ? tables : data) = true;
      }
    }
    return data ||
           (tables && (PiecesOnShared(volume, shared) || DirectoryOnShared(volume, shared)));
  }

  // Writes what is staged, or nothing when a sector is missing or a write would change another
  // sector; each sector changed touched.
  bool Commit(const FsVolume& volume, FsWriteResult& result) {
    if (ChangesAnother(volume)) {
      return Refuse(result, FsWriteRefusal::kNotWritable);
    }
    for (const auto& [sector, bytes] : staged_) {
      if (Place(sector) == nullptr) {
        return Refuse(result, FsWriteRefusal::kSectorMissing);
      }
    }
    for (const auto& [sector, bytes] : staged_) {
      const SectorPlace* place = Place(sector);
      unsigned char* to = image_ + place->dataStart;
      if (std::memcmp(to, bytes.data(), bytes.size()) != 0) {
        std::memcpy(to, bytes.data(), bytes.size());
        result.touched.push_back(FsPiece{static_cast<int>(sector / l_.sectorsPerTrack),
                                         static_cast<int>(sector % l_.sectorsPerTrack) + 1, n_,
                                         l_.bytesPerSector});
      }
    }
    return true;
  }

 private:
  // Whether a cluster of a subdirectory (its pieces are not listed) has a sector in `shared`.
  bool DirectoryOnShared(const FsVolume& volume,
                         const std::set<std::pair<int, int>>& shared) const {
    for (const FsFile& file : volume.files) {
      if (file.type != FsFileType::kDirectory) {
        continue;
      }
      for (const std::int64_t c : file.units) {
        const std::int64_t first = FirstDataSector(l_) + (c - 2) * l_.sectorsPerCluster;
        for (std::int64_t s = first; s < first + l_.sectorsPerCluster; ++s) {
          if (s >= 0 && AnyShared(shared, static_cast<int>(s / l_.sectorsPerTrack),
                                  static_cast<int>(s % l_.sectorsPerTrack) + 1,
                                  static_cast<int>(s % l_.sectorsPerTrack) + 1)) {
            return true;
          }
        }
      }
    }
    return false;
  }

  // Bytes from logical sector `first` on, a sector each.
  void Stage(std::int64_t first, const std::vector<unsigned char>& bytes) {
    const auto size = static_cast<std::size_t>(l_.bytesPerSector);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
      staged_[first + static_cast<std::int64_t>(at / size)] =
          std::vector<unsigned char>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
  }

  unsigned char* image_;
  const DiskSectors& disk_;
  FatLayout l_;
  int n_;
  std::vector<unsigned char> fat_;
  std::vector<unsigned char> root_;
  std::map<std::int64_t, std::vector<unsigned char>> staged_;
};

// The layout the volume was read by; false when the volume is no FAT12 one.
bool LayoutOf(const DiskSectors& disk, const FsVolume& volume, FatLayout& layout) {
  FatLayoutSource source = FatLayoutSource::kNone;
  return volume.kind == FsKind::kFat12 &&
         ChooseFat12Layout(disk, volume.basis == FsBasis::kForced, layout, source);
}

}  // namespace

bool PutFat12(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
              const FsNewFile& file, bool force, FsWriteResult& result) {
  FatLayout layout;
  if (!LayoutOf(disk, volume, layout)) {
    return Refuse(result, FsWriteRefusal::kNoFileSystem);
  }
  unsigned char field[11];
  if (!NameField(file.name, field, result)) {
    return false;
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if (static_cast<std::int64_t>(file.data.size()) > kMaxFileSize) {
    return Refuse(result, FsWriteRefusal::kTooLarge);
  }
  const FsFile* old = nullptr;
  for (const FsFile& f : volume.files) {
    if (f.parent == -1 && f.name == file.name) {
      if (f.type == FsFileType::kDirectory) {
        return Refuse(result, FsWriteRefusal::kNameTaken);
      }
      old = &f;
    }
  }
  if (old != nullptr && (old->attributes & kAttrReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }

  Fat12Writer writer(image, disk, layout);
  if (!writer.LoadFatAndRoot()) {
    return Refuse(result, FsWriteRefusal::kSectorMissing);
  }
  if (old != nullptr) {
    writer.FreeChain(old->units);  // so that a replacement of the same size fits
  }
  const std::int64_t clusterBytes = std::int64_t{layout.bytesPerSector} * layout.sectorsPerCluster;
  const std::int64_t size = static_cast<std::int64_t>(file.data.size());
  const std::int64_t needed = (size + clusterBytes - 1) / clusterBytes;
  std::int64_t available = 0;
  const std::vector<std::int64_t> clusters = writer.FreeClusters(needed, available);
  if (static_cast<std::int64_t>(clusters.size()) < needed) {
    result.needed = needed;
    result.available = available;
    return Refuse(result, FsWriteRefusal::kNoRoom);
  }
  const int index = old != nullptr ? old->directoryIndex : writer.FreeEntry();
  if (index < 0 || index >= layout.rootEntries) {
    return Refuse(result, FsWriteRefusal::kDirectoryFull);
  }
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    writer.SetEntry(clusters[k],
                    k + 1 < clusters.size() ? static_cast<int>(clusters[k + 1]) : kEndOfChain);
  }

  unsigned char* e = writer.RootEntry(index);
  std::fill(e, e + kEntryBytes, 0);
  std::copy(field, field + 11, e);
  e[11] = static_cast<unsigned char>((file.attributes & kAttrKept) | kAttrArchive);
  int date = 0;
  int time = 0;
  DosDate(file.date, date, time);
  PutLe16(e + 0x16, time);
  PutLe16(e + 0x18, date);
  PutLe16(e + 0x1A, clusters.empty() ? 0 : static_cast<int>(clusters.front()));
  PutLe32(e + 0x1C, size);

  writer.StageTables();
  writer.StageData(clusters, file.data);
  return writer.Commit(volume, result);
}

bool RemoveFat12(unsigned char* image, const DiskSectors& disk, const FsVolume& volume, int index,
                 bool force, FsWriteResult& result) {
  FatLayout layout;
  if (!LayoutOf(disk, volume, layout)) {
    return Refuse(result, FsWriteRefusal::kNoFileSystem);
  }
  if (index < 0 || static_cast<std::size_t>(index) >= volume.files.size()) {
    return Refuse(result, FsWriteRefusal::kNotWritable);
  }
  const FsFile& f = volume.files[static_cast<std::size_t>(index)];
  if (f.parent != -1 || f.type == FsFileType::kDirectory || f.directoryIndex < 0 ||
      f.directoryIndex >= layout.rootEntries) {
    return Refuse(result, FsWriteRefusal::kNotWritable);  // the root's files only, here
  }
  if (!force && !volume.faults.empty()) {
    return Refuse(result, FsWriteRefusal::kFaults);
  }
  if ((f.attributes & kAttrReadOnly) != 0 && !force) {
    return Refuse(result, FsWriteRefusal::kReadOnly);
  }
  Fat12Writer writer(image, disk, layout);
  if (!writer.LoadFatAndRoot()) {
    return Refuse(result, FsWriteRefusal::kSectorMissing);
  }
  writer.FreeChain(f.units);
  writer.RootEntry(f.directoryIndex)[0] = kDeleted;
  // The pieces of a long name that lie right before the entry go with it, as they would be
  // left pointing at nothing.
  for (int i = f.directoryIndex - 1;
       i >= 0 && (writer.RootEntry(i)[11] & kAttrLongNameMask) == kAttrLongName &&
       writer.RootEntry(i)[0] != kDeleted;
       --i) {
    writer.RootEntry(i)[0] = kDeleted;
  }
  writer.StageTables();
  return writer.Commit(volume, result);
}

bool NewFat12(FsMedia media, const std::string& name, std::vector<unsigned char>& image,
              FsWriteResult& result) {
  // 2HD is the PC-98's 1,232 KB disk, the 2HD of the Japanese machines whose images these
  // are; the PC's 1.44 MB (0xF0) is a row of the standard layouts too, for a media value of
  // its own.
  int mediaByte = 0;
  int d88Media = 0;
  switch (media) {
    case FsMedia::k2HD:
      mediaByte = 0xFE;
      d88Media = d88::kMedia2HD;
      break;
    case FsMedia::k2DD:
      mediaByte = 0xF9;
      d88Media = d88::kMedia2DD;
      break;
    case FsMedia::k2D:
      mediaByte = 0xFD;
      d88Media = d88::kMedia2D;
      break;
  }
  int count = 0;
  const StandardFatLayout* standard = StandardFatLayouts(count);
  const StandardFatLayout* found = nullptr;
  for (int i = 0; i < count; ++i) {
    if (standard[i].layout.media == mediaByte) {
      found = &standard[i];
    }
  }
  if (found == nullptr) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  const FatLayout& l = found->layout;
  BlankGeometry g;
  g.tracks = found->cylinders * l.heads;
  g.sectorsPerTrack = l.sectorsPerTrack;
  g.n = SizeCode(l.bytesPerSector);
  g.mediaType = d88Media;
  if (name.size() > static_cast<std::size_t>(d88::kDiskNameSize)) {
    return Refuse(result, FsWriteRefusal::kNameTooLong);
  }
  if (!BlankDisk(g, name, kFormatFill, image)) {
    return Refuse(result, FsWriteRefusal::kBadMedia);
  }
  const auto sector = [&](std::int64_t s) {
    const int track = static_cast<int>(s / l.sectorsPerTrack);
    const int r = static_cast<int>(s % l.sectorsPerTrack) + 1;
    result.touched.push_back(FsPiece{track, r, g.n, l.bytesPerSector});
    unsigned char* p = image.data() + BlankSectorOffset(g, track, r);
    std::fill(p, p + l.bytesPerSector, 0);
    return p;
  };
  unsigned char* boot = sector(0);
  // A jump to itself: the disk holds no boot code, and a machine that boots it waits.
  boot[0] = 0xEB;
  boot[1] = 0xFE;
  boot[2] = 0x90;
  static const char kOemName[] = "TASVEK  ";
  std::copy(kOemName, kOemName + 8, boot + 3);
  PutLe16(boot + 0x0B, l.bytesPerSector);
  boot[0x0D] = static_cast<unsigned char>(l.sectorsPerCluster);
  PutLe16(boot + 0x0E, l.reservedSectors);
  boot[0x10] = static_cast<unsigned char>(l.fatCount);
  PutLe16(boot + 0x11, l.rootEntries);
  PutLe16(boot + 0x13, static_cast<int>(l.totalSectors));
  boot[0x15] = static_cast<unsigned char>(l.media);
  PutLe16(boot + 0x16, l.sectorsPerFat);
  PutLe16(boot + 0x18, l.sectorsPerTrack);
  PutLe16(boot + 0x1A, l.heads);
  // DOS 4's further parameters, which dosfstools reads a label from: drive 0, the signature,
  // serial number 0 (a disk made twice is the same), no label.
  boot[0x26] = 0x29;
  static const char kLabelAndType[] = "NO NAME    FAT12   ";
  std::copy(kLabelAndType, kLabelAndType + 19, boot + 0x2B);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  for (int copy = 0; copy < l.fatCount; ++copy) {
    const std::int64_t first = l.reservedSectors + std::int64_t{copy} * l.sectorsPerFat;
    unsigned char* fat = sector(first);
    fat[0] = static_cast<unsigned char>(l.media);  // clusters 0 and 1: the media byte, 0xFFF
    fat[1] = 0xFF;
    fat[2] = 0xFF;
    for (int s = 1; s < l.sectorsPerFat; ++s) {
      sector(first + s);
    }
  }
  for (int s = 0; s < RootSectors(l); ++s) {
    sector(FirstRootSector(l) + s);
  }
  return true;
}
