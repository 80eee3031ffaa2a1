// CP/M 2.2 as the file-system layer reads it: disks built from bytes (a directory of files in
// user areas 0 and 3, several extents, a deleted entry, the last record's byte count in byte
// 13, a skewed layout), the faults and misfits, one row each; the diskdefs reader; and images
// that Debian's cpmtools made (mkfs.cpm, cpmcp), listed and read as cpmls lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/cpm.h"
#include "fs/cpm_layout.h"
#include "fs/disk_sectors.h"
#include "fs/kinds.h"
#include "fs/mount.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test::fs_cpm_test {

// A disk's image, its reader and its sectors, alive together.
struct Mounted {
  Bytes image;
  D88Reader reader;
  DiskSectors disk;
};

std::unique_ptr<Mounted> Open(const Bytes& image) {
  auto m = std::make_unique<Mounted>();
  m->image = image;
  EXPECT_TRUE(m->reader.OpenMemory(m->image.data(), m->image.size()));
  EXPECT_TRUE(ListDiskSectors(m->reader, m->image.data(), m->image.size(), 0, m->disk));
  return m;
}

// A CP/M layout as the test writes its raw image: where the file system's sector i lies.
struct RawLayout {
  int sectorSize = 256;
  int tracks = 80;
  int sectorsPerTrack = 16;
  int blockSize = 2048;
  int bootTracks = 4;
  bool wide = false;
  std::vector<int> skew;  // logical sector -> physical, 0-based; empty for none
};

// The built-in X1 layout, as the real disk shows it: 16 x 256 bytes, 80 tracks, four system
// tracks, 2,048-byte blocks, the directory in block 0.
RawLayout X1Layout() { return RawLayout{}; }

// ibm-3740's layout with its skew as CP/M 1.4's documents list the table (1-based there).
RawLayout Skewed3740() {
  RawLayout l;
  l.sectorSize = 128;
  l.tracks = 77;
  l.sectorsPerTrack = 26;
  l.blockSize = 1024;
  l.bootTracks = 2;
  for (const int r : {1, 7, 13, 19, 25, 5, 11, 17, 23, 3, 9,  15, 21,
                      2, 8, 14, 20, 26, 6, 12, 18, 24, 4, 10, 16, 22}) {
    l.skew.push_back(r - 1);
  }
  return l;
}

const char* const k3740Diskdef =
    "# ibm-3740's layout\n"
    "diskdef skewed\n"
    "  seclen 128\n"
    "  tracks 77\n"
    "  sectrk 26\n"
    "  blocksize 1024\n"
    "  maxdir 64\n"
    "  skew 6\n"
    "  boottrk 2\n"
    "  os 2.2\n"
    "end\n";

struct RawCpm {
  explicit RawCpm(const RawLayout& l)
      : layout(l),
        raw(static_cast<std::size_t>(l.tracks) * l.sectorsPerTrack * l.sectorSize, 0xE5) {}

  std::size_t SectorOffset(int index) const {
    const int logical = layout.bootTracks * layout.sectorsPerTrack + index;
    const int track = logical / layout.sectorsPerTrack;
    const int sector = logical % layout.sectorsPerTrack;
    const int physical = layout.skew.empty() ? sector : layout.skew[sector];
    return static_cast<std::size_t>(track * layout.sectorsPerTrack + physical) * layout.sectorSize;
  }

  // The D88 track index and R where the file system's sector `index` lies.
  std::pair<int, int> SectorPlace(int index) const {
    const std::size_t at = SectorOffset(index) / layout.sectorSize;
    return {static_cast<int>(at) / layout.sectorsPerTrack,
            static_cast<int>(at) % layout.sectorsPerTrack + 1};
  }

  void PutEntry(int index, const Bytes& entry) {
    const int perSector = layout.sectorSize / 32;
    const std::size_t at =
        SectorOffset(index / perSector) + static_cast<std::size_t>(index % perSector) * 32;
    std::copy(entry.begin(), entry.end(), raw.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // `bytes` into the blocks in turn.
  void PutData(const std::vector<int>& blocks, const Bytes& bytes) {
    const int perBlock = layout.blockSize / layout.sectorSize;
    std::size_t from = 0;
    for (const int b : blocks) {
      for (int s = 0; s < perBlock && from < bytes.size(); ++s) {
        const std::size_t at = SectorOffset(b * perBlock + s);
        for (int i = 0; i < layout.sectorSize && from < bytes.size(); ++i) {
          raw[at + static_cast<std::size_t>(i)] = bytes[from++];
        }
      }
    }
  }

  DiskData Disk() const {
    RawGeometry g;
    g.cylinders = layout.tracks % 2 == 0 ? layout.tracks / 2 : layout.tracks;
    g.heads = layout.tracks % 2 == 0 ? 2 : 1;
    g.sectorsPerTrack = layout.sectorsPerTrack;
    g.n = layout.sectorSize == 128 ? 0 : layout.sectorSize == 256 ? 1 : 2;
    return DiskOfRawImage(raw, g);
  }

  RawLayout layout;
  Bytes raw;
};

// A 32-byte directory entry. `name` is 11 bytes, NAME then TYPE, blank-padded.
Bytes Entry(int status, const std::string& name, int ex, int bc, int rc,
            const std::vector<int>& blocks, bool wide = false) {
  Bytes e(32, 0);
  e[0] = static_cast<unsigned char>(status);
  for (std::size_t i = 0; i < 11; ++i) {
    e[1 + i] = static_cast<unsigned char>(name[i]);
  }
  e[12] = static_cast<unsigned char>(ex & 0x1F);
  e[13] = static_cast<unsigned char>(bc);
  e[14] = static_cast<unsigned char>(ex >> 5);
  e[15] = static_cast<unsigned char>(rc);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (wide) {
      e[16 + 2 * i] = static_cast<unsigned char>(blocks[i] & 0xFF);
      e[17 + 2 * i] = static_cast<unsigned char>(blocks[i] >> 8);
    } else {
      e[16 + i] = static_cast<unsigned char>(blocks[i]);
    }
  }
  return e;
}

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  unsigned x = seed * 2654435761u + 1;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

std::vector<int> Range(int first, int count, int step = 1) {
  std::vector<int> blocks;
  blocks.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    blocks.push_back(first + i * step);
  }
  return blocks;
}

