// FM-7 F-BASIC: its layout is not built (see the man page), so no disk is taken for it. A
// forced read lists nothing and says so, rather than call the disk clean.
#include "fs/kinds.h"

bool MountFbasic(const DiskSectors& /*disk*/, bool forced, FsVolume& volume) {
  if (forced) {
    FsFault fault;
    fault.kind = FsFaultKind::kMisfit;
    fault.misfit = FsMisfit::kLayoutNotBuilt;
    volume.faults.push_back(fault);
  }
  return false;
}
