// Fuzz target for writing through the file systems: a file put, replaced or removed in a copy
// of an arbitrary image, or a blank disk made. The input: a control byte (its low three bits
// the kind, 0, 6 and 7 detect, as fs_fuzzer reads them; bits 3-4 the operation: 0 put a new
// file, 1 replace file k, 2 remove file k, 3 a blank disk; bit 5 force; bits 6-7 the type),
// a byte k (the file, or the media; bit 7 disk 1), a byte of the name's length (low four bits;
// bit 7 the name's bytes as they are, else each one of "A-Z0-9."), two bytes of the data's
// length (little-endian), the name's bytes, the data, and the rest the image.
// Checked: a refusal names why and leaves the copy byte for byte as it was; a write changes
// nothing outside the sectors it names, and on a disk detected as its kind with no fault it
// proves (ProveWrite: the old files' bytes, plus or minus the change); a blank disk proves and
// is a D88 image; every walk ends (the run's timeout) within the image (the sanitizers).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"
#include "fs/mount.h"
#include "fs/write.h"
#include "fs/write_proof.h"
#include "fuzz/fuzz_check.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr FsKind kKinds[8] = {FsKind::kNone,   FsKind::kN88, FsKind::kFat12, FsKind::kHu,
                              FsKind::kFbasic, FsKind::kCpm, FsKind::kNone,  FsKind::kNone};
constexpr FsFileType kTypes[4] = {FsFileType::kBinary, FsFileType::kAscii, FsFileType::kBasic,
                                  FsFileType::kOther};
constexpr FsMedia kMedia[3] = {FsMedia::k2D, FsMedia::k2DD, FsMedia::k2HD};
constexpr char kNameSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.";
constexpr std::size_t kHeaderBytes = 5;

enum Operation { kPut, kReplace, kRemove, kNew };

struct Input {
  FsKind kind = FsKind::kNone;
  Operation operation = kPut;
  bool force = false;
  FsFileType type = FsFileType::kBinary;
  int k = 0;
  int disk = 0;
  std::string name;
  Bytes data;
  const unsigned char* image = nullptr;
  std::size_t imageSize = 0;
};

bool Parse(const std::uint8_t* bytes, std::size_t size, Input& in) {
  if (size < kHeaderBytes) {
    return false;
  }
  in.kind = kKinds[bytes[0] & 7];
  in.operation = static_cast<Operation>((bytes[0] >> 3) & 3);
  in.force = (bytes[0] & 0x20) != 0;
  in.type = kTypes[bytes[0] >> 6];
  in.k = bytes[1] & 0x7F;
  in.disk = (bytes[1] & 0x80) != 0 ? 1 : 0;
  const std::size_t nameLength = bytes[2] & 0x0F;
  const bool raw = (bytes[2] & 0x80) != 0;
  const std::size_t dataLength = bytes[3] | (std::size_t{bytes[4]} << 8);
  if (size - kHeaderBytes < nameLength + dataLength) {
    return false;
  }
  const unsigned char* at = bytes + kHeaderBytes;
  for (std::size_t i = 0; i < nameLength; ++i) {
    in.name += raw ? static_cast<char>(at[i]) : kNameSet[at[i] % (sizeof kNameSet - 1)];
  }
  at += nameLength;
  in.data.assign(at, at + dataLength);
  at += dataLength;
  in.image = at;
  in.imageSize = size - static_cast<std::size_t>(at - bytes);
  return true;
}

// `data` padded with `fill` to whole units of `unit` bytes, at least one.
Bytes Padded(Bytes data, std::size_t unit, unsigned char fill) {
  data.resize(data.empty() ? unit : (data.size() + unit - 1) / unit * unit, fill);
  return data;
}

// The bytes a file reads back as: whole sectors padded with 0x00 (N88-BASIC); CP/M, as given
// where the layout counts the last record's bytes, else whole records padded with 0x1A (the
// second form, `padded`); else as given.
Bytes ReadBack(FsKind kind, const Bytes& data, bool padded) {
  if (kind == FsKind::kN88) {
    return Padded(data, 256, 0x00);
  }
  return kind == FsKind::kCpm && padded ? Padded(data, 128, 0x1A) : data;
}

