#include "fs/cpm.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fs/bcd.h"
#include "fs/cpm_geometry.h"
#include "fs/cpm_layout.h"
#include "fs/kinds.h"

namespace {

constexpr int kEntrySize = 32;
constexpr int kRecordSize = 128;
constexpr int kRecordsPerLogicalExtent = 128;
constexpr unsigned char kUnused = 0xE5;

// One directory entry of a file: an extent.
struct Extent {
  int entry = 0;
  int user = 0;
  std::string name;  // 11 bytes, high bits cleared
  int attributes = 0;
  int number = 0;                        // the logical extent number: S2 and EX
  int records = 0;                       // RC
  int lastBytes = 0;                     // byte 13
  std::vector<std::int64_t> blocks;      // every block number, 0 where none
  std::vector<std::int64_t> outOfRange;  // the values of its fields past their ranges
};

bool IsNameByte(unsigned char c) {
  static const std::string kBarred = "<>.,;:=?*[]";
  return c >= 0x20 && c < 0x7F && kBarred.find(static_cast<char>(c)) == std::string::npos;
}

// An entry that is no file but that the layout's system writes.
bool IsOtherEntry(int status, CpmOs os) {
  switch (os) {
    case CpmOs::k3:
      return (status >= 16 && status <= 31) || status == 0x20 || status == 0x21;
    case CpmOs::kP2dos:
    case CpmOs::kZsys:
      return (status >= 16 && status <= 31) || status == 0x21;
    case CpmOs::k22:
    case CpmOs::kIsx:
      break;
  }
  return false;
}

// The block numbers an entry holds.
std::vector<std::int64_t> BlocksOf(const CpmGeometry& g, const unsigned char* e) {
  std::vector<std::int64_t> blocks;
  blocks.reserve(static_cast<std::size_t>(g.pointers));
  for (int i = 0; i < g.pointers; ++i) {
    blocks.push_back(g.wide ? e[16 + 2 * i] | (e[17 + 2 * i] << 8) : e[16 + i]);
  }
  return blocks;
}

// A name of printable bytes, not blank, without the bytes CP/M's names bar.
bool NameIsPrintable(const unsigned char* e) {
  bool printable = e[1] != ' ';
  for (int i = 0; i < 11; ++i) {
    printable = printable && IsNameByte(e[1 + i] & 0x7F);
  }
  return printable;
}

// A file's entry as its fields say, each field past its range noted (RC then taken as 128).
Extent ExtentOf(const CpmGeometry& g, int index, const unsigned char* e) {
  Extent x;
  x.entry = index;
  x.user = e[0];
  for (int i = 0; i < 11; ++i) {
    x.name += static_cast<char>(e[1 + i] & 0x7F);
    if ((e[1 + i] & 0x80) != 0) {
      x.attributes |= i < 8 ? 1 << (kCpmNameAttributeShift + i) : 1 << (i - 8);
    }
  }
  const int ex = e[12];
  const int s2 = e[14];
  x.records = e[15];
  x.lastBytes = e[13];
  x.number = ((s2 & 0x3F) << 5) | (ex & 0x1F);
  x.blocks = BlocksOf(g, e);
  for (const auto& [value, fits] :
       {std::make_pair(ex, (ex & 0xE0) == 0), std::make_pair(s2, (s2 & 0xC0) == 0),
        std::make_pair(x.records, x.records <= kRecordsPerLogicalExtent),
        std::make_pair(x.lastBytes, x.lastBytes <= kRecordSize)}) {
    if (!fits) {
      x.outOfRange.push_back(value);
    }
  }
  x.records = std::min(x.records, kRecordsPerLogicalExtent);
  return x;
}

// A CP/M time stamp: days from 1 on 1 January 1978 (two bytes, low first), hour and minute
// in BCD. No date where the days are 0 or the time is no time.
FsDate DateOf(const unsigned char* stamp) {
  FsDate date;
  const int days = stamp[0] | (stamp[1] << 8);
  const int hour = FromBcd(stamp[2]);
  const int minute = FromBcd(stamp[3]);
  if (days == 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    return date;
  }
  // Days from 1 January 1970 (1978 is 2,922 days on), to the civil date in 400-year eras
  // counted from 1 March of year 0.
  const std::int64_t z = std::int64_t{days} - 1 + 2922 + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  // mp counts months from March: 10 and 11 are January and February of the next year.
  const std::int64_t month = (mp + 2) % 12 + 1;
  date.year = static_cast<int>(yoe + era * 400 + mp / 10);
  date.month = static_cast<int>(month);
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.hour = hour;
  date.minute = minute;
  return date;
}

// CP/M 3's disc label: the entry's 11 name bytes, high bits cleared, trailing blanks trimmed.
std::string LabelOf(const unsigned char* e) {
  std::string label;
  for (int i = 0; i < 11; ++i) {
    label += static_cast<char>(e[1 + i] & 0x7F);
  }
  while (!label.empty() && label.back() == ' ') {
    label.pop_back();
  }
  return label;
}

std::string JoinedName(const std::string& stored) {
  std::string name = stored.substr(0, 8);
  while (!name.empty() && name.back() == ' ') {
    name.pop_back();
  }
  std::string type = stored.substr(8, 3);
  while (!type.empty() && type.back() == ' ') {
    type.pop_back();
  }
  return type.empty() ? name : name + "." + type;
}

void AddMisfit(std::vector<FsMisfit>& misfits, FsMisfit misfit) {
  if (std::find(misfits.begin(), misfits.end(), misfit) == misfits.end()) {
    misfits.push_back(misfit);
  }
}

// The file's size as its last extent records it: its records, the last record's bytes where
// byte 13 holds them.
std::int64_t SizeOf(const Extent& last, CpmOs os) {
  std::int64_t size =
      (std::int64_t{last.number} * kRecordsPerLogicalExtent + last.records) * kRecordSize;
  if (last.records > 0 && last.lastBytes > 0 && last.lastBytes < kRecordSize) {
    size -= os == CpmOs::kIsx ? last.lastBytes : kRecordSize - last.lastBytes;
  }
  return size;
}

class CpmReader {
 public:
  CpmReader(const DiskSectors& disk, const CpmGeometry& g, FsVolume& volume)
      : disk_(disk), g_(g), volume_(volume) {}

