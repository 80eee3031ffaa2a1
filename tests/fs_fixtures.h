// File-system fixtures: a disk written as a raw image of its sectors in order (track by track,
// R from 1), wrapped into a D88 image, listed as a file system sees it and mounted; its faults
// in one line, and what a damaged disk and a disk of another kind read as.
#ifndef TESTS_FS_FIXTURES_H_
#define TESTS_FS_FIXTURES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "tests/image_builder.h"

namespace tasvek_test {

// A raw disk of `tracks` track indexes of `sectorsPerTrack` sectors of `sectorBytes` each, and
// the byte at (track, r, offset) found in it.
struct RawDisk {
  int tracks = 0;
  int sectorsPerTrack = 0;
  int sectorBytes = 256;
  Bytes bytes;

  RawDisk(int trackCount, int perTrack, int sectorSize, unsigned char fill)
      : tracks(trackCount),
        sectorsPerTrack(perTrack),
        sectorBytes(sectorSize),
        bytes(static_cast<std::size_t>(trackCount) * static_cast<std::size_t>(perTrack) *
                  static_cast<std::size_t>(sectorSize),
              fill) {}

  unsigned char* Sector(int track, int r) {
    return bytes.data() +
           (static_cast<std::size_t>(track) * static_cast<std::size_t>(sectorsPerTrack) +
            static_cast<std::size_t>(r - 1)) *
               static_cast<std::size_t>(sectorBytes);
  }
  void Put(int track, int r, int offset, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      Sector(track, r)[static_cast<std::size_t>(offset) + i] = static_cast<unsigned char>(text[i]);
    }
  }
  void Fill(int track, int r, unsigned char value) {
    std::fill(Sector(track, r), Sector(track, r) + sectorBytes, value);
  }

  DiskData AsDisk(int mediaType) const {
    RawGeometry geometry;
    geometry.cylinders = tracks / 2;
    geometry.heads = 2;
    geometry.sectorsPerTrack = sectorsPerTrack;
    geometry.n = sectorBytes == 128 ? 0 : sectorBytes == 256 ? 1 : sectorBytes == 512 ? 2 : 3;
    geometry.mediaType = mediaType;
    return DiskOfRawImage(bytes, geometry);
  }
};

// An image's disk 0, its sectors listed and the file system mounted as `request` asks; the image
// and reader kept so that DiskSectors' pointers stay valid.
struct MountedImage {
  Bytes image;
  D88Reader reader;
  DiskSectors sectors;
  FsVolume volume;
  bool listed = false;

  explicit MountedImage(Bytes imageBytes, FsKind kind = FsKind::kNone,
                        const CpmLayout* cpmLayout = nullptr)
      : image(std::move(imageBytes)) {
    if (reader.OpenMemory(image.data(), image.size())) {
      listed = ListDiskSectors(reader, image.data(), image.size(), 0, sectors);
    }
    FsRequest request;
    request.kind = kind;
    request.cpmLayout = cpmLayout;
    volume = MountFileSystem(sectors, request);
  }
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  // The bytes ReadFileBytes gives for the file named `name`, or "(none)" when there is none.
  std::string FileText(const std::string& name) const {
    for (const FsFile& file : volume.files) {
      if (file.name == name) {
        std::vector<unsigned char> out;
        ReadFileBytes(sectors, file, out);
        return std::string(out.begin(), out.end());
      }
    }
    return "(none)";
  }
  const FsFile* File(const std::string& name) const {
    for (const FsFile& file : volume.files) {
      if (file.name == name) {
        return &file;
      }
    }
    return nullptr;
  }
};

inline std::string MisfitName(FsMisfit misfit) {
  switch (misfit) {
    case FsMisfit::kNone:
      return "-";
    case FsMisfit::kFatCopiesDisagree:
      return "copies";
    case FsMisfit::kDirectory:
      return "directory";
    case FsMisfit::kSystemTrackMissing:
      return "system-track";
    case FsMisfit::kReservedUnitsUnmarked:
      return "reserved";
    case FsMisfit::kFatEntryInvalid:
      return "fat-entry";
    case FsMisfit::kLayoutNotBuilt:
      return "layout-not-built";
    default:
      return "other";
  }
}

// The volume's faults, one after another in a line ("loop file 0 unit 5; ..."), so that a
// test states every fault it expects at once.
inline std::string FaultList(const FsVolume& volume) {
  static const char* const kKinds[] = {"misfit",     "loop",   "out-of-range", "ends-early",
                                       "on-free",    "cross",  "lost",         "copies",
                                       "free-count", "sector", "entry"};
  const auto number = [](std::int64_t value) {
    return value < 0 ? std::string("-") : std::to_string(value);
  };
  std::string out;
  for (const FsFault& f : volume.faults) {
    out += out.empty() ? "" : "; ";
    out += kKinds[static_cast<int>(f.kind)];
    if (f.kind == FsFaultKind::kMisfit) {
      out += " " + MisfitName(f.misfit);
      continue;
    }
    out += " file " + number(f.file);
    out += f.otherFile >= 0 ? "/" + number(f.otherFile) : "";
    out += " unit " + number(f.unit);
    out += f.expected >= 0 ? " expected " + number(f.expected) : "";
    out += f.found >= 0 ? " found " + number(f.found) : "";
    out += f.copy >= 0 ? " copy " + number(f.copy) : "";
  }
  return out;
}

// A damaged disk still of `kind`: detected, on `basis`, with exactly `faults`; read as `kind`
// by force, the same faults.
inline void ExpectDetectedWithFaults(const Bytes& image, FsKind kind, FsBasis basis,
                                     const std::string& faults) {
  const MountedImage detected(image);
  EXPECT_EQ(detected.volume.kind, kind);
  EXPECT_EQ(detected.volume.basis, basis);
  EXPECT_EQ(FaultList(detected.volume), faults);
  const MountedImage forced(image, kind);
  EXPECT_EQ(forced.volume.basis, FsBasis::kForced);
  EXPECT_EQ(FaultList(forced.volume), faults);
}

// A disk that no disk of `kind` is: not detected; read as `kind` by force, with exactly
// `faults`.
inline void ExpectForcedOnly(const Bytes& image, FsKind kind, const std::string& faults) {
  const MountedImage detected(image);
  EXPECT_EQ(detected.volume.kind, FsKind::kNone);
  const MountedImage forced(image, kind);
  EXPECT_EQ(forced.volume.kind, kind);
  EXPECT_EQ(forced.volume.basis, FsBasis::kForced);
  EXPECT_EQ(FaultList(forced.volume), faults);
}

}  // namespace tasvek_test

#endif  // TESTS_FS_FIXTURES_H_
