#ifndef D88FS_D88FS_COMMAND_H_
#define D88FS_D88FS_COMMAND_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/source.h"
#include "d88/d88_reader.h"
#include "d88fs/disk_input.h"
#include "d88fs/write_runs.h"
#include "fs/disk_sectors.h"
#include "fs/file_system.h"

// The whole command: reads the command line, IMAGE whole into memory (an archive refused),
// the disk's sectors and its file system, then lists (ls), writes (get) or checks (check) its
// files. The listing and findings go to `io.out`, every message to `io.err`, each one line that
// begins "d88fs: ". Returns the exit status: 0 when all went well, 1 otherwise.
int RunD88Fs(int argc, const char* const* argv, Io io);

// For a front end that holds the image itself (the browser page): d88fs ls --json NAME on
// disk `disk`, for a file NAME of the `size` bytes at `data`, with `cpmDef` as --cpm-def's
// FILE[:NAME] (empty: none), FILE read as the command reads it; the same document, messages
// and exit status as the command's. `volumeText`: the disk's file system in d88info's words
// ("fat12 (...), 12 files, 1,230,848 bytes free", "none recognised"). The disk is left
// mounted in `open`, the bytes read in place: they stay alive until DropMountedDisk.
int ListD88FsOnBytes(FsMountedDisk& open, const std::string& name, const unsigned char* data,
                     std::size_t size, int disk, const std::string& cpmDef, std::string& volumeText,
                     std::FILE* out, std::FILE* err);

// What d88fs get writes for file `index` (as `ls` lists the disk's files, from 0) of the disk
// mounted by ListD88FsOnBytes: its bytes, and the names of the folders and the file it is
// written as under DIR. Returns 0, or 1 with the message on `err` and nothing in `bytes` when
// it would write nothing: no file system, no such file or a directory, or a broken chain.
int GetD88FsFileOnBytes(const FsMountedDisk& open, int index, std::vector<unsigned char>& bytes,
                        std::vector<std::string>& localPath, std::FILE* err);

// d88fs put NAME OUTPUT FILE... on disk `disk`, for a file NAME of the `size` bytes at `data`
// and the FILEs held in `files`, with `cpmDef` as ListD88FsOnBytes takes it: the same lines,
// messages and exit status as the command's, the copy it would write as OUTPUT left in `copy`
// (empty unless the status is 0). Nothing is written to any file.
int PutD88FsOnBytes(const std::string& name, const unsigned char* data, std::size_t size, int disk,
                    const std::string& cpmDef, const std::string& outputName,
                    const std::vector<GivenFile>& files, std::vector<unsigned char>& copy,
                    std::FILE* out, std::FILE* err);

// Lets go of the disk and of the bytes it was read from.
void DropMountedDisk(FsMountedDisk& open);

#endif  // D88FS_D88FS_COMMAND_H_
