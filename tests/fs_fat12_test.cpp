// FAT12 read from images built from bytes (each geometry with and without the boot sector's
// parameters, and a row per fault), from images that Debian's mtools made, and refused on
// disks that hold no FAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "tests/field_tool.h"
#include "tests/fs_fixtures.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test {
namespace {

// One geometry's layout, as its documents give it (literals: the test is the witness).
struct Geometry {
  const char* name;
  int bytesPerSector;
  // The size code n of a D88 sector, which is 128 << n bytes long: 2 gives 512 and 3 gives 1,024.
  // It must agree with bytesPerSector, since the image is laid out by the one and cut into sectors
  // by the other.
  int sizeCode;
  int sectorsPerCluster;
  // Entries of 32 bytes: 192 of them take 6,144 bytes, six sectors of 1,024, and 112 take seven
  // sectors of 512.
  int rootEntries;
  int totalSectors;
  // The low byte of FAT entry 0 in both copies, and of offset 0x15 when the boot sector has
  // parameters.
  int media;
  int sectorsPerFat;
  int sectorsPerTrack;
  int cylinders;
  // For 2DD 9 x 512: 1,440 - 1 - 2 * 3 - 7 = 1,426 sectors, two to a cluster, so 713. Clusters are
  // numbered from 2, so the last one is this count plus 1.
  std::int64_t clusters;  // (total - 1 - 2 * FAT - root sectors) / cluster
  // Split at spaces and handed to mformat. Its -r counts root sectors, not entries, and its -S is
  // the size code; both stand only where the layout is not one that mformat picks from -t, -h and
  // -s.
  const char* mformatOptions;
};

// Kept under its own name because the tree, entry and detection tests build on it. With one
// 1,024-byte sector a cluster, cluster k starts at logical sector k + 9, which keeps the expected
// values easy to work out.
const Geometry kPc98TwoHd = {"PC-98 2HD 1,024",
                             1024,
                             3,
                             1,
                             192,
                             1232,
                             0xFE,
                             2,
                             8,
                             77,
                             1221,
                             "-t 77 -h 2 -s 8 -S 3 -r 6 -c 1 -m 0xfe"};
// The order matters: other tests take index 1 for 8 x 512 and index 4 for the 2D disk, and the
// random test picks a row with round % 5. Add new rows at the end and raise that 5.
const Geometry kGeometries[] = {
    kPc98TwoHd,
    {"2DD 8 x 512", 512, 2, 2, 112, 1280, 0xFB, 2, 8, 80, 634, "-t 80 -h 2 -s 8"},
    {"2DD 9 x 512", 512, 2, 2, 112, 1440, 0xF9, 3, 9, 80, 713, "-t 80 -h 2 -s 9"},
    {"2HD 18 x 512", 512, 2, 1, 224, 2880, 0xF0, 9, 18, 80, 2847, "-t 80 -h 2 -s 18"},
    {"2D 9 x 512", 512, 2, 2, 112, 720, 0xFD, 2, 9, 40, 354, "-t 40 -h 2 -s 9"},
};

// A freshly formatted FAT12 disk as a raw image, with or without a boot sector's parameters.
class FatImage {
 public:
  // Lays out boot sector, two FAT copies, root directory and clusters in one flat buffer. The zero
  // fill already means something: a FAT entry of 0 is a free cluster, and a directory entry that
  // opens with 0 ends the directory. So a new image is an empty disk.
  FatImage(const Geometry& g, bool parameters) : g_(g) {
    raw.assign(static_cast<std::size_t>(g.totalSectors) * g.bytesPerSector, 0);
    if (parameters) {
      // The jump is what makes the reader look at the parameters at all; with another first byte
      // the same values are passed over and the media byte decides.
      raw[0] = 0xEB;
      raw[1] = 0x3C;
      raw[2] = 0x90;
      // The values sit at the fixed offsets of a DOS boot sector, low byte first. The 16-bit total
      // at 0x13 is enough for these disks, the largest having 2,880 sectors.
      PutLe16(raw, 0x0B, static_cast<std::uint32_t>(g.bytesPerSector));
      raw[0x0D] = static_cast<unsigned char>(g.sectorsPerCluster);
      PutLe16(raw, 0x0E, 1);
      raw[0x10] = 2;
      PutLe16(raw, 0x11, static_cast<std::uint32_t>(g.rootEntries));
      PutLe16(raw, 0x13, static_cast<std::uint32_t>(g.totalSectors));
      raw[0x15] = static_cast<unsigned char>(g.media);
      PutLe16(raw, 0x16, static_cast<std::uint32_t>(g.sectorsPerFat));
      PutLe16(raw, 0x18, static_cast<std::uint32_t>(g.sectorsPerTrack));
      PutLe16(raw, 0x1A, 2);
    } else {
      raw[0] = 0xC3;  // an old IPL's code, no parameters
    }
    // Entries 0 and 1 stand for no cluster; entry 0 carries the media byte under four set bits.
    // For media 0xFE the pair 0xFFE, 0xFFF is stored as the bytes FE FF FF at the start of each
    // copy.
    for (int copy = 0; copy < 2; ++copy) {
      SetFat(copy, 0, 0xF00 | static_cast<unsigned>(g.media));
      SetFat(copy, 1, 0xFFF);
    }
  }

  std::size_t SectorBytes() const { return static_cast<std::size_t>(g_.bytesPerSector); }
  // The byte offset of a copy, past the one boot sector and the copies before it. At 1,024 bytes a
  // sector and two sectors a FAT, copy 0 is at 1,024 and copy 1 at 3,072.
  std::size_t FatAt(int copy) const {
    return (1 + static_cast<std::size_t>(copy) * static_cast<std::size_t>(g_.sectorsPerFat)) *
           SectorBytes();
  }
  // Copy 2 does not exist; its offset is the end of the second copy, where the root directory
  // starts: 5,120 on the PC-98 layout.
  std::size_t RootAt() const { return FatAt(2); }
  // Takes a cluster number from 2 up; 0 or 1 would wrap round in the unsigned product. On the
  // PC-98 layout cluster 2 is at 5,120 + 192 * 32 = 11,264, which is logical sector 11.
  std::size_t ClusterAt(int cluster) const {
    return RootAt() + static_cast<std::size_t>(g_.rootEntries) * 32 +
           static_cast<std::size_t>(cluster - 2) * ClusterBytes();
  }
  std::size_t ClusterBytes() const {
    return static_cast<std::size_t>(g_.sectorsPerCluster) * SectorBytes();
  }

