#include "fs/kinds_write.h"

bool PutCpm(unsigned char* /*image*/, const DiskSectors& /*disk*/, const FsVolume& /*volume*/,
            const CpmLayout* /*given*/, const FsNewFile& /*file*/, bool /*force*/,
            FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}

bool RemoveCpm(unsigned char* /*image*/, const DiskSectors& /*disk*/, const FsVolume& /*volume*/,
               const CpmLayout* /*given*/, int /*index*/, bool /*force*/, FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}

bool NewCpm(const CpmLayout* /*given*/, FsMedia /*media*/, const std::string& /*name*/,
            std::vector<unsigned char>& /*image*/, FsWriteResult& result) {
  result.refusal = FsWriteRefusal::kNotWritable;
  return false;
}
