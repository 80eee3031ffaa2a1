#include "fs/mount.h"

#include <utility>

#include "fs/kinds.h"

namespace {

bool MountAs(FsKind kind, const DiskSectors& disk, const FsRequest& request, bool forced,
             FsVolume& volume) {
  volume = FsVolume{};
  volume.kind = kind;
  switch (kind) {
    case FsKind::kFat12:
      return MountFat12(disk, forced, volume);
    case FsKind::kN88:
      return MountN88(disk, forced, volume);
    case FsKind::kHu:
      return MountHu(disk, forced, volume);
    case FsKind::kFbasic:
      return MountFbasic(disk, forced, volume);
    case FsKind::kCpm:
      return MountCpm(disk, request.cpmLayout, forced, volume);
    case FsKind::kNone:
      break;
  }
  return false;
}

}  // namespace

FsVolume MountFileSystem(const DiskSectors& disk, const FsRequest& request) {
  FsVolume found;
  if (disk.tracks.empty()) {
    found.basis = FsBasis::kNoDisk;
    return found;
  }
  if (request.kind != FsKind::kNone) {
    MountAs(request.kind, disk, request, true, found);
    found.kind = request.kind;
    found.basis = FsBasis::kForced;
    return found;
  }
  int agreeing = 0;
  for (const FsKind kind :
       {FsKind::kN88, FsKind::kFat12, FsKind::kHu, FsKind::kFbasic, FsKind::kCpm}) {
    FsVolume volume;
    if (MountAs(kind, disk, request, false, volume)) {
      ++agreeing;
      found = std::move(volume);
    }
  }
  if (agreeing != 1) {
    FsVolume none;
    none.basis = agreeing == 0 ? FsBasis::kNotRecognised : FsBasis::kAmbiguous;
    return none;
  }
  return found;
}

bool ReadFileBytes(const DiskSectors& disk, const FsFile& file, std::vector<unsigned char>& out) {
  out.clear();
  // Room for the pieces at once, not grown piece by piece; their lengths, not the size the
  // directory claims, bound it.
  std::size_t total = 0;
  for (const FsPiece& piece : file.pieces) {
    total += piece.length > 0 ? static_cast<std::size_t>(piece.length) : 0;
  }
  out.reserve(total);
  for (const FsPiece& piece : file.pieces) {
    const unsigned char* data = SectorData(disk, piece.track, piece.r, piece.n);
    if (data == nullptr || piece.length < 0 || piece.length > (128 << piece.n)) {
      return false;
    }
    out.insert(out.end(), data, data + piece.length);
  }
  return !file.chainBroken;
}
