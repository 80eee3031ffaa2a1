// d88fs put, rm and new: files written through a disk's file system into a copy of IMAGE, or
// a blank disk, proved by reading it back and only then written whole as OUTPUT.
#ifndef D88FS_WRITE_RUNS_H_
#define D88FS_WRITE_RUNS_H_

#include "d88fs/disk_input.h"
#include "d88fs/fs_options.h"
#include "fs/mount.h"

// put and rm on the disk `open` holds, mounted as `volume` with `request`; the exit status.
int RunPut(const FsArguments& a, OpenDisk& open, const FsVolume& volume, const FsRequest& request,
           const Io& io);
int RunRm(const FsArguments& a, OpenDisk& open, const FsVolume& volume, const FsRequest& request,
          const Io& io);

// new KIND OUTPUT, with the layout of --cpm-def in `request`; the exit status.
int RunNew(const FsArguments& a, FsRequest request, const Io& io);

#endif  // D88FS_WRITE_RUNS_H_
