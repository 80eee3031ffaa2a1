#include "fs/write_proof.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "d88/d88_reader.h"
#include "fs/disk_sectors.h"

namespace {

bool Fail(FsProof& proof, FsProofFailure why) {
  proof.failure = why;
  return false;
}

// The byte ranges [start, end) of the touched sectors' data in the original image.
std::vector<std::pair<std::int64_t, std::int64_t>> TouchedRanges(
    const std::vector<unsigned char>& original, int disk, const std::vector<FsPiece>& touched) {
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  D88Reader reader;
  DiskSectors sectors;
  if (!reader.OpenMemory(original.data(), original.size()) ||
      !ListDiskSectors(reader, original.data(), original.size(), disk, sectors)) {
    return ranges;
  }
  for (const FsPiece& piece : touched) {
    const SectorPlace* place = FindSector(sectors, piece.track, piece.r, piece.n);
    if (place != nullptr) {
      ranges.emplace_back(place->dataStart, place->dataStart + (std::int64_t{128} << piece.n));
    }
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

// The first offset at which the two images differ outside `ranges`, or -1.
std::int64_t ChangedOutside(const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b,
                            const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) {
  if (a.size() != b.size()) {
    return static_cast<std::int64_t>(std::min(a.size(), b.size()));
  }
  const auto size = static_cast<std::int64_t>(a.size());
  std::int64_t at = 0;
  std::size_t next = 0;
  while (at < size) {
    // Skip the ranges that end before `at`, then compare up to the next one that begins.
    while (next < ranges.size() && ranges[next].second <= at) {
      ++next;
    }
    if (next < ranges.size() && ranges[next].first <= at) {
      at = ranges[next].second;
      continue;
    }
    const std::int64_t end = next < ranges.size() ? std::min(size, ranges[next].first) : size;
    const auto first = a.begin() + at;
    const auto last = a.begin() + end;
    const auto differ = std::mismatch(first, last, b.begin() + at);
    if (differ.first != last) {
      return differ.first - a.begin();
    }
    at = end;
  }
  return -1;
}

}  // namespace

std::string StoredPath(const FsVolume& volume, int index) {
  // The names from the file up to the root; a directory's parent comes before it, and the
  // walk is bounded by the file count all the same.
  std::vector<const std::string*> names;
  while (index >= 0 && static_cast<std::size_t>(index) < volume.files.size() &&
         names.size() <= volume.files.size()) {
    const FsFile& f = volume.files[static_cast<std::size_t>(index)];
    names.push_back(&f.name);
    index = f.parent;
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) {
      path += '/';
    }
    path += **name;
  }
  return path;
}

namespace {

// The first expected file that no file of `volume` is, or null.
const FsExpectedFile* FirstMissing(const FsVolume& volume,
                                   const std::vector<FsExpectedFile>& expected) {
  std::set<std::pair<int, std::string>> listed;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    listed.insert({volume.files[i].user, StoredPath(volume, static_cast<int>(i))});
  }
  for (const FsExpectedFile& e : expected) {
    if (listed.count({e.user, e.path}) == 0) {
      return &e;
    }
  }
  return nullptr;
}

// Whether every file of `volume` but its directories is one of `expected`, with its bytes.
bool FilesAreTheExpected(const DiskSectors& sectors, const FsVolume& volume,
                         const std::vector<FsExpectedFile>& expected, FsProof& proof) {
  std::map<std::pair<int, std::string>, const FsExpectedFile*> wanted;
  for (const FsExpectedFile& e : expected) {
    wanted[{e.user, e.path}] = &e;
  }
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    const FsFile& f = volume.files[i];
    if (f.type == FsFileType::kDirectory) {
      continue;
    }
    proof.path = StoredPath(volume, static_cast<int>(i));
    proof.user = f.user;
    const auto e = wanted.find({f.user, proof.path});
    if (e == wanted.end()) {
      return Fail(proof, FsProofFailure::kFileUnexpected);
    }
    if (!ReadFileBytes(sectors, f, bytes) || bytes != e->second->data) {
      return Fail(proof, FsProofFailure::kFileBytesDiffer);
    }
  }
  if (const FsExpectedFile* missing = FirstMissing(volume, expected)) {
    proof.path = missing->path;
    proof.user = missing->user;
    return Fail(proof, FsProofFailure::kFileMissing);
  }
  proof.path.clear();
  proof.user = 0;
  return true;
}

// Whether `found` holds no fault beyond `kept`: of each kind at most as many.
bool NoNewFaults(const std::vector<FsFault>& found, const std::vector<FsFault>* kept) {
  std::map<FsFaultKind, std::ptrdiff_t> left;
  if (kept != nullptr) {
    for (const FsFault& f : *kept) {
      ++left[f.kind];
    }
  }
  return std::all_of(found.begin(), found.end(),
                     [&left](const FsFault& f) { return --left[f.kind] >= 0; });
}

}  // namespace

bool ProveWrite(const std::vector<unsigned char>& original, const std::vector<unsigned char>& copy,
                int disk, const FsRequest& request, const std::vector<FsExpectedFile>& expected,
                const std::vector<FsPiece>& touched, FsProof& proof,
                const std::vector<FsFault>* kept) {
  proof = FsProof{};
  D88Reader reader;
  DiskSectors sectors;
  if (!reader.OpenMemory(copy.data(), copy.size()) ||
      !ListDiskSectors(reader, copy.data(), copy.size(), disk, sectors)) {
    return Fail(proof, FsProofFailure::kNotRecognised);
  }
  FsVolume volume = MountFileSystem(sectors, FsRequest{FsKind::kNone, request.cpmLayout});
  if (volume.kind == FsKind::kNone && request.kind == FsKind::kCpm && expected.empty()) {
    // No detection takes an empty CP/M directory (any blank disk could seem one): read as
    // the kind asked for, its holding no file is no fault of a copy meant to hold none.
    volume = MountFileSystem(sectors, request);
    volume.faults.erase(std::remove_if(volume.faults.begin(), volume.faults.end(),
                                       [](const FsFault& f) {
                                         return f.kind == FsFaultKind::kMisfit &&
                                                f.misfit == FsMisfit::kNoFiles;
                                       }),
                        volume.faults.end());
  }
  if (volume.kind != request.kind) {
    return Fail(proof, FsProofFailure::kNotRecognised);
  }
  if (!NoNewFaults(volume.faults, kept)) {
    return Fail(proof, FsProofFailure::kFaults);
  }
  if (!FilesAreTheExpected(sectors, volume, expected, proof)) {
    return false;
  }
  if (!original.empty()) {
    proof.offset = ChangedOutside(original, copy, TouchedRanges(original, disk, touched));
    if (proof.offset >= 0) {
      return Fail(proof, FsProofFailure::kChangedOutside);
    }
  }
  return true;
}
