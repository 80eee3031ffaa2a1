#include "fs/kinds_write.h"

bool PutN88(unsigned char* /*image*/, const DiskSectors& /*disk*/, const FsVolume& /*volume*/,
            const FsNewFile& /*file*/, bool /*force*/, FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}

bool RemoveN88(unsigned char* /*image*/, const DiskSectors& /*disk*/, const FsVolume& /*volume*/,
               int /*index*/, bool /*force*/, FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}

bool NewN88(FsMedia /*media*/, const std::string& /*name*/, std::vector<unsigned char>& /*image*/,
            FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}