// The X1 disk of the fixtures: HELLO.TXT (300 bytes, the last record's 44 in byte 13) in
// user 0; a deleted entry over its block; BIG.DAT (40,000 bytes) in user 3 in two entries of
// two logical extents, the second stored first, its first entry's blocks in falling order;
// SYS.COM (128 bytes) read-only and a system file.
RawCpm X1Fixture() {
  RawCpm cpm(X1Layout());
  const std::vector<int> bigFirst = Range(30, 16, -1);
  const std::vector<int> bigSecond = {10, 11, 12, 13};
  cpm.PutEntry(0, Entry(0, "HELLO   TXT", 0, 44, 3, {5}));
  cpm.PutEntry(1, Entry(0xE5, "GONE    TXT", 0, 0, 1, {5}));
  cpm.PutEntry(2, Entry(3, "BIG     DAT", 2, 64, 57, bigSecond));
  cpm.PutEntry(4, Entry(3, "BIG     DAT", 1, 0, 128, bigFirst));
  std::string sys = "SYS     COM";
  sys[8] = static_cast<char>(sys[8] | 0x80);
  sys[9] = static_cast<char>(sys[9] | 0x80);
  cpm.PutEntry(5, Entry(0, sys, 0, 0, 1, {40}));
  cpm.PutData({5}, Pattern(300, 1));
  std::vector<int> big = bigFirst;
  big.insert(big.end(), bigSecond.begin(), bigSecond.end());
  cpm.PutData(big, Pattern(40000, 2));
  cpm.PutData({40}, Pattern(128, 3));
  return cpm;
}

// What a file lists as: user, name, size, attributes, first entry, broken or not.
std::string FileLine(const FsFile& f) {
  std::ostringstream line;
  line << f.user << ':' << f.name << ' ' << f.size << " a" << f.attributes << " e"
       << f.directoryIndex << (f.chainBroken ? " broken" : "");
  return line.str();
}

std::string Listing(const FsVolume& v) {
  std::string text;
  for (const FsFile& f : v.files) {
    text += FileLine(f) + '\n';
  }
  return text;
}

const char* FaultName(FsFaultKind kind) {
  switch (kind) {
    case FsFaultKind::kMisfit:
      return "misfit";
    case FsFaultKind::kChainLoop:
      return "twice";
    case FsFaultKind::kChainOutOfRange:
      return "range";
    case FsFaultKind::kChainEndsEarly:
      return "short";
    case FsFaultKind::kChainOnFreeUnit:
      return "reserved";
    case FsFaultKind::kCrossLink:
      return "cross";
    case FsFaultKind::kLostUnit:
      return "lost";
    case FsFaultKind::kFatCopiesDisagree:
      return "copies";
    case FsFaultKind::kFreeCountWrong:
      return "free";
    case FsFaultKind::kSectorMissing:
      return "sector";
    case FsFaultKind::kEntryOutOfRange:
      return "entry";
  }
  return "?";
}

const char* MisfitName(FsMisfit misfit) {
  switch (misfit) {
    case FsMisfit::kNone:
      return "";
    case FsMisfit::kGeometry:
      return "geometry";
    case FsMisfit::kDirectory:
      return "directory";
    case FsMisfit::kSystemTrackMissing:
      return "system track";
    case FsMisfit::kNoFiles:
      return "no files";
    default:
      return "other";
  }
}

// Each fault as kind(file,otherFile,unit,expected,found,copy,misfit), the -1s left out.
std::string Faults(const FsVolume& v) {
  std::string text;
  for (const FsFault& f : v.faults) {
    text += FaultName(f.kind);
    text += '(';
    const std::int64_t values[] = {f.file, f.otherFile, f.unit, f.expected, f.found, f.copy};
    const char* const labels[] = {"f", "o", "u", "e", "x", "c"};
    for (int i = 0; i < 6; ++i) {
      if (values[i] != -1) {
        text += labels[i] + std::to_string(values[i]);
      }
    }
    text += MisfitName(f.misfit);
    text += ") ";
  }
  return text;
}

Bytes FileBytes(const Mounted& m, const FsFile& f) {
  std::vector<unsigned char> out;
  ReadFileBytes(m.disk, f, out);
  return out;
}