  // Reads the layout's file system into the volume; the checks that failed in `misfits`.
  void Read(std::vector<FsMisfit>& misfits) {
    const CpmLayout& layout = *g_.layout;
    volume_.sectorSize = layout.sectorSize;
    volume_.sectorsPerTrack = layout.sectorsPerTrack;
    volume_.tracks = layout.tracks;
    volume_.unitBytes = layout.blockSize;
    volume_.totalUnits = g_.totalBlocks;
    volume_.directoryEntries = layout.maxDir;
    volume_.layoutName = layout.name;
    CheckTracks(misfits);
    ReadDirectory(misfits);
    BuildFiles(misfits);
    if (volume_.files.empty()) {
      AddMisfit(misfits, FsMisfit::kNoFiles);
    }
    volume_.freeUnits = g_.totalBlocks - g_.dirBlocks - static_cast<std::int64_t>(used_.size());
    volume_.freeBytes = volume_.freeUnits * layout.blockSize;
  }

 private:
  bool HasTrack(std::int64_t track) const {
    return track >= 0 && static_cast<std::size_t>(track) < disk_.tracks.size() &&
           !disk_.tracks[static_cast<std::size_t>(track)].empty();
  }

  // The boot tracks there, and the layout's last track, so that a layout of more tracks than
  // the disk holds does not fit it.
  void CheckTracks(std::vector<FsMisfit>& misfits) {
    const CpmLayout& layout = *g_.layout;
    const std::int64_t first = g_.offsetSectors / layout.sectorsPerTrack;
    const std::int64_t bootTracks =
        (g_.bootSectors + layout.sectorsPerTrack - 1) / layout.sectorsPerTrack;
    for (std::int64_t t = 0; t < bootTracks; ++t) {
      if (!HasTrack(first + t)) {
        AddMisfit(misfits, FsMisfit::kSystemTrackMissing);
        break;
      }
    }
    if (!HasTrack(first + layout.tracks - 1)) {
      AddMisfit(misfits, FsMisfit::kGeometry);
    }
  }

