// FAT12 read from images built from bytes (each geometry with and without the boot sector's
// parameters, and a row per fault), from images that Debian's mtools made, and refused on
// disks that hold no FAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "tests/image_builder.h"
#include "tests/temp_dir.h"

namespace tasvek_test {
namespace {

// One geometry's layout, as its documents give it (literals: the test is the witness).
struct Geometry {
  const char* name;
  int bytesPerSector;
  int sizeCode;
  int sectorsPerCluster;
  int rootEntries;
  int totalSectors;
  int media;
  int sectorsPerFat;
  int sectorsPerTrack;
  int cylinders;
  std::int64_t clusters;  // (total - 1 - 2 * FAT - root sectors) / cluster
  const char* mformatOptions;
};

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
  FatImage(const Geometry& g, bool parameters) : g_(g) {
    raw.assign(static_cast<std::size_t>(g.totalSectors) * g.bytesPerSector, 0);
    if (parameters) {
      raw[0] = 0xEB;
      raw[1] = 0x3C;
      raw[2] = 0x90;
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
    for (int copy = 0; copy < 2; ++copy) {
      SetFat(copy, 0, 0xF00 | static_cast<unsigned>(g.media));
      SetFat(copy, 1, 0xFFF);
    }
  }

  std::size_t FatAt(int copy) const {
    return static_cast<std::size_t>((1 + copy * g_.sectorsPerFat) * g_.bytesPerSector);
  }
  std::size_t RootAt() const {
    return static_cast<std::size_t>((1 + 2 * g_.sectorsPerFat) * g_.bytesPerSector);
  }
  std::size_t ClusterAt(int cluster) const {
    const int rootSectors = g_.rootEntries * 32 / g_.bytesPerSector;
    return RootAt() + static_cast<std::size_t>(rootSectors) * g_.bytesPerSector +
           static_cast<std::size_t>(cluster - 2) * ClusterBytes();
  }
  std::size_t ClusterBytes() const {
    return static_cast<std::size_t>(g_.sectorsPerCluster * g_.bytesPerSector);
  }

  void SetFat(int copy, int k, unsigned value) {
    const std::size_t at = FatAt(copy) + static_cast<std::size_t>(k + k / 2);
    if (k % 2 == 0) {
      raw[at] = static_cast<unsigned char>(value & 0xFF);
      raw[at + 1] = static_cast<unsigned char>((raw[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    } else {
      raw[at] = static_cast<unsigned char>((raw[at] & 0x0F) | ((value & 0x0F) << 4));
      raw[at + 1] = static_cast<unsigned char>(value >> 4);
    }
  }
  void SetFatBoth(int k, unsigned value) {
    SetFat(0, k, value);
    SetFat(1, k, value);
  }
  // Chains `clusters` in order in both copies, the last marked as the end.
  void Chain(const std::vector<int>& clusters) {
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      SetFatBoth(clusters[i],
                 i + 1 < clusters.size() ? static_cast<unsigned>(clusters[i + 1]) : 0xFFF);
    }
  }

  // An entry of 32 bytes at `at`: an eleven-byte name as stored, padded with spaces.
  void Entry(std::size_t at, const std::string& name11, int attributes, int cluster,
             std::uint32_t size, int date = 0, int time = 0) {
    for (std::size_t i = 0; i < 11; ++i) {
      raw[at + i] = i < name11.size() ? static_cast<unsigned char>(name11[i]) : ' ';
    }
    raw[at + 11] = static_cast<unsigned char>(attributes);
    PutLe16(raw, at + 0x16, static_cast<std::uint32_t>(time));
    PutLe16(raw, at + 0x18, static_cast<std::uint32_t>(date));
    PutLe16(raw, at + 0x1A, static_cast<std::uint32_t>(cluster));
    PutLe32(raw, at + 0x1C, size);
  }
  void RootEntry(int index, const std::string& name11, int attributes, int cluster,
                 std::uint32_t size) {
    Entry(RootAt() + static_cast<std::size_t>(index) * 32, name11, attributes, cluster, size);
  }
  // Fills the clusters of a file with bytes that tell each cluster and offset apart.
  Bytes FileBytes(const std::vector<int>& clusters, std::size_t size) {
    Bytes content;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t cluster = static_cast<std::size_t>(clusters[i / ClusterBytes()]);
      const unsigned char b = static_cast<unsigned char>((i * 7 + cluster * 13) & 0xFF);
      raw[ClusterAt(static_cast<int>(cluster)) + i % ClusterBytes()] = b;
      content.push_back(b);
    }
    return content;
  }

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

  Bytes raw;

 private:
  Geometry g_;
};

// An image's bytes held in memory, its disk 0 listed and its file system mounted.
struct Mounted {
  Bytes image;
  std::unique_ptr<D88Reader> reader;
  DiskSectors disk;
  FsVolume volume;
};

std::unique_ptr<Mounted> MountImage(const Bytes& image, FsKind kind = FsKind::kNone) {
  auto m = std::make_unique<Mounted>();
  m->image = image;
  m->reader = std::make_unique<D88Reader>();
  EXPECT_TRUE(m->reader->OpenMemory(m->image.data(), m->image.size()));
  EXPECT_TRUE(ListDiskSectors(*m->reader, m->image.data(), m->image.size(), 0, m->disk));
  FsRequest request;
  request.kind = kind;
  m->volume = MountFileSystem(m->disk, request);
  return m;
}

std::unique_ptr<Mounted> MountRaw(const FatImage& fat, FsKind kind = FsKind::kNone) {
  return MountImage(BuildDisk(DiskOfRawImage(fat.raw, fat.Raw())), kind);
}

// The path of file `i`, its directories joined by '/'.
std::string PathOf(const FsVolume& v, int i) {
  std::string path = v.files[static_cast<std::size_t>(i)].name;
  for (int p = v.files[static_cast<std::size_t>(i)].parent; p >= 0;
       p = v.files[static_cast<std::size_t>(p)].parent) {
    path = v.files[static_cast<std::size_t>(p)].name + "/" + path;
  }
  return path;
}

int FileIndex(const FsVolume& v, const std::string& path) {
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    if (PathOf(v, static_cast<int>(i)) == path) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Bytes BytesOf(const Mounted& m, const std::string& path) {
  const int i = FileIndex(m.volume, path);
  Bytes out;
  if (i < 0 || !ReadFileBytes(m.disk, m.volume.files[static_cast<std::size_t>(i)], out)) {
    ADD_FAILURE() << path << " does not read whole";
  }
  return out;
}

// The faults as "kind:file:unit" words, for whole-list comparison.
std::vector<std::string> FaultWords(const FsVolume& v) {
  std::vector<std::string> words;
  for (const FsFault& f : v.faults) {
    std::string w = std::to_string(static_cast<int>(f.kind)) + ":";
    w += f.file >= 0 ? PathOf(v, f.file) : "-";
    w += ":" + std::to_string(f.unit);
    if (f.otherFile >= 0) {
      w += ":" + PathOf(v, f.otherFile);
    }
    if (f.kind == FsFaultKind::kMisfit) {
      w += ":misfit" + std::to_string(static_cast<int>(f.misfit));
    }
    if (f.kind == FsFaultKind::kChainEndsEarly || f.kind == FsFaultKind::kFatCopiesDisagree) {
      w += ":" + std::to_string(f.found) + "/" + std::to_string(f.expected) + "@" +
           std::to_string(f.copy);
    }
    words.push_back(w);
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
  const std::size_t size = fat.ClusterBytes() + 100;
  fat.Chain({5, 3});
  const Bytes content = fat.FileBytes({5, 3}, size);
  fat.RootEntry(0, "HELLO   TXT", 0x20, 5, static_cast<std::uint32_t>(size));

  const auto m = MountRaw(fat);
  const FsVolume& v = m->volume;
  ASSERT_EQ(v.kind, FsKind::kFat12) << g.name;
  EXPECT_EQ(v.basis, parameters ? FsBasis::kBootSector : FsBasis::kMediaByte);
  EXPECT_EQ(v.nameSet, FsNameSet::kShiftJis);
  EXPECT_EQ(v.sectorSize, g.bytesPerSector);
  EXPECT_EQ(v.sectorsPerTrack, g.sectorsPerTrack);
  EXPECT_EQ(v.copies, 2);
  EXPECT_EQ(v.unitBytes, g.bytesPerSector * g.sectorsPerCluster);
  EXPECT_EQ(v.totalUnits, g.clusters);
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
  EXPECT_EQ(f.pieces.back().length, 100 % g.bytesPerSector == 0 ? g.bytesPerSector : 100);
  EXPECT_EQ(BytesOf(*m, "HELLO.TXT"), content);
}

INSTANTIATE_TEST_SUITE_P(EachGeometry, Fat12GeometryTest,
                         ::testing::Combine(::testing::ValuesIn(kGeometries), ::testing::Bool()));

#ifdef TASVEK_TEST_FAT_TOOLS
// A shell command's standard output and exit status.
std::string Shell(const std::string& command, int& status) {
  std::string out;
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, got);
  }
  status = pclose(pipe);
  return out;
}

bool HaveTool(const std::string& name) {
  int status = 0;
  Shell("command -v " + name + " || test -x /usr/sbin/" + name, status);
  return status == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// "PATH SIZE DATE TIME" (SIZE "<DIR>" for a directory) for each entry of `mdir -/`'s
// listing but "." and "..", and the free bytes of its last line.
std::vector<std::string> MdirListing(const std::string& text, std::int64_t& freeBytes) {
  std::vector<std::string> lines;
  std::string prefix;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("Directory for ::/", 0) == 0) {
      prefix = line.substr(17);
      if (!prefix.empty()) {
        prefix += '/';
      }
      continue;
    }
    if (line.find("bytes free") != std::string::npos) {
      std::string digits;
      for (const char c : line) {
        if (c >= '0' && c <= '9') {
          digits += c;
        }
      }
      freeBytes = std::stoll(digits);
      continue;
    }
    if (line.size() < 40 || line[0] == ' ' || line[8] != ' ') {
      continue;  // headings and totals
    }
    std::string base = line.substr(0, 8);
    std::string ext = line.substr(9, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1);
    if (base == "." || base == "..") {
      continue;
    }
    char size[16] = {};
    char date[16] = {};
    char time[16] = {};
    if (std::sscanf(line.c_str() + 12, "%15s %15s %15s", size, date, time) != 3) {
      continue;
    }
    lines.push_back(prefix + base + (ext.empty() ? "" : "." + ext) + " " + size + " " + date + " " +
                    time);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> VolumeListing(const FsVolume& v) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    const FsFile& f = v.files[i];
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", f.date.year, f.date.month,
                  f.date.day, f.date.hour, f.date.minute);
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
  if (!HaveTool("mformat") || !HaveTool("mcopy") || !HaveTool("mdir") ||
      (made.mkfs && !HaveTool("mkfs.fat"))) {
    GTEST_SKIP() << "mtools or dosfstools is not installed";
  }
  TempDir dir;
  const std::string img = dir.File("fat.img");
  std::string format;
  if (made.mkfs) {
    char options[160];
    std::snprintf(options, sizeof options, "-F 12 -f 2 -S %d -s %d -r %d -M %d -g 2/%d -C",
                  g.bytesPerSector, g.sectorsPerCluster, g.rootEntries, g.media, g.sectorsPerTrack);
    format = "PATH=$PATH:/usr/sbin mkfs.fat " + std::string(options) + " " + Quoted(img) + " " +
             std::to_string(g.totalSectors * g.bytesPerSector / 1024) +
             " >/dev/null && mlabel -i " + Quoted(img) + " ::DISKLABEL";
  } else {
    format = "mformat -C -v DISKLABEL -i " + Quoted(img) + " " + g.mformatOptions + " ::";
  }
  const std::vector<std::pair<std::string, std::size_t>> files = {
      {"A.TXT", 3},
      {"SUB/BIG.BIN", 5000},
      {"SUB/DEEP/EMPTY.DAT", 0},
      {"Long name file.txt", 3 * static_cast<std::size_t>(g.bytesPerSector) + 1},
  };
  std::string fill = format + " && mmd -i " + Quoted(img) + " ::SUB ::SUB/DEEP";
  for (std::size_t i = 0; i < files.size(); ++i) {
    Bytes content(files[i].second);
    for (std::size_t k = 0; k < content.size(); ++k) {
      content[k] = static_cast<unsigned char>((k * 31 + i * 7 + k / 256) & 0xFF);
    }
    const std::string local = dir.File("file" + std::to_string(i));
    WriteFile(local, content);
    fill += " && mcopy -i " + Quoted(img) + " " + Quoted(local) + " '::" + files[i].first + "'";
  }
  fill += " && mcopy -i " + Quoted(img) + " " + Quoted(dir.File("file0")) +
          " ::GONE.TXT && mdel -i " + Quoted(img) + " ::GONE.TXT";
  int status = 0;
  Shell(fill, status);
  ASSERT_EQ(status, 0) << fill;
  const std::string listing = Shell("mdir -/ -i " + Quoted(img) + " ::", status);
  ASSERT_EQ(status, 0);
  std::int64_t mdirFree = -1;
  const std::vector<std::string> expected = MdirListing(listing, mdirFree);
  ASSERT_EQ(expected.size(), 6u) << listing;

  Bytes raw = ReadFile(img);
  ASSERT_EQ(raw.size(), static_cast<std::size_t>(g.totalSectors) * g.bytesPerSector);
  RawGeometry geometry;
  geometry.cylinders = g.cylinders;
  geometry.sectorsPerTrack = g.sectorsPerTrack;
  geometry.n = g.sizeCode;
  for (const bool erase : {false, true}) {
    if (erase) {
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
      const std::string path = i == 3 ? "LONGNA~1.TXT" : files[i].first;
      EXPECT_EQ(BytesOf(*m, path), ReadFile(dir.File("file" + std::to_string(i)))) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachGeometry, Fat12ToolsTest,
                         ::testing::Combine(::testing::ValuesIn(kGeometries),
                                            ::testing::Values(MadeBy{"mformat", false},
                                                              MadeBy{"mkfs.fat", true})));
#endif  // TASVEK_TEST_FAT_TOOLS

}  // namespace
}  // namespace tasvek_test