TEST(CpmFixture, X1DiskListsItsFilesInUserAreasWithTheirBytes) {
  const RawCpm cpm = X1Fixture();
  const auto m = Open(BuildDisk(cpm.Disk()));
  const FsVolume v = MountFileSystem(m->disk, FsRequest{});
  EXPECT_EQ(v.kind, FsKind::kCpm);
  EXPECT_EQ(v.basis, FsBasis::kBuiltInLayout);
  EXPECT_EQ(v.layoutName, "x1turbo-2d");
  EXPECT_EQ(Listing(v),
            "0:HELLO.TXT 300 a0 e0\n"
            "3:BIG.DAT 40000 a0 e2\n"
            "0:SYS.COM 128 a3 e5\n");
  EXPECT_EQ(Faults(v), "");
  ASSERT_EQ(v.files.size(), 3u);
  EXPECT_EQ(v.files[2].attributes, kCpmReadOnly | kCpmSystem);
  EXPECT_EQ(FileBytes(*m, v.files[0]), Pattern(300, 1));
  EXPECT_EQ(FileBytes(*m, v.files[1]), Pattern(40000, 2));
  EXPECT_EQ(FileBytes(*m, v.files[2]), Pattern(128, 3));
  // BIG.DAT's blocks in the file's order: the first entry's, then the second's.
  std::vector<std::int64_t> bigUnits;
  for (const int b : Range(30, 16, -1)) {
    bigUnits.push_back(b);
  }
  for (const int b : {10, 11, 12, 13}) {
    bigUnits.push_back(b);
  }
  EXPECT_EQ(v.files[1].units, bigUnits);
  // HELLO.TXT in block 5: track 4 + 5 * 8 / 16 = 6, sectors 9 on; 300 bytes: 256 + 44.
  ASSERT_EQ(v.files[0].pieces.size(), 2u);
  EXPECT_EQ(v.files[0].pieces[0].track, 6);
  EXPECT_EQ(v.files[0].pieces[0].r, 9);
  EXPECT_EQ(v.files[0].pieces[1].r, 10);
  EXPECT_EQ(v.files[0].pieces[1].length, 44);
  // 152 blocks, one of them the directory's, 22 held: 129 free.
  EXPECT_EQ(v.unitBytes, 2048);
  EXPECT_EQ(v.totalUnits, 152);
  EXPECT_EQ(v.freeBytes, 129 * 2048);
  EXPECT_EQ(v.directoryEntries, 64);
}

TEST(CpmFixture, SkewedLayoutGivenAsDiskdefsReadsThroughItsSkew) {
  RawCpm cpm(Skewed3740());
  // 40,000 bytes in three extents of one logical extent each (1 KiB blocks, 8-bit numbers),
  // in user 3; the last record's 64 bytes in byte 13.
  cpm.PutEntry(0, Entry(3, "LONG    DOC", 0, 0, 128, Range(2, 16)));
  cpm.PutEntry(1, Entry(3, "LONG    DOC", 1, 0, 128, Range(18, 16)));
  cpm.PutEntry(2, Entry(3, "LONG    DOC", 2, 64, 57, Range(40, 8)));
  cpm.PutEntry(3, Entry(0, "A          ", 0, 0, 0, {}));
  std::vector<int> blocks = Range(2, 32);
  for (const int b : Range(40, 8)) {
    blocks.push_back(b);
  }
  cpm.PutData(blocks, Pattern(40000, 7));
  const auto m = Open(BuildDisk(cpm.Disk()));

  CpmLayout layout;
  CpmDefFailure failure;
  ASSERT_TRUE(ReadCpmLayout(k3740Diskdef, "", layout, failure));
  FsRequest request;
  request.cpmLayout = &layout;
  const FsVolume v = MountFileSystem(m->disk, request);
  EXPECT_EQ(v.kind, FsKind::kCpm);
  EXPECT_EQ(v.basis, FsBasis::kGivenLayout);
  EXPECT_EQ(v.layoutName, "skewed");
  EXPECT_EQ(Listing(v), "3:LONG.DOC 40000 a0 e0\n0:A 0 a0 e3\n");
  EXPECT_EQ(Faults(v), "");
  ASSERT_EQ(v.files.size(), 2u);
  EXPECT_EQ(FileBytes(*m, v.files[0]), Pattern(40000, 7));
  EXPECT_TRUE(v.files[1].pieces.empty());
  // Block 2's first sector: logical sector 16 of track 2, physical 19: R 20.
  ASSERT_FALSE(v.files[0].pieces.empty());
  EXPECT_EQ(v.files[0].pieces[0].track, 2);
  EXPECT_EQ(v.files[0].pieces[0].r, 20);
  // Without the layout no built-in one fits it.
  EXPECT_EQ(MountFileSystem(m->disk, FsRequest{}).kind, FsKind::kNone);

  // Block 1 is the directory's second: a file that holds it is no CP/M disk's, read only when
  // forced.
  cpm.PutEntry(3, Entry(0, "A          ", 0, 0, 1, {1}));
  const auto bad = Open(BuildDisk(cpm.Disk()));
  EXPECT_EQ(MountFileSystem(bad->disk, request).kind, FsKind::kNone);
  FsRequest forced = request;
  forced.kind = FsKind::kCpm;
  const FsVolume f = MountFileSystem(bad->disk, forced);
  EXPECT_EQ(Listing(f), "3:LONG.DOC 40000 a0 e0\n0:A 128 a0 e3 broken\n");
  EXPECT_EQ(Faults(f), "misfit(directory) reserved(f1u1) ");
}

std::string DateText(const FsDate& d) {
  if (d.year < 0) {
    return "none";
  }
  char text[40];
  static_cast<void>(std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.year, d.month,
                                  d.day, d.hour, d.minute));
  return text;
}

