// Writes the fuzz targets' seed corpus, built from bytes by the test image builder: a full
// image, several disks, odd records and images cut short. DIR/command gets the images as they
// are; DIR/reader gets each image with a script of reader calls after it; DIR/info gets the
// images as they are, and a few more with what only d88info's report looks at: flagged
// records and record chains that reach its listing limit and its record budget. DIR/diff gets
// each image unchanged and with one byte changed in its middle, as diff_fuzzer reads them.
// DIR/put gets each image after the two bytes that tell put_fuzzer which files to put and how.
// DIR/fs gets each image after the byte that tells fs_fuzzer which kind to read it as, and an
// N88-BASIC disk with two files read as each kind. DIR/fs_put gets, after fs_put_fuzzer's
// header, blank disks of each kind and media that NewDisk makes, the same with two files put,
// and the N88-BASIC disk, each with a put, a replace and a remove to make.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "fs/disk_sectors.h"
#include "fs/mount.h"
#include "fs/write.h"
#include "fuzz/reader_script.h"
#include "tests/image_builder.h"
#include "tests/temp_dir.h"

namespace {

using tasvek_test::BuildDisk;
using tasvek_test::Bytes;
using tasvek_test::Concat;
using tasvek_test::CutTracksOnly;
using tasvek_test::DiskData;
using tasvek_test::PutLe32;
using tasvek_test::RecordBytes;
using tasvek_test::SectorRecord;
using tasvek_test::StandardDisk;
using tasvek_test::TrackData;
using tasvek_test::WriteFile;

namespace fs = std::filesystem;

SectorRecord Record(int c, int h, int r, int n, int sectorCount, std::size_t dataSize) {
  SectorRecord record;
  record.c = c;
  record.h = h;
  record.r = r;
  record.n = n;
  record.sectorCount = sectorCount;
  record.data = Bytes(dataSize, static_cast<unsigned char>(r));
  return record;
}

// Records that bend the layout: interleaved sector numbers, a size code per size, a head that
// is neither 0 nor 1, data sizes that lie, sector counts that disagree.
Bytes OddRecordsImage() {
  DiskData disk;
  disk.name = "ODD RECORDS 0123";
  disk.mediaType = 0x20;
  TrackData interleaved{2, {}};
  for (int i = 0; i < 8; ++i) {
    interleaved.records.push_back(Record(1, 0, i % 2 == 0 ? 1 + i / 2 : 5 + i / 2, 1, 8, 256));
  }
  TrackData sizes{3,
                  {Record(1, 1, 1, 0, 4, 128), Record(1, 1, 2, 2, 4, 512),
                   Record(1, 1, 3, 3, 4, 1024), Record(1, 5, 4, 1, 4, 256)}};
  TrackData lies{34,
                 {Record(17, 0, 8, 1, 3, 256), Record(17, 0, 9, 1, 0, 256),
                  Record(17, 0, 10, 1, 3, 100), Record(17, 0, 11, 1, 1, 256)}};
  lies.records[2].dataSize = 256;
  TrackData huge{35, {Record(17, 1, 15, 1, 2, 16), Record(17, 1, 16, 1, 2, 0)}};
  huge.records[0].dataSize = 0xFFFF;
  disk.tracks = {interleaved, sizes, lies, huge};
  return BuildDisk(disk);
}

// A header named `name`, as a header of only zero bytes is no disk at all.
Bytes HeaderOnly(std::uint32_t diskSize, const char* name = "") {
  DiskData header;
  header.name = name;
  Bytes disk = BuildDisk(header);
  PutLe32(disk, d88::kDiskSizeOffset, diskSize);
  return disk;
}

// Track offsets at and past the disk size, and one of 2^31.
Bytes WildOffsetsImage() {
  Bytes image = BuildDisk(StandardDisk('W', 4));
  const std::uint32_t diskSize = static_cast<std::uint32_t>(image.size());
  PutLe32(image, d88::kTrackTableOffset + 4 * 1, diskSize);
  PutLe32(image, d88::kTrackTableOffset + 4 * 2, diskSize + 1);
  PutLe32(image, d88::kTrackTableOffset + 4 * 3, 0x80000000u);
  PutLe32(image, d88::kTrackTableOffset + 4 * 35, 4);
  return image;
}

// A disk with every field that the report names: a write-protected 1D disk, records with a
// status, a deleted mark, single density and an odd data size in the PROG run, a duplicate ID
// and a track whose records disagree about their sector count.
Bytes FlaggedImage() {
  DiskData disk = CutTracksOnly('F');
  disk.mediaType = 0x30;
  disk.writeProtect = 0x10;
  for (TrackData& track : disk.tracks) {
    if (track.track == 2) {
      track.records[4].status = 0xB0;
      track.records[5].deleted = 0x10;
      track.records[6].density = 0x40;
      track.records[7].status = 0xA0;
      track.records[8].data.resize(300, 0);
    } else if (track.track == 3) {
      track.records[9].r = track.records[8].r;
    } else if (track.track == 4) {
      track.records[0].sectorCount = 15;
    }
  }
  return BuildDisk(disk);
}

// Records of 16 bytes whose sector count 0 never ends a listing.
void AppendChain(Bytes& image, int records) {
  const Bytes bytes = RecordBytes(SectorRecord{0xFF, 0xFF, 0xFF, 0xFF, 0, -1, {}});
  for (int i = 0; i < records; ++i) {
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
}

// Four bare disk headers whose tracks all start at the next disk, so that every listing runs
// through the later headers into one chain longer than a listing shows.
Bytes SharedChainImage() {
  Bytes image;
  for (int disk = 0; disk < 4; ++disk) {
    const std::size_t start = image.size();
    image.resize(start + d88::kHeaderSize, 0);
    PutLe32(image, start + d88::kDiskSizeOffset, d88::kHeaderSize);
    for (int t = 0; t < d88::kTrackCount; ++t) {
      PutLe32(image, start + d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t),
              d88::kHeaderSize);
    }
  }
  AppendChain(image, 300);
  return image;
}

// One disk whose tracks start at successive records of one chain: together their listings
// reach the image's record budget.
Bytes OverlappingImage() {
  Bytes image(d88::kHeaderSize, 0);
  for (int t = 0; t < d88::kTrackCount; ++t) {
    PutLe32(image, d88::kTrackTableOffset + 4 * static_cast<std::size_t>(t),
            static_cast<std::uint32_t>(d88::kHeaderSize + d88::kSectorHeaderSize * t));
  }
  AppendChain(image, 300);
  PutLe32(image, d88::kDiskSizeOffset, static_cast<std::uint32_t>(image.size()));
  return image;
}

Bytes Cut(Bytes image, std::size_t size) {
  image.resize(size);
  return image;
}

// Selects a disk, lists and reads its sectors, finds the image's size and lists again, then
// does the same on the next disk, closes, reopens and fails to open.
std::vector<unsigned char> Script(int firstTrack, int secondTrack) {
  ScriptWriter script;
  script.Op(kOpSelectDisk).Int(0);
  script.Op(kOpListSectorIds).Int(firstTrack).Int(64);
  script.Op(kOpReadListedSector).Int(firstTrack).Byte(1).Int(256);
  script.Op(kOpReadListedRun).Int(firstTrack).Byte(0).Int(47104);
  script.Op(kOpImageSize);
  script.Op(kOpListRecordHeaders).Int(firstTrack).Int(256);
  script.Op(kOpReadListedRun).Int(secondTrack).Byte(2).Int(1280);
  script.Op(kOpSetSectorRange).Int(1).Int(8);
  script.Op(kOpReadListedRun).Int(firstTrack).Byte(3).Int(4096);
  script.Op(kOpSelectDisk).Int(1);
  script.Op(kOpReadListedSector).Int(secondTrack).Byte(0).Int(-1);
  script.Op(kOpClose);
  script.Op(kOpReopen);
  script.Op(kOpOpenMissing);
  std::vector<unsigned char> bytes = script.Data();
  if (bytes.size() > kScriptSize) {
    static_cast<void>(
        std::fprintf(stderr, "make_seed_corpus: a script of %zu bytes\n", bytes.size()));
    std::exit(1);
  }
  // The target takes the last kScriptSize bytes as the script; the padding selects disk 0.
  bytes.resize(kScriptSize, 0);
  return bytes;
}

// The image after put_fuzzer's two bytes: which files to put and how, and the seed of their
// changed bytes.
Bytes ForPut(unsigned char control, const Bytes& image) {
  Bytes bytes(image.size() + 2);
  bytes[0] = control;
  bytes[1] = 0x2A;
  std::copy(image.begin(), image.end(), bytes.begin() + 2);
  return bytes;
}

// fs_put_fuzzer's input: the control byte, k, the name's length, the data's length, the name
// (bytes as they are), the data, then the image.
Bytes ForFsPut(unsigned char control, unsigned char k, const std::string& name, const Bytes& data,
               const Bytes& image) {
  Bytes bytes(5 + name.size() + data.size() + image.size());
  bytes[0] = control;
  bytes[1] = k;
  bytes[2] = static_cast<unsigned char>(0x80 | name.size());
  bytes[3] = static_cast<unsigned char>(data.size() & 0xFF);
  bytes[4] = static_cast<unsigned char>(data.size() >> 8);
  auto at = std::copy(name.begin(), name.end(), bytes.begin() + 5);
  at = std::copy(data.begin(), data.end(), at);
  std::copy(image.begin(), image.end(), at);
  return bytes;
}

// `image` with a file `name` of `size` bytes put, as the layer writes it into a disk of
// `kind`; unchanged when the kind refuses it.
Bytes WithFile(Bytes image, FsKind kind, const std::string& name, std::size_t size) {
  D88Reader reader;
  DiskSectors disk;
  if (!reader.OpenMemory(image.data(), image.size()) ||
      !ListDiskSectors(reader, image.data(), image.size(), 0, disk)) {
    return image;
  }
  // An empty CP/M directory no detection takes: read as the kind made.
  FsVolume volume = MountFileSystem(disk, FsRequest{});
  if (volume.kind == FsKind::kNone) {
    volume = MountFileSystem(disk, FsRequest{kind, nullptr});
  }
  FsNewFile file;
  file.name = name;
  for (std::size_t i = 0; i < size; ++i) {
    file.data.push_back(static_cast<unsigned char>(i * 13 + 1));
  }
  FsWriteResult result;
  Bytes copy = image;
  return PutFile(copy.data(), disk, volume, FsRequest{}, file, false, result) ? copy : image;
}

}  // namespace

