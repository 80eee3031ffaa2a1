// N88-BASIC and X1 Hu-BASIC disks built from bytes, for the readers' and the writers' tests.
// All offsets and codes are literals, as the disks hold them.
//
// N88-BASIC 2D: the system track at track index 37 (cylinder 18 head 1), directory in sectors
// 1-12 (16 entries of 16 bytes a sector), FAT copies in 14-16, clusters of 8 sectors, cluster
// c on track c / 2, sectors 1-8 or 9-16.
//
// Hu-BASIC 2D: FAT in track 0 R 15, directory in track 1 R 1-16; 2HD (26 sectors a track): FAT
// in track 1 R 3-4 (7 bits of each entry in each half of a sector), directory in track 1 R
// 7-22. Clusters of 16 sectors counted from track 0 R 1. Entries of 32 bytes: mode, name
// 13 + 3, password, size, load, exec, date, first cluster stored high, low, middle.
#ifndef TESTS_FS_BYTE_FAT_DISKS_H_
#define TESTS_FS_BYTE_FAT_DISKS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fs_fixtures.h"
#include "tests/image_builder.h"

namespace tasvek_test {

// The bytes written in `hex` (two digits a byte) into `out`, as a public disk holds them.
inline void Unhex(const std::string& hex, unsigned char* out) {
  for (std::size_t i = 0; i * 2 < hex.size(); ++i) {
    out[i] = static_cast<unsigned char>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
  }
}

// The 256 bytes a disk of these fixtures holds in sector `s` of file `name`'s cluster `c`:
// "<name> c<c> s<s>", then '.', so that every sector of every file reads differently.
inline std::string ClusterSectorText(const std::string& name, int c, int s) {
  std::string sector = name + " c" + std::to_string(c) + " s" + std::to_string(s);
  sector.resize(256, '.');
  return sector;
}

struct N88File {
  std::string name;  // 6 bytes, space padded
  std::string ext;   // 3 bytes
  int attribute = 0x80;
  std::vector<int> chain;  // clusters in order
  int lastSectors = 1;     // 1..8
};

// A 2D disk: every sector 0xE5 but the system track, whose directory ends at once, whose FAT
// copies mark clusters 74 and 75 reserved and the rest free.
struct N88Disk {
  RawDisk raw{80, 16, 256, 0xE5};
  int entries = 0;

  N88Disk() {
    for (int r = 1; r <= 16; ++r) {
      raw.Fill(37, r, 0xFF);
    }
    raw.Put(37, 13, 0, "ID SECTOR");
    SetFat(74, 0xFE);
    SetFat(75, 0xFE);
  }
  void SetFat(int cluster, int code) {
    for (int r = 14; r <= 16; ++r) {
      raw.Sector(37, r)[cluster] = static_cast<unsigned char>(code);
    }
  }
  // Writes the entry, its chain and its sectors, each ClusterSectorText.
  void Add(const N88File& file) {
    unsigned char* entry =
        raw.Sector(37, 1 + entries / 16) + static_cast<std::ptrdiff_t>(entries % 16) * 16;
    ++entries;
    std::string padded = (file.name + "      ").substr(0, 6) + (file.ext + "   ").substr(0, 3);
    std::copy(padded.begin(), padded.end(), entry);
    entry[9] = static_cast<unsigned char>(file.attribute);
    entry[10] = static_cast<unsigned char>(file.chain.empty() ? 0 : file.chain[0]);
    for (std::size_t i = 0; i < file.chain.size(); ++i) {
      const int c = file.chain[i];
      const bool last = i + 1 == file.chain.size();
      SetFat(c, last ? 0xC0 + file.lastSectors : file.chain[i + 1]);
      for (int s = 0; s < 8; ++s) {
        raw.Put(c / 2, (c % 2) * 8 + 1 + s, 0, ClusterSectorText(file.name, c, s));
      }
    }
  }
  // The ID sector's size code as its record says (1: 256 bytes, as the layout has it).
  int idSectorN = 1;

  Bytes Image() const {
    DiskData data = raw.AsDisk(0x00);
    for (TrackData& track : data.tracks) {
      if (track.track == 37 && idSectorN != 1) {
        SectorRecord& id = track.records[12];
        id.n = idSectorN;
        id.data.resize(std::size_t{128} << idSectorN);
      }
    }
    return BuildDisk(data);
  }
};

// What the file's sectors hold, cluster by cluster, as N88Disk::Add wrote them.
inline std::string Expected(const std::string& name, const std::vector<int>& chain,
                            int lastSectors) {
  std::string out;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const int sectors = i + 1 == chain.size() ? lastSectors : 8;
    for (int s = 0; s < sectors; ++s) {
      out += ClusterSectorText(name, chain[i], s);
    }
  }
  return out;
}

struct HuFile {
  int mode = 0x01;
  std::string name;  // 13 bytes
  std::string ext;   // 3 bytes
  int size = 0;
  std::vector<int> chain;
  int lastSectors = 1;  // 1..16
  int load = 0;
  int exec = 0;
  std::vector<int> date = {0x86, 0x53, 0x21, 0x13, 0x45, 0x00};
};