  // Two 12-bit entries share three bytes, so entry k starts at byte k + k / 2 of the copy. An even
  // entry takes that byte and the low half of the next, an odd one the high half of that byte and
  // the whole next one. Entry 5 set to 3 goes to bytes 7 and 8, as 0x3 in the high half of byte 7
  // and 0x00 in byte 8.
  void SetFat(int copy, int k, unsigned value) {
    const std::size_t at = FatAt(copy) + static_cast<std::size_t>(k + k / 2);
    if (k % 2 == 0) {
      raw[at] = static_cast<unsigned char>(value & 0xFF);
      // The half byte that belongs to the neighbouring entry is kept, so entries can be set in any
      // order and set again.
      raw[at + 1] = static_cast<unsigned char>((raw[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      raw[at] = static_cast<unsigned char>((raw[at] & 0x0F) | ((value & 0x0F) << 4));
      raw[at + 1] = static_cast<unsigned char>(value >> 4);
    }
  }
  // Keeps the two copies equal. A test that calls SetFat on one copy does so to make them
  // disagree, which is a fault of its own.
  void SetFatBoth(int k, unsigned value) {
    SetFat(0, k, value);
    SetFat(1, k, value);
  }
  // Chains `clusters` in order in both copies, the last marked as the end.
  void Chain(const std::vector<int>& clusters) {
    // {5, 3} writes 3 into entry 5 and 0xFFF into entry 3. It sets no directory entry; a chain
    // that no entry points at is reported as lost clusters.
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      SetFatBoth(clusters[i],
                 i + 1 < clusters.size() ? static_cast<unsigned>(clusters[i + 1]) : 0xFFF);
    }
  }

  // An entry of 32 bytes at `at`: an eleven-byte name as stored, padded with spaces.
  void Entry(std::size_t at, const std::string& name11, int attributes, int cluster,
             std::uint32_t size, int date = 0, int time = 0) {
    // A shorter name is filled up with spaces and bytes past the eleventh are dropped. The name
    // goes in raw, without a dot, so a test can store a deletion mark or a control byte.
    for (std::size_t i = 0; i < 11; ++i) {
      raw[at + i] = i < name11.size() ? static_cast<unsigned char>(name11[i]) : ' ';
    }
    raw[at + 11] = static_cast<unsigned char>(attributes);
    PutLe16(raw, at + 0x16, static_cast<std::uint32_t>(time));
    PutLe16(raw, at + 0x18, static_cast<std::uint32_t>(date));
    PutLe16(raw, at + 0x1A, static_cast<std::uint32_t>(cluster));
    PutLe32(raw, at + 0x1C, size);
  }
  // The index is not checked against the size of the root directory: index 192 on the PC-98 layout
  // would fall on the first bytes of cluster 2.
  void RootEntry(int index, const std::string& name11, int attributes, int cluster,
                 std::uint32_t size) {
    Entry(RootAt() + static_cast<std::size_t>(index) * 32, name11, attributes, cluster, size);
  }
  // Fills the clusters of a file with bytes that tell each cluster and offset apart.
  Bytes FileBytes(const std::vector<int>& clusters, std::size_t size) {
    // Needs enough clusters for `size`, as clusters[i / ClusterBytes()] is not checked. Bytes are
    // placed in chain order: with {5, 3} and 1,024-byte clusters, byte 0 goes to cluster 5 as 5 *
    // 13 = 65, and byte 1,024 to the start of cluster 3 as (7,168 + 39) & 0xFF = 39. The chain and
    // the directory entry are left to the caller.
    Bytes content;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t cluster = static_cast<std::size_t>(clusters[i / ClusterBytes()]);
      const unsigned char b = static_cast<unsigned char>((i * 7 + cluster * 13) & 0xFF);
      raw[ClusterAt(static_cast<int>(cluster)) + i % ClusterBytes()] = b;
      content.push_back(b);
    }
    return content;
  }

  // The shape by which DiskOfRawImage cuts the flat buffer into tracks and sectors; it has to
  // describe the same number of bytes as the constructor allotted.
  RawGeometry Raw() const {
    RawGeometry r;
    r.cylinders = g_.cylinders;
    r.heads = 2;
    r.sectorsPerTrack = g_.sectorsPerTrack;
    r.n = g_.sizeCode;
    // D88's media byte: 2HD 0x20, 2DD 0x10, 2D 0x00.
    r.mediaType = g_.sectorsPerTrack >= 15 || g_.bytesPerSector == 1024 ? 0x20
                  : g_.cylinders > 42                                   ? 0x10
                                                                        : 0x00;
    return r;
  }

  // Open to the tests, which spoil single bytes after the constructor has written a whole disk.
  Bytes raw;

 private:
  Geometry g_;
};

// An image's bytes held in memory, its disk 0 listed and its file system mounted.
// The image mounted (tests/fs_fixtures.h), its disk listed.
std::unique_ptr<MountedImage> MountImage(const Bytes& image, FsKind kind = FsKind::kNone) {
  // Records a failure when the disk is not listed but still returns the mounted image. kNone asks
  // for detection; another kind forces that reading even where the disk does not fit it.
  auto m = std::make_unique<MountedImage>(image, kind);
  EXPECT_TRUE(m->listed);
  return m;
}

// Goes through a real D88 image rather than the flat buffer, so the sector lookup is tested along
// with the file system.
std::unique_ptr<MountedImage> MountRaw(const FatImage& fat, FsKind kind = FsKind::kNone) {
  return MountImage(BuildDisk(DiskOfRawImage(fat.raw, fat.Raw())), kind);
}

// The path of file `i`, its directories joined by '/'.
std::string PathOf(const FsVolume& v, int i) {
  // Climbs from the file to the root, putting each directory's name in front; a negative parent
  // ends the climb. For IN.TXT in DEEP in SUB it builds "IN.TXT", "DEEP/IN.TXT", then
  // "SUB/DEEP/IN.TXT". `i` must be a valid index.
  std::string path = v.files[static_cast<std::size_t>(i)].name;
  for (int p = v.files[static_cast<std::size_t>(i)].parent; p >= 0;
       p = v.files[static_cast<std::size_t>(p)].parent) {
    path.insert(0, v.files[static_cast<std::size_t>(p)].name + "/");
  }
  return path;
}

// Compares whole paths and gives the first match, or -1 when there is none. Of two entries with
// the same path the later one cannot be reached.
int FileIndex(const FsVolume& v, const std::string& path) {
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    if (PathOf(v, static_cast<int>(i)) == path) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A missing path or a short read is recorded as a failure without ending the test, and whatever
// was read is returned, so the caller's comparison still runs.
Bytes BytesOf(const MountedImage& m, const std::string& path) {
  const int i = FileIndex(m.volume, path);
  Bytes out;
  if (i < 0 || !ReadFileBytes(m.sectors, m.volume.files[static_cast<std::size_t>(i)], out)) {
    ADD_FAILURE() << path << " does not read whole";
  }
  return out;
}

// These words are part of the expected strings in the tables below, so a changed word must be
// changed there too. There is no default case, so a compiler that warns about unhandled
// enumerators can point out a new kind.
const char* KindName(FsFaultKind kind) {
  switch (kind) {
    case FsFaultKind::kMisfit:
      return "misfit";
    case FsFaultKind::kChainLoop:
      return "loop";
    case FsFaultKind::kChainOutOfRange:
      return "out-of-range";
    case FsFaultKind::kChainEndsEarly:
      return "ends-early";
    case FsFaultKind::kChainOnFreeUnit:
      return "on-free";
    case FsFaultKind::kCrossLink:
      return "cross-link";
    case FsFaultKind::kLostUnit:
      return "lost";
    case FsFaultKind::kFatCopiesDisagree:
      return "copies-disagree";
    case FsFaultKind::kFreeCountWrong:
      return "free-count";
    case FsFaultKind::kSectorMissing:
      return "sector-missing";
    case FsFaultKind::kEntryOutOfRange:
      return "entry-out-of-range";
    case FsFaultKind::kDirectoryLoop:
      return "directory-loop";
    case FsFaultKind::kDirectoryTooDeep:
      return "too-deep";
  }
  return "?";
}

// The same scheme for the reason inside a misfit fault; FaultWords adds it for that kind alone.
const char* FaultLineMisfit(FsMisfit misfit) {
  switch (misfit) {
    case FsMisfit::kNone:
      return "none";
    case FsMisfit::kNoBootParameters:
      return "no-parameters";
    case FsMisfit::kBadMediaByte:
      return "media-byte";
    case FsMisfit::kGeometry:
      return "geometry";
    case FsMisfit::kFatCopiesDisagree:
      return "copies";
    case FsMisfit::kDirectory:
      return "directory";
    case FsMisfit::kSystemTrackMissing:
      return "system-area";
    case FsMisfit::kReservedUnitsUnmarked:
      return "reserved-unmarked";
    case FsMisfit::kFatEntryInvalid:
      return "fat-entry";
    case FsMisfit::kNoFiles:
      return "no-files";
    case FsMisfit::kLayoutNotBuilt:
      return "not-built";
  }
  return "?";
}

// The faults as words, "KIND FILE unit=U ...", each value only where it is set.
std::vector<std::string> FaultWords(const FsVolume& v) {
  // Keeps the order of the volume's own list, so the tests that compare these words also fix the
  // order in which faults are reported.
  std::vector<std::string> words;
  for (const FsFault& f : v.faults) {
    std::string w = KindName(f.kind);
    // "-" stands for a fault of the whole disk, such as a lost cluster or differing FAT copies,
    // which belongs to no file.
    w += " " + (f.file >= 0 ? PathOf(v, f.file) : std::string("-"));
    if (f.otherFile >= 0) {
      w += " other=" + PathOf(v, f.otherFile);
    }
    // Unset values are negative, so 0 is printed: a directory entry that leads back to the root
    // reads "unit=0".
    if (f.unit >= 0) {
      w += " unit=" + std::to_string(f.unit);
    }
    if (f.found >= 0) {
      w += " found=" + std::to_string(f.found);
    }
    if (f.expected >= 0) {
      w += " expected=" + std::to_string(f.expected);
    }
    if (f.copy >= 0) {
      w += " copy=" + std::to_string(f.copy);
    }
    if (f.kind == FsFaultKind::kMisfit) {
      w += std::string(" misfit=") + FaultLineMisfit(f.misfit);
    }
    words.push_back(w);
  }
  return words;
}

// "PATH SIZE" for a file, "PATH/" for a directory, in the volume's order.
std::vector<std::string> FileWords(const FsVolume& v) {
  // A broken chain shows as " broken" after the size or the slash. The size is the one in the
  // directory entry, even when the chain holds fewer bytes.
  std::vector<std::string> words;
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    const FsFile& f = v.files[i];
    words.push_back(PathOf(v, static_cast<int>(i)) +
                    (f.type == FsFileType::kDirectory ? "/" : " " + std::to_string(f.size)) +
                    (f.chainBroken ? " broken" : ""));
  }
  return words;
}

class Fat12GeometryTest : public ::testing::TestWithParam<std::tuple<Geometry, bool>> {};

// Each geometry, read by its boot sector's parameters and by the media byte alone: a file in
// two clusters that are not contiguous, its bytes, and the volume's figures.
TEST_P(Fat12GeometryTest, ListsAFileWhoseClustersAreApart) {
  const Geometry& g = std::get<0>(GetParam());
  const bool parameters = std::get<1>(GetParam());
  FatImage fat(g, parameters);
  // One full cluster and 100 bytes more, so the file needs a second cluster and ends inside a
  // sector.
  const std::size_t size = fat.ClusterBytes() + 100;
  // The second cluster lies before the first on the disk, so neither a reader that runs on to
  // cluster 6 nor one that sorts the clusters would get the right bytes.
  fat.Chain({5, 3});
  const Bytes content = fat.FileBytes({5, 3}, size);
  fat.RootEntry(0, "HELLO   TXT", 0x20, 5, static_cast<std::uint32_t>(size));

  const auto m = MountRaw(fat);
  const FsVolume& v = m->volume;
  ASSERT_EQ(v.kind, FsKind::kFat12) << g.name;
  // The same disk is recognised either way; the basis alone tells which way was taken.
  EXPECT_EQ(v.basis, parameters ? FsBasis::kBootSector : FsBasis::kMediaByte);
  EXPECT_EQ(v.nameSet, FsNameSet::kShiftJis);
  EXPECT_EQ(v.sectorSize, g.bytesPerSector);
  EXPECT_EQ(v.sectorsPerTrack, g.sectorsPerTrack);
  EXPECT_EQ(v.copies, 2);
  EXPECT_EQ(v.unitBytes, g.bytesPerSector * g.sectorsPerCluster);
  EXPECT_EQ(v.totalUnits, g.clusters);
  // The file's two clusters are the ones in use. Entries 0 and 1 of the FAT are outside both the
  // total and the free count.
  EXPECT_EQ(v.freeUnits, g.clusters - 2);
  EXPECT_EQ(v.freeBytes, (g.clusters - 2) * g.bytesPerSector * g.sectorsPerCluster);
  EXPECT_EQ(v.directoryEntries, g.rootEntries);
  EXPECT_TRUE(v.faults.empty()) << ::testing::PrintToString(FaultWords(v));
  ASSERT_EQ(v.files.size(), 1u);
  const FsFile& f = v.files[0];
  EXPECT_EQ(f.name, "HELLO.TXT");
  EXPECT_EQ(f.size, static_cast<std::int64_t>(size));
  EXPECT_EQ(f.units, (std::vector<std::int64_t>{5, 3}));
  EXPECT_FALSE(f.chainBroken);
  // The last piece is cut to the file's end, not to the sector's. With sectors of 512 or 1,024
  // bytes the condition is false and the length is 100.
  EXPECT_EQ(f.pieces.back().length, 100 % g.bytesPerSector == 0 ? g.bytesPerSector : 100);
  EXPECT_EQ(BytesOf(*m, "HELLO.TXT"), content);
}

// A test name from a geometry's: its letters and digits.
std::string NameOf(const Geometry& g) {
  // GoogleTest takes letters, digits and underscores in a test name, so the rest is dropped:
  // "PC-98 2HD 1,024" becomes "PC982HD1024". Two geometries must not shrink to the same name.
  std::string name;
  for (const char* c = g.name; *c != '\0'; ++c) {
    if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) {
      name += *c;
    }
  }
  return name;
}

// Five geometries, each with and without parameters, make ten tests.
INSTANTIATE_TEST_SUITE_P(EachGeometry, Fat12GeometryTest,
                         ::testing::Combine(::testing::ValuesIn(kGeometries), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Geometry, bool>>& info) {
                           return NameOf(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_Parameters" : "_MediaByte");
                         });

// On the PC-98 2HD geometry with its parameters: 1,024-byte clusters, data from cluster 2.
struct TreeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. It gets a freshly
  // formatted disk and adds to it.
  void (*build)(FatImage& fat);
  // In the form of FileWords, in the order in which the volume lists the files.
  std::vector<std::string> files;
  // In the form of FaultWords, the complete list: an empty one asks for a disk with no fault at
  // all.
  std::vector<std::string> faults;
  const char* label;
};

// A subdirectory's entries: "." and ".." first, as DOS writes them.
void SubdirectoryAt(FatImage& fat, int cluster, int parentCluster) {
  // Leaves 64 bytes taken, so a caller's own entries start at offset 64. A parent of 0 means the
  // root directory, which has no cluster number. The cluster must be chained separately.
  fat.Entry(fat.ClusterAt(cluster), ".", 0x10, cluster, 0);
  fat.Entry(fat.ClusterAt(cluster) + 32, "..", 0x10, parentCluster, 0);
}

const TreeCase kTreeCases[] = {
    {"a deleted entry and one whose name opens with 0x05 for 0xE5",
     [](FatImage& built) {
       // The deleted entry still names cluster 2 and 10 bytes while the FAT has that cluster free;
       // a reader that did not pass it over would list it and report a fault. A leading 0x05
       // stands for a real 0xE5, which would otherwise mark the entry as deleted.
       built.RootEntry(0, "\xE5LD     TXT", 0x20, 2, 10);
       built.RootEntry(1, "\x05\x8B\x41     TXT", 0x20, 0, 0);
       built.Chain({3});
       built.RootEntry(2, "KEPT    TXT", 0x20, 3, 10);
     },
     {"\xE5\x8B\x41.TXT 0", "KEPT.TXT 10"},
     {},
     ""},
    {"a long name's entries are passed over, the short name kept",
     [](FatImage& built) {
       // The length is given because the literal holds zero bytes, at which a plain C string would
       // end. Attribute 0x0F marks the entry as part of a long name; taken as a file, its size of
       // 0xFFFFFFFF with no cluster would be a fault.
       built.RootEntry(0, std::string("\x41L\0o\0n\0g\0 \0", 11), 0x0F, 0, 0xFFFFFFFF);
       built.RootEntry(1, "LONGNA~1TXT", 0x20, 0, 0);
     },
     {"LONGNA~1.TXT 0"},
     {},
     ""},
    {"the volume label, and hidden and system files listed",
     [](FatImage& built) {
       // Attribute 0x08 sends the name to the volume's label, without its padding, and not to the
       // file list. 0x07 and 0x02 hold the hidden bit, and those files are listed like others.
       built.RootEntry(0, "MY DISK", 0x08, 0, 0);
       built.RootEntry(1, "IO      SYS", 0x07, 0, 0);
       built.RootEntry(2, "SECRET", 0x02, 0, 0);
     },
     {"IO.SYS 0", "SECRET 0"},
     {},
     "MY DISK"},
    {"subdirectories two deep, their files after each",
     [](FatImage& built) {
       // The order expected is depth first: DEEP and its file come before B.BIN, though both DEEP
       // and B.BIN are entries of SUB. LAST follows once the whole of SUB is done.
       built.RootEntry(0, "SUB", 0x10, 2, 0);
       built.Chain({2});
       SubdirectoryAt(built, 2, 0);
       built.Entry(built.ClusterAt(2) + 64, "DEEP", 0x10, 3, 0);
       built.Chain({3});
       SubdirectoryAt(built, 3, 2);
       built.Entry(built.ClusterAt(3) + 64, "IN      TXT", 0x20, 4, 2000);
       built.Chain({4, 5});
       built.Entry(built.ClusterAt(2) + 96, "B       BIN", 0x20, 0, 0);
       built.RootEntry(1, "LAST", 0x20, 0, 0);
     },
     {"SUB/", "SUB/DEEP/", "SUB/DEEP/IN.TXT 2000", "SUB/B.BIN 0", "LAST 0"},
     {},
     ""},
    {"a full root directory: 192 entries and no end mark, the data after it not read",
     [](FatImage& built) {
       // 192 * 32 bytes fill the six root sectors exactly, so no zero entry ends the list. The
       // reader has to stop by count, or it would go on into cluster 2 and list NOT.DAT.
       for (int i = 0; i < 192; ++i) {
         char name[12];
         static_cast<void>(std::snprintf(name, sizeof name, "F%03d    DAT", i));
         built.RootEntry(i, name, 0x20, 0, 0);
       }
       built.Entry(built.ClusterAt(2), "NOT     DAT", 0x20, 0, 0);  // just after the root
     },
     {},  // checked by count below
     {},
     ""},
    {"a chain that comes back on itself",
     [](FatImage& built) {
       // The chain runs 2, 3, 4 and back to 3. The fault names 3, the first cluster met a second
       // time, and not 4, whose entry points back.
       built.RootEntry(0, "LOOP", 0x20, 2, 5000);
       built.SetFatBoth(2, 3);
       built.SetFatBoth(3, 4);
       built.SetFatBoth(4, 3);
     },
     {"LOOP 5000 broken"},
     {"loop LOOP unit=3"},
     ""},
    {"two files that share their last cluster",
     [](FatImage& built) {
       // A is walked first and holds cluster 3, so the fault falls on B. Both chains are long
       // enough and end properly, so neither file counts as broken.
       built.RootEntry(0, "A", 0x20, 2, 2048);
       built.Chain({2, 3});
       built.RootEntry(1, "B", 0x20, 4, 2048);
       built.SetFatBoth(4, 3);
     },
     {"A 2048", "B 2048"},
     {"cross-link B other=A unit=3"},
     ""},
    {"the second FAT copy differs from the first",
     [](FatImage& built) {
       // Entry 5 starts at byte 5 + 5 / 2 = 7 of the copy, and found=7 is that byte; the copy is
       // counted from 0. Cluster 5 is not reported as lost although the second copy marks it used,
       // so the first copy is the one followed.
       built.RootEntry(0, "A", 0x20, 2, 10);
       built.Chain({2});
       built.SetFat(1, 5, 0xFFF);
     },
     {"A 10"},
     {"copies-disagree - found=7 copy=1"},
     ""},
    {"a cluster in use that no file holds, a bad one and a reserved one not",
     [](FatImage& built) {
       // Clusters 12 and 13 form a chain with no file, and each is reported, not just its head.
       // The bad mark 0xFF7 and the reserved value 0xFF0 do not count as a cluster in use.
       built.SetFatBoth(9, 0xFFF);
       built.SetFatBoth(10, 0xFF7);
       built.SetFatBoth(11, 0xFF0);
       built.SetFatBoth(12, 13);
       built.SetFatBoth(13, 0xFFF);
     },
     {},
     {"lost - unit=9", "lost - unit=12", "lost - unit=13"},
     ""},
    {"chains onto a free, a bad and a reserved cluster",
     [](FatImage& built) {
       // The fault names the cluster whose own entry is free, bad or reserved: 3 and 5 are the
       // second clusters of their chains, 6 is the first. RESERVED is broken although its 1,024
       // bytes would fit in cluster 6 alone.
       built.RootEntry(0, "FREE", 0x20, 2, 2048);
       built.SetFatBoth(2, 3);
       built.RootEntry(1, "BAD", 0x20, 4, 2048);
       built.SetFatBoth(4, 5);
       built.SetFatBoth(5, 0xFF7);
       built.RootEntry(2, "RESERVED", 0x20, 6, 1024);
       built.SetFatBoth(6, 0xFF6);
     },
     {"FREE 2048 broken", "BAD 2048 broken", "RESERVED 1024 broken"},
     {"on-free FREE unit=3", "on-free BAD unit=5", "on-free RESERVED unit=6"},
     ""},
    {"a chain that leaves the disk: past cluster 1,222, and into cluster 1",
     [](FatImage& built) {
       // 1,221 clusters numbered from 2 end at 1,222, so 1,223 is the first number outside, and
       // LAST shows that 1,222 itself is still good. The fault gives the number that was pointed
       // at, not the cluster that held it.
       built.RootEntry(0, "FAR", 0x20, 2, 4096);
       built.SetFatBoth(2, 1223);
       built.RootEntry(1, "LOW", 0x20, 3, 4096);
       built.SetFatBoth(3, 1);
       built.RootEntry(2, "LAST", 0x20, 1222, 1024);
       built.SetFatBoth(1222, 0xFFF);
     },
     {"FAR 4096 broken", "LOW 4096 broken", "LAST 1024"},
     {"out-of-range FAR unit=1223", "out-of-range LOW unit=1"},
     ""},
    {"a chain shorter than the size, and a size with no cluster",
     [](FatImage& built) {
       // Two clusters hold 2,048 of the 3,000 bytes. A first cluster of 0 is right for an empty
       // file, but with a size of 5 it is a chain that ends before its first byte.
       built.RootEntry(0, "SHORT", 0x20, 2, 3000);
       built.Chain({2, 3});
       built.RootEntry(1, "NONE", 0x20, 0, 5);
     },
     {"SHORT 3000 broken", "NONE 5 broken"},
     {"ends-early SHORT found=2048 expected=3000", "ends-early NONE found=0 expected=5"},
     ""},
    {"entries whose first cluster is outside the disk or 1",
     [](FatImage& built) {
       // Here the directory entry itself is wrong, not a link in the FAT, so the kind differs from
       // the chain faults and the number stands under found. ONE shows that a directory is held to
       // the same range.
       built.RootEntry(0, "FAR", 0x20, 1223, 10);
       built.RootEntry(1, "ONE", 0x10, 1, 0);
     },
     {"FAR 10 broken", "ONE/ broken"},
     {"entry-out-of-range FAR found=1223", "entry-out-of-range ONE found=1"},
     ""},
    {"directories that hold themselves, the root and their parent under other names",
     [](FatImage& built) {
       // SELF and UP lead to a directory that is still open above them, ROOT to the root by its
       // number 0. Each is listed but not entered, or the walk would not end. The "." and ".."
       // entries point the same way and raise no fault.
       built.RootEntry(0, "SUB", 0x10, 2, 0);
       built.Chain({2});
       SubdirectoryAt(built, 2, 0);
       built.Entry(built.ClusterAt(2) + 64, "SELF", 0x10, 2, 0);
       built.Entry(built.ClusterAt(2) + 96, "ROOT", 0x10, 0, 0);
       built.Entry(built.ClusterAt(2) + 128, "INNER", 0x10, 3, 0);
       built.Chain({3});
       SubdirectoryAt(built, 3, 2);
       built.Entry(built.ClusterAt(3) + 64, "UP", 0x10, 2, 0);
     },
     {"SUB/", "SUB/SELF/ broken", "SUB/ROOT/ broken", "SUB/INNER/", "SUB/INNER/UP/ broken"},
     {"directory-loop SUB/SELF unit=2", "directory-loop SUB/ROOT unit=0",
      "directory-loop SUB/INNER/UP unit=2"},
     ""},
    {"two directories on one cluster",
     [](FatImage& built) {
       // ONE is no parent of TWO, so this is a cross-link and not a loop. X is listed once, under
       // ONE, because TWO is not read.
       built.RootEntry(0, "ONE", 0x10, 2, 0);
       built.Chain({2});
       SubdirectoryAt(built, 2, 0);
       built.Entry(built.ClusterAt(2) + 64, "X", 0x20, 0, 0);
       built.RootEntry(1, "TWO", 0x10, 2, 0);
     },
     {"ONE/", "ONE/X 0", "TWO/ broken"},
     {"cross-link TWO other=ONE unit=2"},
     ""},
};

class Fat12TreeTest : public ::testing::TestWithParam<TreeCase> {};

// GoogleTest finds this by the argument's type and prints the row's name in its messages.
void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

TEST_P(Fat12TreeTest, ListsTheTreeAndItsFaults) {
  const TreeCase& c = GetParam();
  FatImage fat(kPc98TwoHd, true);
  c.build(fat);
  const auto m = MountRaw(fat);
  ASSERT_EQ(m->volume.kind, FsKind::kFat12) << c.name;
  // The row with 192 files is known by the start of its name, so renaming it would compare its
  // files with the empty list in the table.
  if (std::string(c.name).rfind("a full root", 0) == 0) {
    ASSERT_EQ(m->volume.files.size(), 192u);
    EXPECT_EQ(m->volume.files[191].name, "F191.DAT");
  } else {
    EXPECT_EQ(FileWords(m->volume), c.files) << c.name;
  }
  EXPECT_EQ(FaultWords(m->volume), c.faults) << c.name;
  EXPECT_EQ(m->volume.label, c.label);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fat12TreeTest, ::testing::ValuesIn(kTreeCases));

// An entry's date, time, attributes, index and where its bytes lie, as literals.
TEST(Fat12EntryTest, GivesDatesAttributesAndPieces) {
  FatImage fat(kPc98TwoHd, true);
  // The deleted entry keeps its place, so DATED is the first file listed but its directoryIndex is
  // 1.
  fat.RootEntry(0, "\xE5ONE    TXT", 0x20, 0, 0);  // deleted: the next is entry 1
  // 2024-05-17 13:45:30: year 44 from 1980, seconds in twos.
  fat.Entry(fat.RootAt() + 32, "DATED   TXT", 0x21, 2, 1500, (44 << 9) | (5 << 5) | 17,
            (13 << 11) | (45 << 5) | 15);
  fat.Chain({2, 3});
  fat.RootEntry(2, "DIR", 0x10, 4, 0);
  fat.Chain({4});
  const auto m = MountRaw(fat);
  ASSERT_EQ(m->volume.files.size(), 2u);
  const FsFile& dated = m->volume.files[0];
  EXPECT_EQ(dated.attributes, 0x21);
  EXPECT_EQ(dated.type, FsFileType::kFile);
  EXPECT_EQ(dated.directoryIndex, 1);
  EXPECT_EQ(dated.date.year, 2024);
  EXPECT_EQ(dated.date.month, 5);
  EXPECT_EQ(dated.date.day, 17);
  EXPECT_EQ(dated.date.hour, 13);
  EXPECT_EQ(dated.date.minute, 45);
  EXPECT_EQ(dated.date.second, 30);
  // Cluster 2 is logical sector 11 (1 boot, 2 x 2 FAT, 6 root): track 1, R 4; cluster 3 R 5.
  ASSERT_EQ(dated.pieces.size(), 2u);
  EXPECT_EQ(dated.pieces[0].track, 1);
  EXPECT_EQ(dated.pieces[0].r, 4);
  EXPECT_EQ(dated.pieces[0].n, 3);
  EXPECT_EQ(dated.pieces[0].length, 1024);
  EXPECT_EQ(dated.pieces[1].r, 5);
  // What is left of 1,500 bytes after the first sector: 1,500 - 1,024 = 476.
  EXPECT_EQ(dated.pieces[1].length, 476);
  const FsFile& dir = m->volume.files[1];
  EXPECT_EQ(dir.type, FsFileType::kDirectory);
  EXPECT_EQ(dir.attributes, 0x10);
  // Date and time words of 0 mean that nothing was stored, and they come out as -1, not as a day
  // in 1980.
  EXPECT_EQ(dir.date.year, -1);  // no date stored
  EXPECT_EQ(dir.date.hour, -1);
  // A directory gives its clusters in `units` but no pieces, since pieces tell where a file's
  // bytes lie.
  EXPECT_TRUE(dir.pieces.empty());
  EXPECT_EQ(dir.units, (std::vector<std::int64_t>{4}));
}

// A data sector missing from the image is a fault of the file that needs it, and its bytes
// do not read whole.
TEST(Fat12EntryTest, ASectorMissingIsAFaultOfItsFile) {
  FatImage fat(kPc98TwoHd, true);
  fat.RootEntry(0, "A", 0x20, 2, 2048);
  fat.Chain({2, 3});
  DiskData disk = DiskOfRawImage(fat.raw, fat.Raw());
  auto& records = disk.tracks[1].records;
  // Track 1 holds logical sectors 8 to 15 as R 1 to R 8, so record 4 is sector 12, the file's
  // second cluster. The sector is taken out whole, not filled with zeros.
  records.erase(records.begin() + 4);  // R 5: cluster 3
  const auto m = MountImage(BuildDisk(disk));
  ASSERT_EQ(m->volume.kind, FsKind::kFat12);
  // The numbers are the missing sector's place, R 5 under unit and track 1 under copy; the cluster
  // would have been 3.
  EXPECT_EQ(FaultWords(m->volume), (std::vector<std::string>{"sector-missing A unit=5 copy=1"}));
  Bytes out;
  EXPECT_FALSE(ReadFileBytes(m->sectors, m->volume.files[0], out));
}

// Directories 33 deep: the first 32 levels are read, the 33rd is listed and not read.
TEST(Fat12EntryTest, ReadsThirtyTwoLevelsOfDirectories) {
  FatImage fat(kPc98TwoHd, true);
  fat.RootEntry(0, "D", 0x10, 2, 0);
  // Level n lies in cluster n + 1 and holds the entry of the next level. Level 33, in cluster 34,
  // holds a plain file instead, which must not appear in the list.
  for (int level = 1; level <= 33; ++level) {
    const int cluster = level + 1;
    fat.Chain({cluster});
    SubdirectoryAt(fat, cluster, level == 1 ? 0 : cluster - 1);
    fat.Entry(fat.ClusterAt(cluster) + 64, level < 33 ? "D" : "LEAF", level < 33 ? 0x10 : 0x20,
              level < 33 ? cluster + 1 : 0, 0);
  }
  const auto m = MountRaw(fat);
  ASSERT_EQ(m->volume.files.size(), 33u);
  // Index 32 is the 33rd directory. Its path has 32 slashes, one for each directory above it. The
  // fault's unit=34 is the cluster that was not opened.
  const std::string deepest = PathOf(m->volume, 32);
  EXPECT_EQ(std::count(deepest.begin(), deepest.end(), '/'), 32);
  EXPECT_EQ(FaultWords(m->volume), (std::vector<std::string>{"too-deep " + deepest + " unit=34"}));
}

struct NoneCase {
  const char* name;
  // cppcheck-suppress unusedStructMember
  Bytes (*image)();
};

Bytes OfFat(FatImage& built) { return BuildDisk(DiskOfRawImage(built.raw, built.Raw())); }

// Filled by a formula, so each run tests the same disk. The first byte of the FAT, at offset
// 1,024, is (1,024 * 40,503) >> 7 = 324,024, whose low byte is 0xB8 and not the media byte 0xFE.
Bytes NoiseDisk() {
  FatImage noise(kPc98TwoHd, false);
  for (std::size_t i = 0; i < noise.raw.size(); ++i) {
    noise.raw[i] = static_cast<unsigned char>((i * 40503) >> 7);
  }
  return OfFat(noise);
}

const NoneCase kNoneCases[] = {
    {"the sample image",
     [] {
       DiskData disk = StandardDisk('A', 80);
       disk.name = "TASVEK SAMPLE";
       return BuildDisk(disk);
     }},
    {"the cut tests' image", [] { return BuildDisk(CutTracksOnly('B')); }},
    {"a 2HD disk of zeros",
     [] {
       FatImage built(kPc98TwoHd, false);
       // FatImage serves for the size and shape alone; this also clears the first byte and the FAT
       // entries that its constructor wrote.
       built.raw.assign(built.raw.size(), 0);
       return OfFat(built);
     }},
    {"a 2HD disk of bytes that mean nothing", NoiseDisk},
    {"parameters whose media byte is not the FAT's",
     [] {
       FatImage built(kPc98TwoHd, true);
       // The FAT still opens with 0xFE. Parameters that contradict the FAT do not fall back to the
       // media byte; the disk is not taken for FAT12.
       built.raw[0x15] = 0xF0;
       return OfFat(built);
     }},
    {"the second FAT copy not opening with the media byte",
     [] {
       FatImage built(kPc98TwoHd, true);
       // A difference further on in the copies is a mere fault on a recognised disk, as the tree
       // cases show; one in the opening byte is enough to refuse it.
       built.raw[built.FatAt(1)] = 0xF9;
       return OfFat(built);
     }},
    {"parameters that give 9 sectors a track on a disk of 8",
     [] {
       FatImage built(kPc98TwoHd, true);
       built.raw[0x18] = 9;
       return OfFat(built);
     }},
    {"no parameters and a root entry with a control byte in its name",
     [] {
       FatImage built(kPc98TwoHd, false);
       // Without parameters there is less to go by, so the root directory has to make sense as
       // well, and one impossible name is enough to refuse the disk.
       built.RootEntry(0, "BAD\x01    TXT", 0x20, 0, 0);
       return OfFat(built);
     }},
    {"no parameters and a root entry past the last cluster",
     [] {
       FatImage built(kPc98TwoHd, false);
       // The same first cluster on a disk with parameters is listed as a file with a fault; here
       // it decides against the disk.
       built.RootEntry(0, "FAR     TXT", 0x20, 1223, 10);
       return OfFat(built);
     }},
    {"no parameters and the FAT's sector missing",
     [] {
       FatImage built(kPc98TwoHd, false);
       DiskData disk = DiskOfRawImage(built.raw, built.Raw());
       // The second copy starts at logical sector 1 + 2 = 3, the fourth of track 0. With R 9 in
       // its place the track no longer has a sector of number 4.
       disk.tracks[0].records[3].r = 9;  // the second copy's first sector, R 4, renumbered
       return BuildDisk(disk);
     }},
    {"a boot sector whose size code is 229 (found by fuzzing: a shift past an int's bits)",
     [] {
       FatImage built(kPc98TwoHd, true);
       DiskData disk = DiskOfRawImage(built.raw, built.Raw());
       disk.tracks[0].records[0].n = 229;
       return BuildDisk(disk);
     }},
    {"a 2DD 9 x 512 FAT byte on a disk of 8 x 512",
     [] {
       FatImage built(kGeometries[1], false);
       // Replaces the 0xFB that the constructor stored. 0xF9 is the media byte of the 9-sector
       // layout in the table above, which this disk's tracks do not have.
       built.SetFatBoth(0, 0xFF9);
       return OfFat(built);
     }},
};

class Fat12NoneTest : public ::testing::TestWithParam<NoneCase> {};

void PrintTo(const NoneCase& c, std::ostream* out) { *out << c.name; }

// Detected as none; forced, read without a crash, the misfit among the faults.
TEST_P(Fat12NoneTest, IsNoneAndForcedSaysWhatDoesNotFit) {
  // Both mounts use the same image. The second checks that forcing a kind gives a volume even
  // here, with a misfit as the first fault in the list.
  const Bytes image = GetParam().image();
  const auto detected = MountImage(image);
  EXPECT_EQ(detected->volume.kind, FsKind::kNone);
  EXPECT_EQ(detected->volume.basis, FsBasis::kNotRecognised);
  const auto forced = MountImage(image, FsKind::kFat12);
  EXPECT_EQ(forced->volume.kind, FsKind::kFat12);
  EXPECT_EQ(forced->volume.basis, FsBasis::kForced);
  ASSERT_FALSE(forced->volume.faults.empty());
  EXPECT_EQ(forced->volume.faults[0].kind, FsFaultKind::kMisfit)
      << ::testing::PrintToString(FaultWords(forced->volume));
}

INSTANTIATE_TEST_SUITE_P(Cases, Fat12NoneTest, ::testing::ValuesIn(kNoneCases));

// Parameters that cannot be a FAT12 floppy's are taken for the code of an old IPL that keeps
// none: the media byte and the disk's shape read it.
TEST(Fat12ParametersTest, ParametersThatDoNotFitLeaveTheMediaByte) {
  const std::vector<std::pair<int, int>> lies = {
      {0x0B, 512},  // 512-byte sectors on a disk of 1,024
      {0x0B, 128},  // 128-byte sectors: two of them a FAT too small for 1,179 clusters
      {0x16, 1},    // one sector a FAT: room for 682 of the 1,221 clusters
      {0x1A, 3},    // three heads
      {0x11, 0},    // no root directory
  };
  for (const auto& lie : lies) {
    // A new image for each pair, so just one value is wrong at a time. The FAT and its media byte
    // stay whole, which is what lets the disk be read without the parameters.
    FatImage fat(kPc98TwoHd, true);
    PutLe16(fat.raw, static_cast<std::size_t>(lie.first), static_cast<std::uint32_t>(lie.second));
    const auto m = MountRaw(fat);
    EXPECT_EQ(m->volume.kind, FsKind::kFat12) << lie.first;
    EXPECT_EQ(m->volume.basis, FsBasis::kMediaByte) << lie.first;
  }
  FatImage plain(kPc98TwoHd, true);
  // All the parameters are right here; the missing jump alone keeps them from being used.
  plain.raw[0] = 0x90;  // no jump: the parameters are not taken either
  EXPECT_EQ(MountRaw(plain)->volume.basis, FsBasis::kMediaByte);
}

// Forced, the misfits are named: on the sample image there are no parameters and no layout
// of its shape (16 x 256); on a disk without parameters whose root holds a bad entry, the
// directory, with the entry's own fault.
TEST(Fat12ForcedTest, NamesTheMisfits) {
  DiskData sample = StandardDisk('A', 80);
  const auto onSample = MountImage(BuildDisk(sample), FsKind::kFat12);
  EXPECT_EQ(FaultWords(onSample->volume),
            (std::vector<std::string>{"misfit - misfit=no-parameters"}));
  EXPECT_TRUE(onSample->volume.files.empty());

  FatImage fat(kPc98TwoHd, false);
  // The same disk is refused by detection in the cases above. Forced, it gives both the reason for
  // that refusal and the fault of the entry itself.
  fat.RootEntry(0, "FAR     TXT", 0x20, 1223, 10);
  const auto m = MountRaw(fat, FsKind::kFat12);
  EXPECT_EQ(FaultWords(m->volume),
            (std::vector<std::string>{"misfit - misfit=directory",
                                      "entry-out-of-range FAR.TXT found=1223"}));

  // No parameters and no media byte: 9 x 512 on 40 cylinders is the 360 KB layout, not the
  // 720 KB one of the same tracks.
  FatImage blank(kGeometries[4], false);
  // Clears the media byte from both copies, so with no parameters either, the shape of the tracks
  // is all there is to choose a layout by. The 354 clusters expected below are those of the
  // 40-cylinder disk; the 80-cylinder one has 713.
  blank.SetFatBoth(0, 0);
  const auto byShape = MountRaw(blank, FsKind::kFat12);
  EXPECT_EQ(FaultWords(byShape->volume), (std::vector<std::string>{"misfit - misfit=no-parameters",
                                                                   "misfit - misfit=media-byte"}));
  EXPECT_EQ(byShape->volume.totalUnits, 354);
  EXPECT_EQ(byShape->volume.directoryEntries, 112);
}

// A formatted disk with a tree, its system area and first clusters overwritten at random,
// read forced and detected: whatever the bytes, every chain ends, every piece lies inside its
// sector and every unit on the disk.
TEST(Fat12ForcedTest, HostileSystemAreasEndEveryWalk) {
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same disks in each run, so
  // a failing round can be repeated. The top 16 bits are returned, so a draw is at most 65,535.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 60; ++round) {
    // Rounds repeat with period 5 for the geometry and 3 for the place of the damage; as these
    // share no factor, each geometry gets both kinds.
    FatImage fat(kGeometries[round % 5], true);
    // The damage stays below the start of cluster 12, so it reaches the FAT copies, the root
    // directory and clusters 2 to 11.
    const std::size_t span = fat.ClusterAt(12);
    const int changes = 1 + static_cast<int>(next() % 400);
    for (int k = 0; k < changes; ++k) {
      // Every third round starts at 0x0B and so can hit the parameters but not the jump before
      // them; the others start at the first FAT copy. Both stay below `span`. C++17 evaluates the
      // right side first, so the value is drawn before the offset; splitting the line the other
      // way round would change the disks.
      fat.raw[(round % 3 == 0 ? 0x0B : fat.FatAt(0)) + next() % (span - fat.FatAt(0))] =
          static_cast<unsigned char>(next());
    }
    for (const FsKind kind : {FsKind::kNone, FsKind::kFat12}) {
      const auto m = MountRaw(fat, kind);
      const FsVolume& v = m->volume;
      for (const FsFile& f : v.files) {
        // More units than the disk has clusters would mean that a chain had gone round without
        // being stopped.
        EXPECT_LE(static_cast<std::int64_t>(f.units.size()), v.totalUnits);
        for (const std::int64_t u : f.units) {
          // For 1,221 clusters the valid numbers are 2 to 1,222.
          EXPECT_TRUE(u >= 2 && u <= v.totalUnits + 1) << u;
        }
        for (const FsPiece& p : f.pieces) {
          EXPECT_TRUE(p.length > 0 && p.length <= v.sectorSize);
        }
        Bytes out;
        // The result is not checked, since a file with a broken chain may well not read whole.
        // What counts is that the call returns with no more bytes than the entry's size.
        static_cast<void>(ReadFileBytes(m->sectors, f, out));
        EXPECT_LE(static_cast<std::int64_t>(out.size()), f.size);
      }
    }
  }
}

