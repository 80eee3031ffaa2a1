#ifndef PUT_D88PUT_COMMAND_H_
#define PUT_D88PUT_COMMAND_H_

#include "d88/d88_reader.h"

// The whole command: reads the options and IMAGE and OUTPUT from the command line, reads
// IMAGE whole with `reader` (opened only for reading, and closed), puts PROG, OP and CAST from
// the folder into a copy of it, writes the copy beside OUTPUT under a temporary name, reads it
// back with `reader` and renames it to OUTPUT. Prints "putting ... NAME" and the file's line on
// standard output, the refusals on standard error. Returns the exit status: 0 when every file found
// was put and OUTPUT written, 1 otherwise, OUTPUT then left as it was.
int RunD88Put(D88Reader& reader, int argc, const char* const* argv);

#endif  // PUT_D88PUT_COMMAND_H_