TEST(CpmFixture, Cpm3LabelAndTimeStampsEachFourthEntry) {
  RawCpm cpm(Skewed3740());
  std::string label = "VOLUME     ";
  cpm.PutEntry(0, Entry(0x20, label, 0x11, 0, 0, {}));
  cpm.PutEntry(1, Entry(0, "LEAP    DAY", 0, 0, 1, {2}));
  cpm.PutEntry(2, Entry(0, "NOSTAMP    ", 0, 0, 1, {3}));
  // The stamps of entries 0 to 2, ten bytes each from byte 1: creation then update, each of
  // days from 1 on 1 January 1978 (low byte first), hour and minute in BCD.
  Bytes stamps(32, 0);
  stamps[0] = 0x21;
  const Bytes leap = {0x01, 0x00, 0x00, 0x00, 0x9F, 0x1F, 0x23, 0x59};  // created 1978-01-01
  std::copy(leap.begin(), leap.end(), stamps.begin() + 11);
  cpm.PutEntry(3, stamps);
  cpm.PutEntry(4, Entry(0, "LATER   TXT", 0, 0, 1, {4}));
  Bytes later(32, 0);
  later[0] = 0x21;
  const Bytes first = {0x01, 0x00, 0x00, 0x00, 0xEC, 0x45, 0x15, 0x12};  // updated 2027-01-03
  std::copy(first.begin(), first.end(), later.begin() + 1);
  const Bytes bad = {0x10, 0xAE, 0x0A, 0x00, 0x10, 0xAE, 0x24, 0x00};  // no hour 24, nor 0x0A
  std::copy(bad.begin(), bad.end(), later.begin() + 11);
  cpm.PutEntry(5, Entry(0, "BADTIME    ", 0, 0, 1, {5}));
  cpm.PutEntry(7, later);
  const auto m = Open(BuildDisk(cpm.Disk()));
  CpmLayout layout;
  CpmDefFailure failure;
  std::string text = k3740Diskdef;
  text.replace(text.find("os 2.2"), 6, "os 3");
  ASSERT_TRUE(ReadCpmLayout(text, "", layout, failure));
  FsRequest request;
  request.cpmLayout = &layout;
  const FsVolume v = MountFileSystem(m->disk, request);
  EXPECT_EQ(v.kind, FsKind::kCpm);
  EXPECT_EQ(v.label, "VOLUME");
  EXPECT_EQ(Listing(v),
            "0:LEAP.DAY 128 a0 e1\n0:NOSTAMP 128 a0 e2\n0:LATER.TXT 128 a0 e4\n"
            "0:BADTIME 128 a0 e5\n");
  ASSERT_EQ(v.files.size(), 4u);
  EXPECT_EQ(DateText(v.files[0].date), "2000-02-29 23:59");
  EXPECT_EQ(DateText(v.files[1].date), "none");
  EXPECT_EQ(DateText(v.files[2].date), "2027-01-03 15:12");
  EXPECT_EQ(DateText(v.files[3].date), "none");
  // On CP/M 2.2 the same directory is not CP/M's: 0x20 and 0x21 are no entries of its.
  ASSERT_TRUE(ReadCpmLayout(k3740Diskdef, "", layout, failure));
  EXPECT_EQ(MountFileSystem(m->disk, request).kind, FsKind::kNone);
}

// A change of the X1 fixture, whether it is still detected, and what forced reading finds.
struct FaultCase {
  const char* name;
  std::function<void(RawCpm&)> changeRaw;
  std::function<void(DiskData&)> changeDisk;
  bool detected;
  const char* listing;          // forced; null: as the clean fixture lists
  const char* faults;           // forced
  std::int64_t freeBytes = -1;  // forced; -1: not told apart from the listing
};

const char* const kCleanListing =
    "0:HELLO.TXT 300 a0 e0\n"
    "3:BIG.DAT 40000 a0 e2\n"
    "0:SYS.COM 128 a3 e5\n";

void RemoveRecord(DiskData& disk, int track, int r) {
  for (TrackData& t : disk.tracks) {
    if (t.track != track) {
      continue;
    }
    for (std::size_t i = 0; i < t.records.size(); ++i) {
      if (t.records[i].r == r) {
        t.records.erase(t.records.begin() + static_cast<std::ptrdiff_t>(i));
        for (SectorRecord& record : t.records) {
          record.sectorCount = static_cast<int>(t.records.size());
        }
        return;
      }
    }
  }
}