struct HuDisk {
  bool hd = false;
  RawDisk raw;
  int entries = 0;

  explicit HuDisk(bool twoHd = false)
      : hd(twoHd), raw(twoHd ? 154 : 80, twoHd ? 26 : 16, 256, 0xE5) {
    for (int s = 0; s < 16; ++s) {
      DirectorySector(s, 0xFF);
    }
    for (int s = 0; s < (hd ? 2 : 1); ++s) {
      raw.Fill(FatTrack(), FatR() + s, 0x00);
    }
    SetFat(0, 0x01);
    SetFat(1, 0x8F, true);
    if (hd) {
      SetFat(2, 0x8F, true);
    }
    // Past the last cluster the FAT reads 0x8F, as on a real 2D disk.
    for (int c = hd ? 250 : 80; c < (hd ? 256 : 128); ++c) {
      SetFat(c, 0x8F, true);
    }
  }
  int FatTrack() const { return hd ? 1 : 0; }
  int FatR() const { return hd ? 3 : 15; }
  unsigned char* Directory(int s) { return raw.Sector(1, (hd ? 7 : 1) + s); }
  void DirectorySector(int s, unsigned char value) {
    std::fill(Directory(s), Directory(s) + 256, value);
  }
  // An entry as the FAT holds it: 2D one byte; 2HD a next cluster's low 7 bits and its high
  // bits in the two halves of a sector, a last cluster's code in the low half.
  void SetFat(int cluster, int code, bool last = false) {
    if (!hd) {
      raw.Sector(0, 15)[cluster] = static_cast<unsigned char>(code);
      return;
    }
    unsigned char* sector = raw.Sector(1, 3 + cluster / 128);
    sector[cluster % 128] = static_cast<unsigned char>(last ? code : code & 0x7F);
    sector[128 + cluster % 128] = static_cast<unsigned char>(last ? 0 : code >> 7);
  }
  // The sector of cluster c's sector index s.
  unsigned char* ClusterSector(int c, int s) {
    const int logical = c * 16 + s;
    return raw.Sector(logical / raw.sectorsPerTrack, logical % raw.sectorsPerTrack + 1);
  }
  static void WriteEntry(unsigned char* entry, const HuFile& file) {
    std::fill(entry, entry + 32, 0);
    entry[0] = static_cast<unsigned char>(file.mode);
    const std::string name = (file.name + std::string(13, ' ')).substr(0, 13) +
                             (file.ext + "   ").substr(0, 3) + " ";  // password unset
    std::copy(name.begin(), name.end(), entry + 1);
    entry[0x12] = static_cast<unsigned char>(file.size & 0xFF);
    entry[0x13] = static_cast<unsigned char>(file.size >> 8);
    entry[0x14] = static_cast<unsigned char>(file.load & 0xFF);
    entry[0x15] = static_cast<unsigned char>(file.load >> 8);
    entry[0x16] = static_cast<unsigned char>(file.exec & 0xFF);
    entry[0x17] = static_cast<unsigned char>(file.exec >> 8);
    for (std::size_t i = 0; i < 5; ++i) {
      entry[0x18 + i] = static_cast<unsigned char>(file.date[i]);
    }
    const int first = file.chain.empty() ? 0 : file.chain[0];
    entry[0x1D] = 0;                                         // high
    entry[0x1E] = static_cast<unsigned char>(first & 0x7F);  // low
    entry[0x1F] = static_cast<unsigned char>(first >> 7);    // middle
  }
  // The chain in the FAT and its sectors, each ClusterSectorText.
  void WriteChain(const HuFile& file) {
    for (std::size_t i = 0; i < file.chain.size(); ++i) {
      const int c = file.chain[i];
      const bool last = i + 1 == file.chain.size();
      SetFat(c, last ? 0x80 + file.lastSectors - 1 : file.chain[i + 1], last);
      for (int s = 0; s < 16; ++s) {
        const std::string text = ClusterSectorText(file.name, c, s);
        std::copy(text.begin(), text.end(), ClusterSector(c, s));
      }
    }
  }
  void Add(const HuFile& file) {
    WriteEntry(Directory(entries / 8) + static_cast<std::ptrdiff_t>(entries % 8) * 32, file);
    ++entries;
    WriteChain(file);
  }
  Bytes Image() const { return BuildDisk(raw.AsDisk(hd ? 0x20 : 0x00)); }
};

// The file's first `size` bytes, as HuDisk::WriteChain wrote its sectors.
inline std::string Expected(const HuFile& file, std::int64_t size) {
  std::string out;
  for (const int c : file.chain) {
    for (int s = 0; s < 16; ++s) {
      out += ClusterSectorText(file.name, c, s);
    }
  }
  out.resize(static_cast<std::size_t>(size));
  return out;
}

}  // namespace tasvek_test

#endif  // TESTS_FS_BYTE_FAT_DISKS_H_