// The first offset where `a` and `b` differ outside the data of the `touched` sectors of disk
// `disk` of `a`, or -1.
std::int64_t ChangedOutside(const Bytes& a, const Bytes& b, int disk,
                            const std::vector<FsPiece>& touched) {
  Require(a.size() == b.size(), "a write keeps the image's size");
  std::vector<bool> allowed(a.size(), false);
  D88Reader reader;
  DiskSectors sectors;
  if (reader.OpenMemory(a.data(), a.size()) &&
      ListDiskSectors(reader, a.data(), a.size(), disk, sectors)) {
    for (const FsPiece& piece : touched) {
      const SectorPlace* place = FindSector(sectors, piece.track, piece.r, piece.n);
      Require(place != nullptr, "a touched sector is on the disk");
      const std::int64_t end = std::min<std::int64_t>(
          place->dataStart + (std::int64_t{128} << piece.n), static_cast<std::int64_t>(a.size()));
      for (std::int64_t i = place->dataStart; i < end; ++i) {
        allowed[static_cast<std::size_t>(i)] = true;
      }
    }
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !allowed[i]) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

void CheckNewDisk(const Input& in) {
  FsRequest request;
  request.kind = in.kind == FsKind::kNone ? FsKind::kN88 : in.kind;
  Bytes image;
  FsWriteResult result;
  const bool made = NewDisk(request, kMedia[in.k % 3], in.name, image, result);
  Require(made == (result.refusal == FsWriteRefusal::kNone), "a refusal names why");
  if (!made) {
    Require(image.empty(), "a refused blank disk leaves no image");
    return;
  }
  D88Reader reader;
  Require(reader.OpenMemory(image.data(), image.size()) && reader.GetDiskCount() == 1,
          "a blank disk is one D88 disk");
  if (request.kind == FsKind::kCpm) {
    // No detection takes an empty CP/M directory: read as CP/M, it lacks only files.
    DiskSectors disk;
    Require(ListDiskSectors(reader, image.data(), image.size(), 0, disk),
            "a blank disk lists its sectors");
    const FsVolume volume = MountFileSystem(disk, request);
    Require(volume.kind == FsKind::kCpm && volume.files.empty() && volume.faults.size() == 1 &&
                volume.faults[0].misfit == FsMisfit::kNoFiles,
            "a blank CP/M disk reads as CP/M with no file and no other fault");
    return;
  }
  FsProof proof;
  Require(ProveWrite(Bytes{}, image, 0, request, {}, {}, proof),
          "a blank disk mounts as its kind, empty, with no fault");
}

// The files the copy should hold: every file of `volume` with its bytes. False when the
// listing is not one a proof can be held to (a file unread, a path twice).
bool Listed(const DiskSectors& disk, const FsVolume& volume, std::map<std::string, Bytes>& files) {
  Bytes bytes;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    const FsFile& f = volume.files[i];
    if (f.type == FsFileType::kDirectory) {
      continue;
    }
    if (!ReadFileBytes(disk, f, bytes) || f.user != 0) {
      return false;
    }
    if (!files.emplace(StoredPath(volume, static_cast<int>(i)), bytes).second) {
      return false;
    }
  }
  return true;
}

void CheckWrite(const Input& in) {
  const Bytes original(in.image, in.image + in.imageSize);
  Bytes copy = original;
  D88Reader reader;
  DiskSectors disk;
  if (!reader.OpenMemory(copy.empty() ? nullptr : copy.data(), copy.size()) ||
      !ListDiskSectors(reader, copy.data(), copy.size(), in.disk, disk)) {
    return;
  }
  FsRequest request;
  request.kind = in.kind;
  const FsVolume volume = MountFileSystem(disk, request);
  std::vector<int> plain;  // the files that are no directory
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    if (volume.files[i].type != FsFileType::kDirectory) {
      plain.push_back(static_cast<int>(i));
    }
  }
  FsNewFile file;
  file.name = in.name;
  file.data = in.data;
  file.type = in.type;
  int chosen = -1;
  if ((in.operation == kReplace || in.operation == kRemove) && !plain.empty()) {
    chosen = plain[static_cast<std::size_t>(in.k) % plain.size()];
    file.name = volume.files[static_cast<std::size_t>(chosen)].name;
  }
  FsWriteResult result;
  const bool written =
      in.operation == kRemove
          ? RemoveFile(copy.data(), disk, volume, request, chosen, in.force, result)
          : PutFile(copy.data(), disk, volume, request, file, in.force, result);
  Require(written == (result.refusal == FsWriteRefusal::kNone), "a refusal names why");
  if (!written) {
    Require(copy == original, "a refused write leaves the image as it was");
    return;
  }
  Require(ChangedOutside(original, copy, in.disk, result.touched) < 0,
          "a write changes only the sectors it names");
  // The proof holds on a disk detected as its kind with no fault and files read whole.
  D88Reader before;
  DiskSectors beforeDisk;
  Require(before.OpenMemory(original.data(), original.size()) &&
              ListDiskSectors(before, original.data(), original.size(), in.disk, beforeDisk),
          "the original lists as the copy did");
  const FsVolume asDetected = MountFileSystem(beforeDisk, FsRequest{});
  std::map<std::string, Bytes> files;
  if (asDetected.kind != volume.kind || !asDetected.faults.empty() ||
      !Listed(beforeDisk, asDetected, files)) {
    return;
  }
  if (in.operation == kRemove) {
    files.erase(StoredPath(volume, chosen));
  }
  const FsRequest asked{volume.kind, nullptr};
  bool proved = false;
  for (const bool padded : {false, true}) {
    if (in.operation != kRemove) {
      // A put lands in the root, under the name as given.
      files[file.name] = ReadBack(volume.kind, file.data, padded);
    }
    std::vector<FsExpectedFile> expected;
    expected.reserve(files.size());
    for (const auto& [path, bytes] : files) {
      expected.push_back(FsExpectedFile{path, 0, bytes});
    }
    FsProof proof;
    proved = proved || ProveWrite(original, copy, in.disk, asked, expected, result.touched, proof);
  }
  Require(proved, "a write on a sound disk proves");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (!Parse(data, size, in)) {
    return 0;
  }
  if (in.operation == kNew) {
    CheckNewDisk(in);
  } else {
    CheckWrite(in);
  }
  return 0;
}