#ifdef TASVEK_TEST_FAT_TOOLS
// Runs a tool; its standard output, and a failure with its words when it does not end 0.
std::string RunTool(const std::string& name, const std::vector<std::string>& args,
                    const std::filesystem::path& dir) {
  // A bad exit status is recorded and the output still returned, so a test goes on to its later
  // steps with whatever the tool left behind.
  const ProcessResult result = RunProcess(FieldToolPath(name), args, dir);
  EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.err;
  return result.out;
}

std::string Trimmed(std::string text) {
  // For a text of spaces alone, or an empty one, find_last_not_of gives npos; adding 1 wraps it to
  // 0, and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// One entry line of `mdir` as "NAME SIZE DATE TIME", with its directory's `prefix`; empty for
// a heading, a total, "." or "..".
std::string MdirEntry(const std::string& line, const std::string& prefix) {
  // mdir prints the name in columns 0 to 7, a space, the extension in 9 to 11, then size, date and
  // time. Headings and totals fail one of these checks or the three-word scan below.
  if (line.size() < 40 || line[0] == ' ' || line[8] != ' ') {
    return std::string();
  }
  // Read by column and not by word, because a name without an extension leaves its three columns
  // blank.
  const std::string base = Trimmed(line.substr(0, 8));
  const std::string ext = Trimmed(line.substr(9, 3));
  char size[16] = {};
  char date[16] = {};
  char time[16] = {};
  if (base == "." || base == ".." ||
      std::sscanf(line.c_str() + 12, "%15s %15s %15s", size, date, time) != 3) {
    return std::string();
  }
  // With the prefix "SUB/" a line for BIG BIN gives "SUB/BIG.BIN 5000" and then the date and time
  // as printed. VolumeListing must build the very same text.
  return prefix + base + (ext.empty() ? "" : "." + ext) + " " + size + " " + date + " " + time;
}

// "PATH SIZE DATE TIME" (SIZE "<DIR>" for a directory) for each entry of `mdir -/`'s
// listing but "." and "..", and the free bytes of its last line.
std::vector<std::string> MdirListing(const std::string& text, std::int64_t& freeBytes) {
  std::vector<std::string> lines;
  std::string prefix;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line with no newline still counts, running to the end of the text.
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("Directory for ::/", 0) == 0) {
      // The heading is 17 characters long up to and with "::/". "Directory for ::/SUB" sets the
      // prefix to "SUB/", and the root's own heading clears it.
      prefix = line.size() > 17 ? line.substr(17) + "/" : std::string();
    } else if (line.find("bytes free") != std::string::npos) {
      std::string digits;
      // mdir puts spaces between groups of digits, so the digits are gathered before they are
      // converted: "1 213 952 bytes free" gives 1213952. If no such line comes, the caller's value
      // stays as it was.
      std::copy_if(line.begin(), line.end(), std::back_inserter(digits),
                   [](char c) { return c >= '0' && c <= '9'; });
      freeBytes = std::stoll(digits);
    } else if (const std::string entry = MdirEntry(line, prefix); !entry.empty()) {
      lines.push_back(entry);
    }
  }
  // mdir lists directory by directory and the volume depth first, so both listings are sorted
  // before they are compared.
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> VolumeListing(const FsVolume& v) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    const FsFile& f = v.files[i];
    char when[40];
    // To the minute, as mdir prints it; seconds are left out of the comparison.
    static_cast<void>(std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", f.date.year,
                                    f.date.month, f.date.day, f.date.hour, f.date.minute));
    lines.push_back(
        PathOf(v, static_cast<int>(i)) + " " +
        (f.type == FsFileType::kDirectory ? std::string("<DIR>") : std::to_string(f.size)) + " " +
        when);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct MadeBy {
  const char* tool;
  bool mkfs;  // mkfs.fat makes the file system, else mformat
};

