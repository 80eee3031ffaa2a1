#include "fs/kinds.h"

bool MountN88(const DiskSectors& /*disk*/, bool /*forced*/, FsVolume& /*volume*/) { return false; }
