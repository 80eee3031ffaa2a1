#include "fs/kinds.h"

bool MountHu(const DiskSectors& /*disk*/, bool /*forced*/, FsVolume& /*volume*/) { return false; }