const FaultCase kFaultCases[] = {
    // 152 blocks, the directory's one, 22 in files.
    {"clean", nullptr, nullptr, true, nullptr, "", 264192},  // 129 blocks
    {"block past the disk",
     [](RawCpm& c) { c.PutEntry(0, Entry(0, "HELLO   TXT", 0, 44, 3, {200})); }, nullptr, false,
     "0:HELLO.TXT 300 a0 e0 broken\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n",
     "misfit(directory) range(f0u200) ", 266240},  // 130 blocks
    {"block of two files", [](RawCpm& c) { c.PutEntry(5, Entry(0, "SYS     COM", 0, 0, 1, {5})); },
     nullptr, false, "0:HELLO.TXT 300 a0 e0\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a0 e5\n",
     "misfit(directory) cross(f0o2u5) "},
    {"block twice in one file",
     [](RawCpm& c) {
       c.PutEntry(2, Entry(3, "BIG     DAT", 2, 64, 57, {10, 11, 12, 30}));
     },
     nullptr, false, nullptr, "misfit(directory) twice(f1u30) "},
    {"no block where its records are (a hole)",
     [](RawCpm& c) { c.PutEntry(0, Entry(0, "HELLO   TXT", 0, 44, 3, {0})); }, nullptr, true,
     "0:HELLO.TXT 300 a0 e0 broken\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n",
     "short(f0e300x0) "},
    {"first extent missing", [](RawCpm& c) { c.PutEntry(4, Bytes(32, 0xE5)); }, nullptr, true,
     "0:HELLO.TXT 300 a0 e0\n3:BIG.DAT 40000 a0 e2 broken\n0:SYS.COM 128 a3 e5\n",
     "short(f1e40000x0) "},
    {"last extent's blocks too few",
     [](RawCpm& c) {
       c.PutEntry(2, Entry(3, "BIG     DAT", 2, 64, 57, {10, 11}));
     },
     nullptr, true, "0:HELLO.TXT 300 a0 e0\n3:BIG.DAT 40000 a0 e2 broken\n0:SYS.COM 128 a3 e5\n",
     "short(f1e40000x36864) "},
    {"byte 13 past a record",
     [](RawCpm& c) { c.PutEntry(0, Entry(0, "HELLO   TXT", 0, 200, 3, {5})); }, nullptr, false,
     "0:HELLO.TXT 384 a0 e0\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n",
     "misfit(directory) entry(f0x200) "},
    {"records past 128", [](RawCpm& c) { c.PutEntry(0, Entry(0, "HELLO   TXT", 0, 0, 129, {5})); },
     nullptr, false, "0:HELLO.TXT 16384 a0 e0 broken\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n",
     "misfit(directory) entry(f0x129) short(f0e16384x2048) "},
    {"user 16 on CP/M 2.2",
     [](RawCpm& c) { c.PutEntry(7, Entry(16, "ODD     TXT", 0, 0, 1, {50})); }, nullptr, false,
     nullptr, "misfit(directory) ", 262144},  // 128 blocks
    {"name byte not printable",
     [](RawCpm& c) { c.PutEntry(7, Entry(0, "BAD\x01    TXT", 0, 0, 1, {50})); }, nullptr, false,
     "0:HELLO.TXT 300 a0 e0\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n0:BAD\x01.TXT 128 a0 e7\n",
     "misfit(directory) "},
    {"directory all 0xE5",
     [](RawCpm& c) {
       for (int i = 0; i < 64; ++i) {
         c.PutEntry(i, Bytes(32, 0xE5));
       }
     },
     nullptr, false, "", "misfit(no files) "},
    {"system track missing", nullptr, [](DiskData& d) { RemoveTrack(d, 0); }, false, nullptr,
     "misfit(system track) "},
    {"directory sector missing", nullptr, [](DiskData& d) { RemoveRecord(d, 4, 1); }, false, "",
     "misfit(geometry) misfit(no files) sector(u1c4) "},
    {"a sector of a file missing", nullptr, [](DiskData& d) { RemoveRecord(d, 6, 10); }, true,
     "0:HELLO.TXT 300 a0 e0 broken\n3:BIG.DAT 40000 a0 e2\n0:SYS.COM 128 a3 e5\n",
     "sector(f0u10c6) "},
    {"disk of fewer tracks than the layout", nullptr,
     [](DiskData& d) {
       for (int t = 79; t >= 60; --t) {
         RemoveTrack(d, t);
       }
     },
     false, nullptr, "misfit(geometry) "},
};

TEST(CpmFixture, FaultsAndMisfitsOneRowEach) {
  for (const FaultCase& row : kFaultCases) {
    SCOPED_TRACE(row.name);
    RawCpm cpm = X1Fixture();
    if (row.changeRaw) {
      row.changeRaw(cpm);
    }
    DiskData disk = cpm.Disk();
    if (row.changeDisk) {
      row.changeDisk(disk);
    }
    const auto m = Open(BuildDisk(disk));
    FsVolume detected;
    EXPECT_EQ(MountCpm(m->disk, nullptr, false, detected), row.detected);
    FsRequest forced;
    forced.kind = FsKind::kCpm;
    const FsVolume v = MountFileSystem(m->disk, forced);
    EXPECT_EQ(v.basis, FsBasis::kForced);
    EXPECT_EQ(v.layoutName, "x1turbo-2d");
    EXPECT_EQ(Listing(v), row.listing == nullptr ? kCleanListing : row.listing);
    EXPECT_EQ(Faults(v), row.faults);
    if (row.freeBytes >= 0) {
      EXPECT_EQ(v.freeBytes, row.freeBytes);
    }
    if (row.detected) {
      EXPECT_EQ(Faults(detected), row.faults);
    }
  }
}

TEST(CpmDetection, SampleAndTestImagesAreNone) {
  DiskData sample = StandardDisk('A', 80);
  sample.name = "TASVEK SAMPLE";
  for (const DiskData& disk : {sample, StandardDisk('B', 84), CutTracksOnly('C')}) {
    const auto m = Open(BuildDisk(disk));
    FsVolume v;
    EXPECT_FALSE(MountCpm(m->disk, nullptr, false, v));
    EXPECT_EQ(MountFileSystem(m->disk, FsRequest{}).kind, FsKind::kNone);
  }
  // A freshly formatted disk, every byte 0xE5, is no CP/M disk by itself.
  const auto blank = Open(BuildDisk(RawCpm(X1Layout()).Disk()));
  FsVolume v;
  EXPECT_FALSE(MountCpm(blank->disk, nullptr, false, v));
}

// The diskdefs reader: each row a text and the failure it is, or the layout it gives.
struct DiskdefCase {
  const char* name;
  const char* text;
  const char* pick;
  CpmDefProblem problem;
  int line;
};

