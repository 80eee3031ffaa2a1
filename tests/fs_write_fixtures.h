// Writing through a file system in tests: a change applied to an image as the layer makes it,
// the copy proved and compared with the image before, a disk unwrapped into the raw image
// that the field's tools read, and those tools found and run.
#ifndef TESTS_FS_WRITE_FIXTURES_H_
#define TESTS_FS_WRITE_FIXTURES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fs/write.h"
#include "fs/write_proof.h"
#include "tests/fs_fixtures.h"
#include "tests/process_runner.h"

namespace tasvek_test {

// `size` bytes that differ from file to file (`seed`) and from place to place.
inline Bytes Pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] =
        static_cast<unsigned char>((k * 7 + static_cast<std::size_t>(seed) * 61 + k / 251) & 0xFF);
  }
  return bytes;
}

// What a disk should hold: each file's path and bytes.
using FileModel = std::map<std::string, Bytes>;

inline std::vector<FsExpectedFile> Expected(const FileModel& model) {
  std::vector<FsExpectedFile> files;
  for (const auto& [path, data] : model) {
    files.push_back(FsExpectedFile{path, 0, data});
  }
  return files;
}

// Puts `file` into `image` (disk 0) through the layer; on success the image is the copy, and
// the copy is proved against `model` with the file added or replaced. On a refusal the image
// must be byte for byte what it was.
inline bool PutInto(Bytes& image, const FsRequest& request, const FsNewFile& file, bool force,
                    FileModel& model, FsWriteResult& result) {
  // Detected as the command reads a disk; an empty CP/M disk, which no detection takes,
  // read as the kind asked for.
  MountedImage m(image, FsKind::kNone, request.cpmLayout);
  if (m.volume.kind == FsKind::kNone) {
    m.volume = MountFileSystem(m.sectors, request);
  }
  const bool put = PutFile(m.image.data(), m.sectors, m.volume, request, file, force, result);
  if (!put) {
    EXPECT_EQ(m.image, image) << file.name << ": refused, yet the image changed";
    return false;
  }
  model[file.name] = file.data;
  FsProof proof;
  EXPECT_TRUE(ProveWrite(image, m.image, 0, request, Expected(model), result.touched, proof))
      << file.name << ": proof failure " << static_cast<int>(proof.failure) << " at "
      << proof.offset << " " << proof.path;
  image = m.image;
  return true;
}

// Removes the file named `name`, as PutInto puts one.
inline bool RemoveFrom(Bytes& image, const FsRequest& request, const std::string& name, bool force,
                       FileModel& model, FsWriteResult& result) {
  MountedImage m(image, FsKind::kNone, request.cpmLayout);
  int index = -1;
  for (std::size_t i = 0; i < m.volume.files.size(); ++i) {
    if (m.volume.files[i].name == name) {
      index = static_cast<int>(i);
    }
  }
  EXPECT_GE(index, 0) << name << " is not listed";
  const bool removed =
      RemoveFile(m.image.data(), m.sectors, m.volume, request, index, force, result);
  if (!removed) {
    EXPECT_EQ(m.image, image) << name << ": refused, yet the image changed";
    return false;
  }
  model.erase(name);
  FsProof proof;
  EXPECT_TRUE(ProveWrite(image, m.image, 0, request, Expected(model), result.touched, proof))
      << name << ": proof failure " << static_cast<int>(proof.failure) << " at " << proof.offset;
  image = m.image;
  return true;
}

// The first offset at which `after` differs from `before` outside the data of the `touched`
// sectors of disk 0 of `before`, or -1.
inline std::int64_t ChangedOutside(const Bytes& before, const Bytes& after,
                                   const std::vector<FsPiece>& touched) {
  D88Reader reader;
  DiskSectors sectors;
  std::vector<bool> allowed(before.size(), false);
  if (reader.OpenMemory(before.data(), before.size()) &&
      ListDiskSectors(reader, before.data(), before.size(), 0, sectors)) {
    for (const FsPiece& piece : touched) {
      if (const SectorPlace* place = FindSector(sectors, piece.track, piece.r, piece.n)) {
        for (int k = 0; k < (128 << piece.n); ++k) {
          allowed[static_cast<std::size_t>(place->dataStart) + static_cast<std::size_t>(k)] = true;
        }
      }
    }
  }
  if (after.size() != before.size()) {
    return static_cast<std::int64_t>(std::min(after.size(), before.size()));
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i] && !allowed[i]) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

