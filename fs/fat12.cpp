#include "fs/kinds.h"

bool MountFat12(const DiskSectors& /*disk*/, bool /*forced*/, FsVolume& /*volume*/) {
  return false;
}