const DiskdefCase kDiskdefCases[] = {
    {"sound", k3740Diskdef, "", CpmDefProblem::kNone, 0},
    {"by name, comments, upper case",
     "diskdef one ; first\n seclen 128\n tracks 10\n sectrk 8\n blocksize 1024\n maxdir 16\n"
     " boottrk 1\nend\nDISKDEF two\n SECLEN 256 # trailing\n tracks 40\n sectrk 16\n"
     " blocksize 2048\n maxdir 64\n boottrk 2\n OS 3\n libdsk:format ignored\nend\n",
     "two", CpmDefProblem::kNone, 0},
    {"empty text", "# nothing\n\n", "", CpmDefProblem::kNoDiskdef, 0},
    {"name not there", k3740Diskdef, "other", CpmDefProblem::kNameNotFound, 0},
    {"unknown keyword", "diskdef a\n seclen 128\n sectors 2\nend\n", "",
     CpmDefProblem::kUnknownKeyword, 3},
    {"keyword without value", "diskdef a\n seclen\nend\n", "", CpmDefProblem::kMissingValue, 2},
    {"diskdef without name", "diskdef\nend\n", "", CpmDefProblem::kMissingValue, 1},
    {"seclen not a power of two", "diskdef a\n seclen 300\nend\n", "", CpmDefProblem::kBadValue, 2},
    {"number with letters", "diskdef a\n tracks 4O\nend\n", "", CpmDefProblem::kBadValue, 2},
    {"number past its range", "diskdef a\n sectrk 99999999999999999999\nend\n", "",
     CpmDefProblem::kBadValue, 2},
    {"unknown os", "diskdef a\n os 4\nend\n", "", CpmDefProblem::kBadValue, 2},
    {"offset unit unknown", "diskdef a\n offset 3X\nend\n", "", CpmDefProblem::kBadValue, 2},
    {"keyword outside", "seclen 128\n", "", CpmDefProblem::kOutsideDiskdef, 1},
    {"end outside", "end\n", "", CpmDefProblem::kOutsideDiskdef, 1},
    {"not ended", "diskdef a\n seclen 128\n tracks 77\n sectrk 26\n blocksize 1024\n maxdir 64\n",
     "", CpmDefProblem::kDiskdefNotEnded, 1},
    {"field missing", "diskdef a\n seclen 128\n tracks 77\n sectrk 26\n maxdir 64\nend\n", "",
     CpmDefProblem::kMissingField, 6},
    {"skewtab of the wrong length",
     "diskdef a\n seclen 128\n tracks 77\n sectrk 4\n blocksize 1024\n maxdir 64\n"
     " skewtab 0,2,1\nend\n",
     "", CpmDefProblem::kSkewTableLength, 7},
    {"skew and skewtab",
     "diskdef a\n seclen 128\n tracks 77\n sectrk 3\n blocksize 1024\n maxdir 64\n skew 2\n"
     " skewtab 0,2,1\nend\n",
     "", CpmDefProblem::kSkewAndSkewTable, 8},
    {"directory past 16 blocks",
     "diskdef a\n seclen 128\n tracks 77\n sectrk 26\n blocksize 1024\n maxdir 1024\nend\n", "",
     CpmDefProblem::kDirectoryTooLarge, 1},
    {"a broken block not asked for",
     "diskdef bad\n seclen 3\nend\ndiskdef good\n seclen 128\n tracks 77\n sectrk 26\n"
     " blocksize 1024\n maxdir 64\nend\n",
     "good", CpmDefProblem::kNone, 0},
    {"a broken block asked for",
     "diskdef bad\n seclen 3\nend\ndiskdef good\n seclen 128\n tracks 77\n sectrk 26\n"
     " blocksize 1024\n maxdir 64\nend\n",
     "bad", CpmDefProblem::kBadValue, 2},
};

TEST(CpmDiskdefs, FailuresByKindAndLine) {
  for (const DiskdefCase& row : kDiskdefCases) {
    SCOPED_TRACE(row.name);
    CpmLayout layout;
    CpmDefFailure failure;
    const bool read = ReadCpmLayout(row.text, row.pick, layout, failure);
    EXPECT_EQ(read, row.problem == CpmDefProblem::kNone);
    EXPECT_EQ(failure.problem, row.problem);
    EXPECT_EQ(failure.line, row.line);
  }
}