void PrintTo(const MadeBy& m, std::ostream* out) { *out << m.tool; }
void PrintTo(const Geometry& g, std::ostream* out) { *out << g.name; }

class Fat12ToolsTest : public ::testing::TestWithParam<std::tuple<Geometry, MadeBy>> {};

// An image that mtools or dosfstools formatted and mtools filled: a subdirectory two deep, a
// long name, an empty file, a deleted file; listed as mdir lists it and every file's bytes as
// they were copied in; and read again with the boot sector's parameters erased.
TEST_P(Fat12ToolsTest, ListsAndReadsWhatTheToolsWrote) {
  const Geometry& g = std::get<0>(GetParam());
  const MadeBy made = std::get<1>(GetParam());
  // mkfs.fat is asked for only in the rows that use it, so with mtools alone the mformat rows
  // still run.
  if (FieldToolPath("mformat").empty() || FieldToolPath("mcopy").empty() ||
      FieldToolPath("mdir").empty() || (made.mkfs && FieldToolPath("mkfs.fat").empty())) {
    GTEST_SKIP() << "mtools or dosfstools is not installed";
  }
  TempDir dir;
  const std::string img = dir.File("fat.img");
  const auto on = [&img](std::vector<std::string> args) {
    // mtools takes the image through -i, which has to stand before the "::" paths.
    args.insert(args.begin(), {"-i", img});
    return args;
  };
  if (made.mkfs) {
    // The media byte goes over in decimal, and -C takes the size in blocks of 1,024 bytes: 720 *
    // 512 / 1,024 = 360 for the 2D disk.
    RunTool("mkfs.fat",
            {"-F", "12", "-f", "2", "-S", std::to_string(g.bytesPerSector), "-s",
             std::to_string(g.sectorsPerCluster), "-r", std::to_string(g.rootEntries), "-M",
             std::to_string(g.media), "-g", "2/" + std::to_string(g.sectorsPerTrack), "-C", img,
             std::to_string(g.totalSectors * g.bytesPerSector / 1024)},
            dir.Path());
    // Gives this disk the label that mformat sets with -v, so one expected value serves both.
    RunTool("mlabel", on({"::DISKLABEL"}), dir.Path());
  } else {
    std::vector<std::string> args = {"-C", "-v", "DISKLABEL", "-i", img};
    std::istringstream options(g.mformatOptions);
    for (std::string word; options >> word;) {
      args.push_back(word);
    }
    args.emplace_back("::");
    RunTool("mformat", args, dir.Path());
  }
  RunTool("mmd", on({"::SUB", "::SUB/DEEP"}), dir.Path());
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"A.TXT", 3},
      {"SUB/BIG.BIN", 5000},
      {"SUB/DEEP/EMPTY.DAT", 0},
      {"Long name file.txt", 3 * static_cast<std::size_t>(g.bytesPerSector) + 1},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    Bytes content(files[i].second);
    for (std::size_t k = 0; k < content.size(); ++k) {
      // The k / 256 term shifts the pattern from one 256-byte stretch to the next, so sectors read
      // in the wrong order do not compare equal.
      content[k] = static_cast<unsigned char>((k * 31 + i * 7 + k / 256) & 0xFF);
    }
    const std::string local = dir.File("file" + std::to_string(i));
    WriteFile(local, content);
    RunTool("mcopy", on({local, "::" + files[i].first}), dir.Path());
  }
  // Copied in and deleted again, this leaves a deleted entry in the root directory and a cluster
  // set free; neither may show in the listing, the faults or the free bytes.
  RunTool("mcopy", on({dir.File("file0"), "::GONE.TXT"}), dir.Path());
  RunTool("mdel", on({"::GONE.TXT"}), dir.Path());
  const std::string listing = RunTool("mdir", on({"-/", "::"}), dir.Path());
  std::int64_t mdirFree = -1;
  const std::vector<std::string> expected = MdirListing(listing, mdirFree);
  // Four files and the two directories. A change in how mdir prints its lines would show here
  // first, not as a difference between the listings.
  ASSERT_EQ(expected.size(), 6u) << listing;

  Bytes raw = ReadFile(img);
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(g.totalSectors) * g.bytesPerSector);
  RawGeometry geometry;
  geometry.cylinders = g.cylinders;
  geometry.sectorsPerTrack = g.sectorsPerTrack;
  geometry.n = g.sizeCode;
  // The pass with the parameters must come first: the erasing changes `raw` itself, and nothing
  // puts the bytes back.
  for (const bool erase : {false, true}) {
    if (erase) {
      // Runs from the first parameter to the end of the extended ones and leaves the jump in
      // place. The label in the boot sector goes too, so the one expected below has to come from
      // the root directory.
      for (std::size_t at = 0x0B; at < 0x3E; ++at) {
        raw[at] = 0;  // the parameters and the extended ones: the media byte must do
      }
    }
    const auto m = MountImage(BuildDisk(DiskOfRawImage(raw, geometry)));
    const FsVolume& v = m->volume;
    ASSERT_EQ(v.kind, FsKind::kFat12) << (erase ? "erased" : "with parameters");
    EXPECT_EQ(v.basis, erase ? FsBasis::kMediaByte : FsBasis::kBootSector);
    EXPECT_TRUE(v.faults.empty()) << ::testing::PrintToString(FaultWords(v));
    EXPECT_EQ(v.label, "DISKLABEL");
    EXPECT_EQ(VolumeListing(v), expected) << listing;
    EXPECT_EQ(v.freeBytes, mdirFree);
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Index 3 is the file with the long name. The volume gives the short name that mtools made
      // for it; the other paths are valid short names already.
      const std::string path = i == 3 ? "LONGNA~1.TXT" : files[i].first;
      EXPECT_EQ(BytesOf(*m, path), ReadFile(dir.File("file" + std::to_string(i)))) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachGeometry, Fat12ToolsTest,
                         ::testing::Combine(::testing::ValuesIn(kGeometries),
                                            ::testing::Values(MadeBy{"mformat", false},
                                                              MadeBy{"mkfs.fat", true})),
                         [](const ::testing::TestParamInfo<std::tuple<Geometry, MadeBy>>& info) {
                           // The tool is part of the test's name because each geometry appears
                           // once for each tool, and names within a suite must differ.
                           return NameOf(std::get<0>(info.param)) +
                                  (std::get<1>(info.param).mkfs ? "_MkfsFat" : "_Mformat");
                         });
#endif  // TASVEK_TEST_FAT_TOOLS

}  // namespace
}  // namespace tasvek_test
