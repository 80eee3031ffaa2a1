#ifndef D88FS_D88FS_COMMAND_H_
#define D88FS_D88FS_COMMAND_H_

#include "cli/source.h"

// The whole command: reads the command line, IMAGE whole into memory (an archive refused),
// the disk's sectors and its file system, then lists (ls), writes (get) or checks (check) its
// files. The listing and findings go to `io.out`, every message to `io.err`, each one line that
// begins "d88fs: ". Returns the exit status: 0 when all went well, 1 otherwise.
int RunD88Fs(int argc, const char* const* argv, Io io);

#endif  // D88FS_D88FS_COMMAND_H_
