// Writing through a file system in tests: a file put into or removed from a copy of an image,
// the copy's listing as one line, and the proof of the copy against what it should hold.
#ifndef TESTS_FS_WRITE_FIXTURES_H_
#define TESTS_FS_WRITE_FIXTURES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "fs/write.h"
#include "fs/write_proof.h"
#include "tests/image_builder.h"

namespace tasvek_test {

// One write into a copy of `before`: the volume detected (or forced as `kind`), then put or
// removed; `after` the copy, equal to `before` when the write is refused.
struct WriteOnCopy {
  Bytes before;
  Bytes after;
  FsWriteResult result;
  bool written = false;

  explicit WriteOnCopy(Bytes image, FsKind kind = FsKind::kNone)
      : before(image), after(std::move(image)) {
    request.kind = kind;
  }
  bool Put(const FsNewFile& file, bool force = false) {
    return Run([&](const DiskSectors& disk, const FsVolume& volume) {
      return PutFile(after.data(), disk, volume, request, file, force, result);
    });
  }
  bool Remove(const std::string& name, bool force = false) {
    return Run([&](const DiskSectors& disk, const FsVolume& volume) {
      for (std::size_t i = 0; i < volume.files.size(); ++i) {
        if (volume.files[i].name == name) {
          return RemoveFile(after.data(), disk, volume, request, static_cast<int>(i), force,
                            result);
        }
      }
      return false;
    });
  }
  // ProveWrite of the copy against `before`, the files expected given as name and bytes.
  std::string Proof(const std::vector<FsExpectedFile>& expected, FsKind kind) const {
    FsProof proof;
    FsRequest asked;
    asked.kind = kind;
    if (ProveWrite(before, after, 0, asked, expected, result.touched, proof)) {
      return "proved";
    }
    return "failure " + std::to_string(static_cast<int>(proof.failure)) + " " + proof.path +
           " at " + std::to_string(proof.offset);
  }

 private:
  FsRequest request;
  template <typename Write>
  bool Run(Write write) {
    D88Reader reader;
    DiskSectors disk;
    if (!reader.OpenMemory(after.data(), after.size()) ||
        !ListDiskSectors(reader, after.data(), after.size(), 0, disk)) {
      return false;
    }
    const FsVolume volume = MountFileSystem(disk, request);
    written = write(disk, volume);
    return written;
  }
};

// "NAME size type attribute units..." for each file, joined by "; ".
inline std::string Listing(const FsVolume& volume) {
  static const char* const kTypes[] = {"file", "dir", "ascii", "binary", "basic", "other"};
  std::string out;
  for (const FsFile& f : volume.files) {
    out += out.empty() ? "" : "; ";
    out += f.name + " " + std::to_string(f.size) + " " + kTypes[static_cast<int>(f.type)] + " " +
           std::to_string(f.attributes);
    for (const std::int64_t unit : f.units) {
      out += " " + std::to_string(unit);
    }
  }
  return out;
}

inline FsNewFile NewFile(const std::string& name, std::size_t size, FsFileType type,
                         unsigned char seed = 1) {
  FsNewFile file;
  file.name = name;
  file.type = type;
  for (std::size_t i = 0; i < size; ++i) {
    file.data.push_back(static_cast<unsigned char>(seed + i * 7));
  }
  return file;
}

// Writes `count` bytes at `at` of `image`: `bytes`, then 0x00 to the count.
inline void PutEntry(Bytes& image, std::size_t at, const std::string& bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    image[at + i] = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x00;
  }
}

// The file's bytes as the kind reads them back: padded with 0x00 to `multiple` bytes (at least
// one of them).
inline std::vector<unsigned char> Padded(std::vector<unsigned char> data, std::size_t multiple) {
  const std::size_t size =
      data.empty() ? multiple : (data.size() + multiple - 1) / multiple * multiple;
  data.resize(size, 0x00);
  return data;
}

}  // namespace tasvek_test

#endif  // TESTS_FS_WRITE_FIXTURES_H_