TEST(CpmDiskdefs, FieldsAsWritten) {
  CpmLayout layout;
  CpmDefFailure failure;
  ASSERT_TRUE(ReadCpmLayout(k3740Diskdef, "skewed", layout, failure));
  EXPECT_EQ(layout.name, "skewed");
  EXPECT_EQ(layout.sectorSize, 128);
  EXPECT_EQ(layout.tracks, 77);
  EXPECT_EQ(layout.sectorsPerTrack, 26);
  EXPECT_EQ(layout.blockSize, 1024);
  EXPECT_EQ(layout.maxDir, 64);
  EXPECT_EQ(layout.bootTracks, 2);
  EXPECT_EQ(layout.skewTable, Skewed3740().skew);
  const char* const text =
      "diskdef hd\n seclen 512\n tracks 100\n sectrk 32\n blocksize 4096\n maxdir 512\n"
      " boottrk 0\n offset 2trk\n skewtab 3,2,1,0,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,"
      "20,21,22,23,24,25,26,27,28,29,30,31\n os p2dos\n logicalextents 1\nend\n";
  ASSERT_TRUE(ReadCpmLayout(text, "", layout, failure));
  EXPECT_EQ(layout.offset, 2 * 32 * 512);
  CpmLayout spaced;
  ASSERT_TRUE(
      ReadCpmLayout("diskdef s\n seclen 128\n tracks 77\n sectrk 4\n blocksize 1024\n"
                    " maxdir 32\n skewtab 0, 2,1 ,3\nend\n",
                    "", spaced, failure));
  EXPECT_EQ(spaced.skewTable, (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(layout.os, CpmOs::kP2dos);
  EXPECT_EQ(layout.logicalExtents, 1);
  ASSERT_EQ(layout.skewTable.size(), 32u);
  EXPECT_EQ(layout.skewTable[0], 3);
  EXPECT_EQ(layout.skewTable[31], 31);
  // skew 2 over 16 sectors: 0, 2 .. 14, then the next free ones, 1, 3 .. 15.
  EXPECT_EQ(CpmSkewTable(16, 2),
            (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}));
  EXPECT_EQ(CpmSkewTable(4, 0), (std::vector<int>{0, 1, 2, 3}));
}

TEST(CpmDiskdefs, SplitsFileAndName) {
  std::string file;
  std::string name;
  SplitCpmDefArgument("defs:pc", file, name);
  EXPECT_EQ(file, "defs");
  EXPECT_EQ(name, "pc");
  SplitCpmDefArgument("dir:x/defs", file, name);
  EXPECT_EQ(file, "dir:x/defs");
  EXPECT_EQ(name, "");
  SplitCpmDefArgument("defs", file, name);
  EXPECT_EQ(file, "defs");
  EXPECT_EQ(name, "");
}

// Debian's own diskdefs file: read whole, each block a layout but the one never ended.
TEST(CpmDiskdefs, DebiansDiskdefsFile) {
  const std::filesystem::path path = "/etc/cpmtools/diskdefs";
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "cpmtools' diskdefs is not installed (" << path << ")";
  }
  const Bytes bytes = ReadFile(path);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<CpmDiskdef> blocks;
  CpmDefFailure failure;
  ASSERT_TRUE(ReadCpmDiskdefs(text, blocks, failure));
  EXPECT_GT(blocks.size(), 100u);
  for (const CpmDiskdef& def : blocks) {
    SCOPED_TRACE(def.layout.name);
    if (def.failure.problem != CpmDefProblem::kNone) {
      EXPECT_EQ(def.failure.problem, CpmDefProblem::kDiskdefNotEnded);
    }
  }
  CpmLayout layout;
  ASSERT_TRUE(ReadCpmLayout(text, "ibm-3740", layout, failure));
  EXPECT_EQ(layout.skewTable, Skewed3740().skew);
}

// --- Against cpmtools ---------------------------------------------------------------------

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return false;
  }
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / program)) {
      return true;
    }
  }
  return false;
}

struct ToolLayout {
  const char* format;
  const char* diskdef;  // the test's own definition, in a diskdefs file in the working folder
  RawGeometry geometry;
  const char* builtIn;  // the built-in layout it should detect as, or null: given
  std::vector<std::string> mkfsOptions;
  const char* label;  // the volume label it should read
};

const ToolLayout kToolLayouts[] = {
    {"x1test",
     "diskdef x1test\n  seclen 256\n  tracks 80\n  sectrk 16\n  blocksize 2048\n  maxdir 64\n"
     "  skew 0\n  boottrk 4\n  os 2.2\nend\n",
     RawGeometry{40, 2, 16, 1, 1, 0},
     "x1turbo-2d",
     {},
     ""},
    // 316 blocks: 16-bit block numbers; skew 2 over 16 sectors meets taken sectors.
    {"widetest",
     "diskdef widetest\n  seclen 256\n  tracks 160\n  sectrk 16\n  blocksize 2048\n"
     "  maxdir 128\n  skew 2\n  boottrk 2\n  os 2.2\nend\n",
     RawGeometry{80, 2, 16, 1, 1, 0x10},
     nullptr,
     {},
     ""},
    // CP/M 3 with a disc label and time stamps (every fourth entry), 512-byte sectors.
    {"plustest",
     "diskdef plustest\n  seclen 512\n  tracks 160\n  sectrk 9\n  blocksize 2048\n"
     "  maxdir 128\n  skew 1\n  boottrk 2\n  os 3\nend\n",
     RawGeometry{80, 2, 9, 2, 1, 0x10},
     nullptr,
     {"-t", "-L", "TESTLABEL"},
     "TESTLABEL"},
};

std::string SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& l : lines) {
    sorted += l + '\n';
  }
  return sorted;
}

// cpmls -l's listing as user:name size lines, in its order.
std::string CpmlsListing(const std::string& out) {
  std::stringstream lines(out);
  std::string line;
  std::string user = "0";
  std::string text;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == ':' && line.find(' ') == std::string::npos) {
      user = line.substr(0, line.size() - 1);
      continue;
    }
    std::stringstream words(line);
    std::string mode;
    std::string size;
    std::string month;
    std::string day;
    std::string year;
    std::string name;
    if (words >> mode >> size >> month >> day >> year >> name) {
      text += user;
      text += ':';
      text += name;
      text += ' ';
      text += size;
      text += ' ';
      text += month;
      text += ' ';
      text += day;
      text += ' ';
      text += year;
      text += '\n';
    }
  }
  return text;
}

