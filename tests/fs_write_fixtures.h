// Writing through a file system in tests: a file put into or removed from a copy of an image,
// the copy's listing as one line, the copy proved and compared with the image before, steps of
// puts and removes run in turn and a refusal checked, a disk unwrapped into the raw image that
// the field's tools read, and those tools run.
#ifndef TESTS_FS_WRITE_FIXTURES_H_
#define TESTS_FS_WRITE_FIXTURES_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"
#include "fs/mount.h"
#include "fs/write.h"
#include "fs/write_proof.h"
#include "tests/field_tool.h"
#include "tests/fs_fixtures.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"

namespace tasvek_test {

// Points track `track`'s entry of the D88 track table (4 bytes each from 0x20) at track `at`'s
// bytes, as a damaged table may: the two tracks then share their sectors' bytes.
inline void PointTrack(Bytes& image, int track, int at) {
  const std::size_t to = 0x20 + std::size_t{4} * static_cast<std::size_t>(track);
  const std::size_t from = 0x20 + std::size_t{4} * static_cast<std::size_t>(at);
  std::copy(image.begin() + static_cast<std::ptrdiff_t>(from),
            image.begin() + static_cast<std::ptrdiff_t>(from + 4),
            image.begin() + static_cast<std::ptrdiff_t>(to));
}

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

// A disk whose file system's own sectors share their bytes with a file's (a track table
// pointing two tracks at one place): a put of a new file and the removal of the file `name`,
// each refused as kNotWritable, the image as it was.
inline void ExpectPutAndRemoveRefused(const Bytes& image, const std::string& name) {
  WriteOnCopy put(image);
  EXPECT_FALSE(put.Put(NewFile("B", 10, FsFileType::kBinary)));
  EXPECT_EQ(put.result.refusal, FsWriteRefusal::kNotWritable);
  EXPECT_TRUE(put.after == image);
  WriteOnCopy remove(image);
  EXPECT_FALSE(remove.Remove(name));
  EXPECT_EQ(remove.result.refusal, FsWriteRefusal::kNotWritable);
  EXPECT_TRUE(remove.after == image);
}

// Each file of `source` read whole and put, in order, into `copy` with its type, addresses and
// date; the copy, proved from nothing to hold them all as `kind` reads them.
inline Bytes PutEachFileInto(const MountedImage& source, Bytes copy, FsKind kind) {
  std::vector<FsExpectedFile> expected;
  for (const FsFile& f : source.volume.files) {
    FsNewFile file;
    file.name = f.name;
    file.type = f.type;
    file.loadAddress = f.loadAddress;
    file.execAddress = f.execAddress;
    file.date = f.date;
    WriteOnCopy write(copy);
    if (!ReadFileBytes(source.sectors, f, file.data) || !write.Put(file)) {
      ADD_FAILURE() << f.name << " is not read whole or not put";
      return copy;
    }
    copy = write.after;
    expected.push_back(FsExpectedFile{f.name, 0, file.data});
  }
  FsProof proof;
  FsRequest asked;
  asked.kind = kind;
  EXPECT_TRUE(ProveWrite(Bytes{}, copy, 0, asked, expected, {}, proof))
      << static_cast<int>(proof.failure) << " " << proof.path;
  return copy;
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

// "a-b" for a run of units, joined by commas; "-" for none.
inline std::string Runs(const std::vector<std::int64_t>& units) {
  std::string text;
  for (std::size_t i = 0; i < units.size();) {
    std::size_t j = i;
    while (j + 1 < units.size() && units[j + 1] == units[j] + 1) {
      ++j;
    }
    text += (text.empty() ? "" : ",") + std::to_string(units[i]) +
            (j > i ? "-" + std::to_string(units[j]) : "");
    i = j + 1;
  }
  return text.empty() ? "-" : text;
}

// "NAME size" for each file, in directory order.
inline std::vector<std::string> NamesAndSizes(const FsVolume& volume) {
  std::vector<std::string> lines;
  for (const FsFile& f : volume.files) {
    lines.push_back(f.name + " " + std::to_string(f.size));
  }
  return lines;
}

// One change of a test's steps: 'p' puts a file of `size` pattern bytes, 'r' removes the file
// named; another letter is a change of the kind's own (RunWriteSteps' `other`).
struct Step {
  char op;
  const char* name;
  std::size_t size = 0;
  int attributes = 0;
  bool force = false;
};

// Runs the steps on `image`, each put or remove proved (PutInto, RemoveFrom), the patterns
// seeded from `seed` on; a step of another letter is `other(step, result)`'s. The last step's
// result.
template <typename Other>
FsWriteResult RunWriteSteps(Bytes& image, const FsRequest& request, const std::vector<Step>& steps,
                            FileModel& model, int seed, Other other) {
  FsWriteResult result;
  for (const Step& s : steps) {
    result = FsWriteResult{};
    if (s.op == 'p') {
      FsNewFile file;
      file.name = s.name;
      file.data = Pattern(s.size, seed++);
      file.attributes = s.attributes;
      PutInto(image, request, file, s.force, model, result);
    } else if (s.op == 'r') {
      RemoveFrom(image, request, s.name, s.force, model, result);
    } else {
      other(s, result);
    }
  }
  return result;
}

// Empty files F0, F1, ... (up to 200) each an entry of its own, then the steps `then`.
inline std::vector<Step> EmptyFiles(int count, const std::vector<Step>& then = {}) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    all.reserve(200);
    for (int i = 0; i < 200; ++i) {
      all.push_back("F" + std::to_string(i));
    }
    return all;
  }();
  std::vector<Step> steps;
  steps.reserve(static_cast<std::size_t>(count) + then.size());
  for (int i = 0; i < count; ++i) {
    steps.push_back({'p', names[static_cast<std::size_t>(i)].c_str(), 0});
  }
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// A write refused as `refusal`: no sector touched, `image` still `before`.
inline void ExpectRefused(const FsWriteResult& result, FsWriteRefusal refusal, const Bytes& image,
                          const Bytes& before) {
  EXPECT_EQ(result.refusal, refusal);
  EXPECT_TRUE(result.touched.empty());
  EXPECT_EQ(image, before);
}

// A step refused after the steps `setup`, with the refusal's index in the name and counts
// (-1 where it gives none).
struct RefusalRow {
  const char* label;
  std::vector<Step> setup;
  Step step;
  FsWriteRefusal refusal;
  int at;
  std::int64_t needed;
  std::int64_t available;
};

inline void ExpectRefusal(const RefusalRow& row, const FsWriteResult& result, const Bytes& image,
                          const Bytes& before) {
  EXPECT_EQ(result.at, row.at);
  EXPECT_EQ(result.needed, row.needed);
  EXPECT_EQ(result.available, row.available);
  ExpectRefused(result, row.refusal, image, before);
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

// Runs the field's tool `tool` (FieldToolPath) in `dir`.
inline ProcessResult RunFieldTool(const TempDir& dir, const std::string& tool,
                                  const std::vector<std::string>& args) {
  return RunProcess(FieldToolPath(tool), args, dir.Path());
}

}  // namespace tasvek_test

#endif  // TESTS_FS_WRITE_FIXTURES_H_
