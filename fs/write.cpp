#include "fs/write.h"

#include <cstddef>

#include "fs/kinds_write.h"

namespace {

bool Refuse(FsWriteResult& result, FsWriteRefusal why) {
  result.refusal = why;
  return false;
}

}  // namespace

bool PutFile(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
             const FsRequest& request, const FsNewFile& file, bool force, FsWriteResult& result) {
  result = FsWriteResult{};
  switch (volume.kind) {
    case FsKind::kFat12:
      return PutFat12(image, disk, volume, file, force, result);
    case FsKind::kCpm:
      return PutCpm(image, disk, volume, request.cpmLayout, file, force, result);
    case FsKind::kN88:
      return PutN88(image, disk, volume, file, force, result);
    case FsKind::kHu:
      return PutHu(image, disk, volume, file, force, result);
    case FsKind::kFbasic:
      return Refuse(result, FsWriteRefusal::kNotWritable);
    case FsKind::kNone:
      break;
  }
  return Refuse(result, FsWriteRefusal::kNoFileSystem);
}

bool RemoveFile(unsigned char* image, const DiskSectors& disk, const FsVolume& volume,
                const FsRequest& request, int index, bool force, FsWriteResult& result) {
  result = FsWriteResult{};
  switch (volume.kind) {
    case FsKind::kFat12:
      return RemoveFat12(image, disk, volume, index, force, result);
    case FsKind::kCpm:
      return RemoveCpm(image, disk, volume, request.cpmLayout, index, force, result);
    case FsKind::kN88:
      return RemoveN88(image, disk, volume, index, force, result);
    case FsKind::kHu:
      return RemoveHu(image, disk, volume, index, force, result);
    case FsKind::kFbasic:
      return Refuse(result, FsWriteRefusal::kNotWritable);
    case FsKind::kNone:
      break;
  }
  return Refuse(result, FsWriteRefusal::kNoFileSystem);
}

std::vector<unsigned char> FsStoredBytes(FsKind kind, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> stored = data;
  if (kind == FsKind::kN88) {
    // The directory holds no byte count: the last cluster's code counts whole sectors.
    constexpr std::size_t kSector = 256;
    const std::size_t sectors = data.empty() ? 1 : (data.size() + kSector - 1) / kSector;
    stored.resize(sectors * kSector, 0x00);
  }
  return stored;
}

bool NewDisk(const FsRequest& request, FsMedia media, const std::string& name,
             std::vector<unsigned char>& image, FsWriteResult& result) {
  result = FsWriteResult{};
  image.clear();
  switch (request.kind) {
    case FsKind::kFat12:
      return NewFat12(media, name, image, result);
    case FsKind::kCpm:
      return NewCpm(request.cpmLayout, media, name, image, result);
    case FsKind::kN88:
      return NewN88(media, name, image, result);
    case FsKind::kHu:
      return NewHu(media, name, image, result);
    case FsKind::kFbasic:
    case FsKind::kNone:
      break;
  }
  return Refuse(result, FsWriteRefusal::kNotWritable);
}