// Removes each file of `spoiled` in turn from a copy of it: refused with nothing changed, or
// changing the touched sectors alone. The count of removals made.
inline int RemoveEachFile(const Bytes& spoiled, FsKind kind, const FsRequest& request, bool force,
                          int round) {
  int removed = 0;
  const MountedImage listed(spoiled, kind, request.cpmLayout);
  for (std::size_t i = 0; i < listed.volume.files.size(); ++i) {
    MountedImage m(spoiled, kind, request.cpmLayout);
    FsWriteResult result;
    if (RemoveFile(m.image.data(), m.sectors, m.volume, request, static_cast<int>(i), force,
                   result)) {
      ++removed;
      EXPECT_EQ(ChangedOutside(spoiled, m.image, result.touched), -1) << "round " << round;
    } else {
      EXPECT_EQ(m.image, spoiled) << "round " << round;
    }
  }
  return removed;
}

// Puts and removes on `image` spoiled at random in its first `span` bytes past `from`, seeded:
// each write, forced or not, on the disk detected and on it read as `request` asks, is refused
// with nothing changed or changes the touched sectors alone. The count of writes made.
inline int WriteOnSpoiledImages(const Bytes& image, const FsRequest& request, std::size_t from,
                                std::size_t span, int rounds) {
  int written = 0;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < rounds; ++round) {
    Bytes spoiled = image;
    const int changes = 1 + static_cast<int>(next() % 64);
    for (int k = 0; k < changes; ++k) {
      spoiled[from + next() % span] = static_cast<unsigned char>(next());
    }
    for (const FsKind kind : {FsKind::kNone, request.kind}) {
      for (const bool force : {false, true}) {
        MountedImage m(spoiled, kind, request.cpmLayout);
        FsNewFile file;
        file.name = round % 2 == 0 ? "NEW.BIN" : "A.DAT";
        file.data = Pattern(next() % 9000, round);
        FsWriteResult result;
        if (PutFile(m.image.data(), m.sectors, m.volume, request, file, force, result)) {
          ++written;
          EXPECT_EQ(ChangedOutside(spoiled, m.image, result.touched), -1) << "round " << round;
        } else {
          EXPECT_EQ(m.image, spoiled) << "round " << round;
        }
        written += RemoveEachFile(spoiled, kind, request, force, round);
      }
    }
  }
  return written;
}

// The sectors of tracks 0 .. tracks - 1, R 1 .. sectorsPerTrack each, in order: the raw image
// that mtools and cpmtools read. Empty when one is missing.
inline Bytes RawOf(const Bytes& image, int tracks, int sectorsPerTrack, int n) {
  D88Reader reader;
  DiskSectors sectors;
  Bytes raw;
  if (!reader.OpenMemory(image.data(), image.size()) ||
      !ListDiskSectors(reader, image.data(), image.size(), 0, sectors)) {
    return raw;
  }
  for (int t = 0; t < tracks; ++t) {
    for (int r = 1; r <= sectorsPerTrack; ++r) {
      const unsigned char* data = SectorData(sectors, t, r, n);
      if (data == nullptr) {
        return Bytes();
      }
      raw.insert(raw.end(), data, data + (128 << n));
    }
  }
  return raw;
}

// The path of a tool of the field, on PATH or in /usr/sbin (where fsck.fat lies, outside a
// user's PATH), or empty.
inline std::string FieldToolPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = std::string(path == nullptr ? "" : path) + ":/usr/sbin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    end = end == std::string::npos ? dirs.size() : end;
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / name;
    std::error_code error;
    if (end > at && std::filesystem::is_regular_file(candidate, error)) {
      return candidate.string();
    }
    at = end + 1;
  }
  return std::string();
}

}  // namespace tasvek_test

#endif  // TESTS_FS_WRITE_FIXTURES_H_