  void ReadDirectory(std::vector<FsMisfit>& misfits) {
    const CpmLayout& layout = *g_.layout;
    const int perSector = layout.sectorSize / kEntrySize;
    const unsigned char* data = nullptr;
    for (int i = 0; i < layout.maxDir; ++i) {
      if (i % perSector == 0) {
        const CpmSectorAt at = CpmLocate(g_, i / perSector);
        data = SectorData(disk_, at.track, at.r, g_.n);
        if (data == nullptr) {
          FsFault fault;
          fault.kind = FsFaultKind::kSectorMissing;
          fault.unit = at.r;
          fault.copy = at.track;
          volume_.faults.push_back(fault);
          AddMisfit(misfits, FsMisfit::kGeometry);
        }
      }
      const unsigned char* e = data == nullptr
                                   ? nullptr
                                   : data + static_cast<std::ptrdiff_t>(i % perSector) * kEntrySize;
      entries_.push_back(e);
      if (e != nullptr) {
        ReadEntry(i, e, misfits);
      }
    }
  }

  // The time stamp of entry `index` where the entry after its group of three holds them
  // (0x21, as CP/M 3 and P2DOS write them): its update stamp, else its creation stamp.
  FsDate StampOf(int index) const {
    const std::size_t stamps = static_cast<std::size_t>(index / 4) * 4 + 3;
    const int slot = index % 4;
    if (slot == 3 || stamps >= entries_.size() || entries_[stamps] == nullptr ||
        entries_[stamps][0] != 0x21 || !IsOtherEntry(0x21, g_.layout->os)) {
      return FsDate{};
    }
    const unsigned char* stamp = entries_[stamps] + 1 + static_cast<std::ptrdiff_t>(slot) * 10;
    const FsDate update = DateOf(stamp + 4);
    return update.year >= 0 ? update : DateOf(stamp);
  }

  void ReadEntry(int index, const unsigned char* e, std::vector<FsMisfit>& misfits) {
    const int status = e[0];
    if (status == kUnused) {
      return;
    }
    const CpmOs os = g_.layout->os;
    if (status > 15) {
      const bool known = IsOtherEntry(status, os);
      if (!known) {
        AddMisfit(misfits, FsMisfit::kDirectory);
      }
      if (known && status == 0x20) {
        volume_.label = LabelOf(e);
      }
      // Users 16-31 hold blocks as files do, in P2DOS and in CP/M 2.2's BDOS alike (CP/M 3
      // keeps passwords there): the blocks are not free, though no file is listed.
      if (status <= 31 && os != CpmOs::k3) {
        for (const std::int64_t b : BlocksOf(g_, e)) {
          if (b >= g_.dirBlocks && b < g_.totalBlocks) {
            used_.insert(b);
          }
        }
      }
      return;
    }
    Extent x = ExtentOf(g_, index, e);
    if (!NameIsPrintable(e) || !x.outOfRange.empty()) {
      AddMisfit(misfits, FsMisfit::kDirectory);
    }
    extents_.push_back(std::move(x));
  }

  void Fault(FsFaultKind kind, int file, std::int64_t unit) {
    FsFault fault;
    fault.kind = kind;
    fault.file = file;
    fault.unit = unit;
    volume_.faults.push_back(fault);
  }

  void BuildFiles(std::vector<FsMisfit>& misfits) {
    // The extents of one file: same user, same name; files in the order of their first entry.
    std::map<std::pair<int, std::string>, std::vector<std::size_t>> byName;
    std::vector<std::pair<int, std::string>> order;
    for (std::size_t i = 0; i < extents_.size(); ++i) {
      const auto key = std::make_pair(extents_[i].user, extents_[i].name);
      std::vector<std::size_t>& list = byName[key];
      if (list.empty()) {
        order.push_back(key);
      }
      list.push_back(i);
    }
    for (const auto& key : order) {
      BuildFile(static_cast<int>(volume_.files.size()), byName[key], misfits);
    }
  }

