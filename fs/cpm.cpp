#include "fs/cpm_layout.h"
#include "fs/kinds.h"

bool MountCpm(const DiskSectors& /*disk*/, const CpmLayout* /*given*/, bool /*forced*/,
              FsVolume& /*volume*/) {
  return false;
}