// cpmls -D's free room, "NNNK Free.", in bytes; -1 where it says none.
std::int64_t CpmlsFreeBytes(const std::string& out) {
  const std::size_t at = out.find("K Free.");
  if (at == std::string::npos) {
    return -1;
  }
  std::size_t digits = at;
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(out[digits - 1])) != 0) {
    --digits;
  }
  return digits == at ? -1 : std::stoll(out.substr(digits, at - digits)) * 1024;
}

std::string LowerName(const FsFile& f) {
  std::string name = f.name;
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// A date as cpmls -l gives a recent one ("Jan 03 15:12"), or as it gives none (its epoch).
std::string AsCpmlsDate(const FsDate& d) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (d.year < 0 || d.month < 1 || d.month > 12) {
    return "Jan 01 1970";
  }
  char text[32];
  static_cast<void>(std::snprintf(text, sizeof text, "%s %02d %02d:%02d", kMonths[d.month - 1],
                                  d.day, d.hour, d.minute));
  return text;
}

// Our listing as cpmls gives it: user:name size date, names in lower case.
std::string AsCpmls(const FsVolume& v) {
  std::string text;
  for (const FsFile& f : v.files) {
    text += std::to_string(f.user) + ':' + LowerName(f) + ' ' + std::to_string(f.size) + ' ' +
            AsCpmlsDate(f.date) + '\n';
  }
  return text;
}

struct Put {
  std::string name;
  std::size_t size;
  int user;
};

// The files put: sizes around a record, a logical extent and an entry's 32 KiB.
const std::vector<Put>& Puts() {
  static const std::vector<Put> puts = {
      {"empty.txt", 0, 0},   {"one.bin", 1, 0},     {"rec.bin", 128, 0},   {"odd.txt", 300, 3},
      {"ext.dat", 16384, 3}, {"big.dat", 40000, 0}, {"huge.dat", 70001, 3}};
  return puts;
}

Bytes PutBytes(std::size_t i) {
  const Put& put = Puts()[i];
  return Pattern(put.size, static_cast<unsigned>(10 + i));
}

// mkfs.cpm and cpmcp of every Put into disk.img of `dir`, the layout from ./diskdefs.
void MakeWithCpmtools(const ToolLayout& tl, const TempDir& dir) {
  const std::string diskdef = tl.diskdef;
  WriteFile(dir.Path() / "diskdefs", Bytes(diskdef.begin(), diskdef.end()));
  std::vector<std::string> mkfs = {"-f", tl.format};
  mkfs.insert(mkfs.end(), tl.mkfsOptions.begin(), tl.mkfsOptions.end());
  mkfs.emplace_back("disk.img");
  ProcessResult made = RunProcess("mkfs.cpm", mkfs, dir.Path());
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  for (std::size_t i = 0; i < Puts().size(); ++i) {
    const Put& put = Puts()[i];
    WriteFile(dir.Path() / put.name, PutBytes(i));
    made =
        RunProcess("cpmcp", {"-f", tl.format, "disk.img", put.name, std::to_string(put.user) + ":"},
                   dir.Path());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }
}

TEST(CpmAgainstCpmtools, ListingsAndBytesEqualCpmlsOnImagesMkfsAndCpmcpMade) {
  if (std::getenv("TASVEK_TEST_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "cpmtools are the build machine's programs: they cannot run under the "
                    "launcher";
  }
  for (const char* tool : {"mkfs.cpm", "cpmcp", "cpmls"}) {
    if (!OnPath(tool)) {
      GTEST_SKIP() << tool << " is not installed (Debian's cpmtools)";
    }
  }
  for (const ToolLayout& tl : kToolLayouts) {
    SCOPED_TRACE(tl.format);
    TempDir dir;
    MakeWithCpmtools(tl, dir);
    if (HasFatalFailure()) {
      return;
    }
    const ProcessResult listed =
        RunProcess("cpmls", {"-f", tl.format, "-l", "disk.img"}, dir.Path());
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const ProcessResult summed =
        RunProcess("cpmls", {"-f", tl.format, "-D", "disk.img"}, dir.Path());
    ASSERT_EQ(summed.exitStatus, 0) << summed.err;

    const auto m = Open(BuildDisk(DiskOfRawImage(ReadFile(dir.Path() / "disk.img"), tl.geometry)));
    CpmLayout layout;
    CpmDefFailure failure;
    ASSERT_TRUE(ReadCpmLayout(tl.diskdef, "", layout, failure));
    FsRequest request;
    if (tl.builtIn == nullptr) {
      request.cpmLayout = &layout;
    }
    const FsVolume v = MountFileSystem(m->disk, request);
    ASSERT_EQ(v.kind, FsKind::kCpm);
    EXPECT_EQ(v.layoutName, tl.builtIn == nullptr ? tl.format : tl.builtIn);
    EXPECT_EQ(Faults(v), "");
    EXPECT_EQ(v.label, tl.label);
    EXPECT_EQ(v.files.size(), Puts().size());
    // cpmls lists user by user, each sorted by name: compared line by line, sorted.
    EXPECT_EQ(SortedLines(AsCpmls(v)), SortedLines(CpmlsListing(listed.out)));
    EXPECT_EQ(v.freeBytes, CpmlsFreeBytes(summed.out)) << summed.out;
    for (const FsFile& f : v.files) {
      for (std::size_t i = 0; i < Puts().size(); ++i) {
        if (LowerName(f) == Puts()[i].name && f.user == Puts()[i].user) {
          EXPECT_EQ(FileBytes(*m, f), PutBytes(i)) << f.name;
        }
      }
    }
  }
}

}  // namespace tasvek_test::fs_cpm_test