// An N88-BASIC 2D disk: its system track at track index 37 (directory in sectors 1-12, FAT
// copies in 14-16, clusters 74 and 75 reserved), a BASIC file in cluster 10 and a binary one
// in clusters 20 and 21, the last using 3 sectors.
Bytes N88Image() {
  Bytes raw(std::size_t{80} * 16 * 256, 0xE5);
  const auto sector = [&raw](int track, int r) {
    return raw.begin() + (static_cast<std::ptrdiff_t>(track) * 16 + (r - 1)) * 256;
  };
  std::fill(sector(37, 1), sector(37, 1) + std::ptrdiff_t{16} * 256, 0xFF);
  const auto fat = [&sector](int cluster, int code) {
    for (int r = 14; r <= 16; ++r) {
      sector(37, r)[cluster] = static_cast<unsigned char>(code);
    }
  };
  fat(74, 0xFE);
  fat(75, 0xFE);
  const std::string entries = "GAME     \x80\x0A     DATA  BIN\x01\x14     ";
  std::copy(entries.begin(), entries.end(), sector(37, 1));
  fat(10, 0xC8);
  fat(20, 21);
  fat(21, 0xC3);
  tasvek_test::RawGeometry g;
  g.cylinders = 40;
  g.sectorsPerTrack = 16;
  g.n = 1;
  return BuildDisk(tasvek_test::DiskOfRawImage(raw, g));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: make_seed_corpus DIR\n", stderr));
    return 1;
  }
  const Bytes full = BuildDisk(CutTracksOnly('A'));
  const std::vector<std::pair<std::string, Bytes>> images = {
      {"full", full},
      {"several-disks",
       Concat({full, HeaderOnly(d88::kHeaderSize), BuildDisk(StandardDisk('B', 4))})},
      {"odd-records", OddRecordsImage()},
      {"wild-offsets", WildOffsetsImage()},
      {"cut-in-a-run", Cut(full, full.size() / 3)},
      {"cut-in-a-record-header", Cut(full, d88::kHeaderSize + 272 * 20 + 9)},
      {"cut-in-the-header", Cut(full, d88::kHeaderSize - 1)},
      {"disk-size-zero", HeaderOnly(0, "SIZE 0")},
      {"empty", {}},
  };
  const fs::path dir = argv[1];
  fs::create_directories(dir / "reader");
  fs::create_directories(dir / "command");
  fs::create_directories(dir / "info");
  fs::create_directories(dir / "diff");
  fs::create_directories(dir / "put");
  fs::create_directories(dir / "fs");
  for (const auto& [name, image] : images) {
    // No change, then one: its offset (little-endian) and the byte to XOR there.
    Bytes same = image;
    same.insert(same.begin(), 0);
    WriteFile(dir / "diff" / (name + "-same"), same);
    const std::size_t middle = image.size() / 2;
    Bytes changed = image;
    changed.insert(changed.begin(),
                   {1, static_cast<unsigned char>(middle), static_cast<unsigned char>(middle >> 8),
                    static_cast<unsigned char>(middle >> 16), 0, 0x01});
    WriteFile(dir / "diff" / (name + "-changed"), changed);
    // PROG, OP and CAST given, a byte in 97 of each changed; then with --force and a file of
    // a wrong size.
    for (const unsigned char control : {0x07, 0x0F, 0x15}) {
      WriteFile(dir / "put" / (name + "-" + std::to_string(control)), ForPut(control, image));
    }
    WriteFile(dir / "command" / name, image);
    Bytes detect = image;
    detect.insert(detect.begin(), 0);
    WriteFile(dir / "fs" / name, detect);
    WriteFile(dir / "info" / name, image);
    Bytes withScript = image;
    const std::vector<unsigned char> script = Script(2, 35);
    withScript.insert(withScript.end(), script.begin(), script.end());
    WriteFile(dir / "reader" / name, withScript);
  }
  // A block of zeros, which an empty tar archive also begins with, before a disk.
  Bytes zeroBlock(512, 0);
  zeroBlock.insert(zeroBlock.end(), full.begin(), full.end());
  WriteFile(dir / "info" / "zero-block", zeroBlock);
  WriteFile(dir / "info" / "flagged", FlaggedImage());
  WriteFile(dir / "info" / "shared-chain", SharedChainImage());
  WriteFile(dir / "info" / "overlapping", OverlappingImage());
  WriteFile(dir / "put" / "flagged", ForPut(0x07, FlaggedImage()));
  WriteFile(dir / "put" / "overlapping", ForPut(0x07, OverlappingImage()));
  const Bytes n88 = N88Image();
  for (unsigned char kind = 0; kind < 6; ++kind) {
    Bytes seed = n88;
    seed.insert(seed.begin(), kind);
    WriteFile(dir / "fs" / ("n88-as-" + std::to_string(kind)), seed);
  }
  fs::create_directories(dir / "fs_put");
  const Bytes data = {'1', '0', ' ', 'P', 'R', 'I', 'N', 'T', '\r', '\n'};
  // Put "NEW.BIN" (binary), replace file 0 (ASCII), remove file 1, read as `kind` (0 detect).
  const auto writes = [&dir, &data](const std::string& name, int kind, const Bytes& image) {
    const auto control = [kind](int bits) { return static_cast<unsigned char>(bits | kind); };
    WriteFile(dir / "fs_put" / (name + "-put"), ForFsPut(control(0x00), 0, "NEW.BIN", data, image));
    WriteFile(dir / "fs_put" / (name + "-replace"), ForFsPut(control(0x48), 0, "", data, image));
    WriteFile(dir / "fs_put" / (name + "-remove"), ForFsPut(control(0x10), 1, "", {}, image));
  };
  writes("n88", 0, n88);
  const std::pair<FsKind, const char*> kinds[] = {
      {FsKind::kN88, "n88"}, {FsKind::kFat12, "fat12"}, {FsKind::kHu, "hu"}, {FsKind::kCpm, "cpm"}};
  const std::pair<FsMedia, const char*> media[] = {
      {FsMedia::k2D, "2d"}, {FsMedia::k2DD, "2dd"}, {FsMedia::k2HD, "2hd"}};
  for (const auto& [kind, kindName] : kinds) {
    for (unsigned char m = 0; m < 3; ++m) {
      FsRequest request;
      request.kind = kind;
      Bytes blank;
      FsWriteResult result;
      const std::string name = std::string(kindName) + "-" + media[m].second;
      // The blank disk made, then written into: empty, and with two files.
      WriteFile(
          dir / "fs_put" / (name + "-new"),
          ForFsPut(static_cast<unsigned char>(0x18 | static_cast<int>(kind)), m, "BLANK", {}, {}));
      if (!NewDisk(request, media[m].first, "BLANK", blank, result)) {
        continue;
      }
      writes(name + "-blank", static_cast<int>(kind), blank);
      writes(name + "-two-files", 0,
             WithFile(WithFile(blank, kind, "FIRST.DAT", 300), kind, "SECOND", 5000));
    }
  }
  return 0;
}