  void BuildFile(int file, std::vector<std::size_t>& list, std::vector<FsMisfit>& misfits) {
    const CpmLayout& layout = *g_.layout;
    std::stable_sort(list.begin(), list.end(), [this](std::size_t a, std::size_t b) {
      return extents_[a].number < extents_[b].number;
    });
    const Extent& first = extents_[list.front()];
    const Extent& last = extents_[list.back()];
    FsFile f;
    f.name = JoinedName(first.name);
    f.user = first.user;
    f.attributes = first.attributes;
    f.directoryIndex = first.entry;
    for (const std::size_t i : list) {
      f.directoryIndex = std::min(f.directoryIndex, extents_[i].entry);
    }
    f.size = SizeOf(last, layout.os);
    f.date = StampOf(first.entry);
    for (const std::size_t i : list) {
      for (const std::int64_t value : extents_[i].outOfRange) {
        EntryOutOfRange(file, value);
      }
    }

    // The file's blocks by their place in the file: entry j holds blocks j * blocksPerEntry on.
    const std::int64_t fileBlocks = (f.size + layout.blockSize - 1) / layout.blockSize;
    std::vector<std::int64_t> at(static_cast<std::size_t>(fileBlocks), 0);
    std::vector<bool> entryThere;
    for (const std::size_t i : list) {
      const Extent& x = extents_[i];
      const int j = x.number / g_.extentsPerEntry;
      if (static_cast<std::size_t>(j) >= entryThere.size()) {
        entryThere.resize(static_cast<std::size_t>(j) + 1, false);
      }
      if (entryThere[static_cast<std::size_t>(j)]) {
        EntryOutOfRange(file, x.number);
        AddMisfit(misfits, FsMisfit::kDirectory);
        continue;
      }
      entryThere[static_cast<std::size_t>(j)] = true;
      for (int k = 0; k < g_.pointers; ++k) {
        const std::int64_t b = x.blocks[static_cast<std::size_t>(k)];
        if (b == 0) {
          continue;
        }
        f.units.push_back(b);
        const std::int64_t place = std::int64_t{j} * g_.blocksPerEntry + k;
        if (k < g_.blocksPerEntry && place < fileBlocks) {
          at[static_cast<std::size_t>(place)] = b;
        }
      }
    }
    CheckUnits(file, f, misfits);
    Walk(file, f, at);
    volume_.files.push_back(std::move(f));
  }

  void EntryOutOfRange(int file, std::int64_t value) {
    FsFault fault;
    fault.kind = FsFaultKind::kEntryOutOfRange;
    fault.file = file;
    fault.found = value;
    volume_.faults.push_back(fault);
  }

  // Each block in range, off the directory, and held by this file alone.
  void CheckUnits(int file, FsFile& f, std::vector<FsMisfit>& misfits) {
    for (const std::int64_t b : f.units) {
      if (b >= g_.totalBlocks) {
        Fault(FsFaultKind::kChainOutOfRange, file, b);
        f.chainBroken = true;
        AddMisfit(misfits, FsMisfit::kDirectory);
        continue;
      }
      if (b < g_.dirBlocks) {
        Fault(FsFaultKind::kChainOnFreeUnit, file, b);
        f.chainBroken = true;
        AddMisfit(misfits, FsMisfit::kDirectory);
        continue;
      }
      const auto owner = owners_.find(b);
      if (owner == owners_.end()) {
        owners_[b] = file;
        used_.insert(b);
      } else if (owner->second == file) {
        Fault(FsFaultKind::kChainLoop, file, b);
        AddMisfit(misfits, FsMisfit::kDirectory);
      } else {
        FsFault fault;
        fault.kind = FsFaultKind::kCrossLink;
        fault.file = owner->second;
        fault.otherFile = file;
        fault.unit = b;
        volume_.faults.push_back(fault);
        AddMisfit(misfits, FsMisfit::kDirectory);
      }
    }
  }

