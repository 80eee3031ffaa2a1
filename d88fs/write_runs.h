// d88fs put, rm and new: files written through a disk's file system into a copy of IMAGE, or
// a blank disk, proved by reading it back and only then written whole as OUTPUT.
#ifndef D88FS_WRITE_RUNS_H_
#define D88FS_WRITE_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88fs/disk_input.h"
#include "d88fs/fs_options.h"
#include "fs/mount.h"

// put and rm on the disk `open` holds, mounted as `volume` with `request`; the exit status.
int RunPut(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
           const FsRequest& request, const Io& io);
int RunRm(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
          const FsRequest& request, const Io& io);

// A FILE of put that a front end holds: the name it was given by (put under its base name),
// its `size` bytes at `data`, and its modification time in seconds since 1970.
struct GivenFile {
  std::string path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::int64_t modified = 0;
};

// put's own work on files held in memory, for a front end: the same refusals and lines as
// RunPut, the copy proved and left in `copy` (empty when refused) instead of written.
int PutIntoCopy(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
                const FsRequest& request, const std::vector<GivenFile>& files,
                std::vector<unsigned char>& copy, const Io& io);

// new KIND OUTPUT, with the layout of --cpm-def in `request`; the exit status.
int RunNew(const FsArguments& a, FsRequest request, const Io& io);

#endif  // D88FS_WRITE_RUNS_H_
