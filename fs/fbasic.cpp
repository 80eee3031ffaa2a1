#include "fs/kinds.h"

bool MountFbasic(const DiskSectors& /*disk*/, bool /*forced*/, FsVolume& /*volume*/) {
  return false;
}