  // The pieces of the file's bytes, block by block in its order, up to its size.
  void Walk(int file, FsFile& f, const std::vector<std::int64_t>& at) {
    const CpmLayout& layout = *g_.layout;
    std::int64_t done = 0;
    for (std::size_t place = 0; place < at.size() && done < f.size; ++place) {
      const std::int64_t b = at[place];
      if (b == 0) {
        FsFault fault;
        fault.kind = FsFaultKind::kChainEndsEarly;
        fault.file = file;
        fault.found = done;
        fault.expected = f.size;
        volume_.faults.push_back(fault);
        f.chainBroken = true;
        return;
      }
      if (b >= g_.totalBlocks || b < g_.dirBlocks) {
        f.chainBroken = true;  // told by CheckUnits
        return;
      }
      for (int s = 0; s < g_.sectorsPerBlock && done < f.size; ++s) {
        const CpmSectorAt sector = CpmLocate(g_, b * g_.sectorsPerBlock + s);
        if (FindSector(disk_, sector.track, sector.r, g_.n) == nullptr) {
          FsFault fault;
          fault.kind = FsFaultKind::kSectorMissing;
          fault.file = file;
          fault.unit = sector.r;
          fault.copy = sector.track;
          volume_.faults.push_back(fault);
          f.chainBroken = true;
          return;
        }
        const int length =
            static_cast<int>(std::min<std::int64_t>(layout.sectorSize, f.size - done));
        f.pieces.push_back(FsPiece{sector.track, sector.r, g_.n, length});
        done += length;
      }
    }
  }

  const DiskSectors& disk_;
  const CpmGeometry& g_;
  FsVolume& volume_;
  std::vector<const unsigned char*> entries_;  // each entry's bytes; null where its sector is not
  std::vector<Extent> extents_;
  std::map<std::int64_t, int> owners_;
  std::set<std::int64_t> used_;
};

}  // namespace

bool MountCpm(const DiskSectors& disk, const CpmLayout* given, bool forced, FsVolume& volume) {
  std::vector<const CpmLayout*> candidates;
  if (given != nullptr) {
    candidates.push_back(given);
  } else {
    for (const CpmLayout& layout : BuiltInCpmLayouts()) {
      candidates.push_back(&layout);
    }
  }
  int fitting = 0;
  FsVolume fit;
  FsVolume best;
  std::size_t bestMisfits = 0;
  bool haveBest = false;
  for (const CpmLayout* layout : candidates) {
    FsVolume v;
    v.kind = FsKind::kCpm;
    v.basis = given != nullptr ? FsBasis::kGivenLayout : FsBasis::kBuiltInLayout;
    std::vector<FsMisfit> misfits;
    CpmGeometry g;
    if (!CpmGeometryOf(*layout, g)) {
      misfits.push_back(FsMisfit::kGeometry);
      v.layoutName = layout->name;
    } else {
      CpmReader(disk, g, v).Read(misfits);
    }
    if (misfits.empty()) {
      ++fitting;
      if (fitting == 1) {
        fit = v;
      }
    }
    if (!haveBest || misfits.size() < bestMisfits) {
      std::vector<FsFault> faults;
      for (const FsMisfit m : misfits) {
        FsFault fault;
        fault.kind = FsFaultKind::kMisfit;
        fault.misfit = m;
        faults.push_back(fault);
      }
      faults.insert(faults.end(), v.faults.begin(), v.faults.end());
      v.faults = std::move(faults);
      best = std::move(v);
      bestMisfits = misfits.size();
      haveBest = true;
    }
  }
  if (!forced) {
    // Two built-in layouts that both fit are no answer.
    if (fitting != 1) {
      return false;
    }
    volume = std::move(fit);
    return true;
  }
  volume = std::move(best);
  return bestMisfits == 0;
}
