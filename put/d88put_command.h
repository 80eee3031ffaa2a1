#ifndef PUT_D88PUT_COMMAND_H_
#define PUT_D88PUT_COMMAND_H_

#include <string>
#include <vector>

#include "cli/option_table.h"
#include "cli/source.h"
#include "d88/d88_reader.h"
#include "put/input_files.h"

// The whole command: reads the options and IMAGE and OUTPUT from the command line, reads
// IMAGE whole with `reader` (opened only for reading, and closed), puts PROG, OP and CAST from
// the folder into a copy of it, writes the copy beside OUTPUT under a temporary name, reads it
// back with `reader` and renames it to OUTPUT. Prints "putting ... NAME" and the file's line on
// standard output, the refusals on standard error. Returns the exit status: 0 when every file found
// was put and OUTPUT written, 1 otherwise, OUTPUT then left as it was.
int RunD88Put(D88Reader& reader, int argc, const char* const* argv);

// d88put on an image and files already in memory: what `d88put [--force] IMAGE OUTPUT` gives in
// a folder that holds `image` under its name and the files `given` under theirs, OUTPUT not
// there yet: the same exit status, the same lines on `io.out` and messages on `io.err`, and in
// `copy` the bytes it would write to OUTPUT (empty when it writes none), read back from memory as
// the command reads back its file. OUTPUT is the image itself when the names are the same. Reads
// and writes no file. Null data with a size above 0: the image cannot be opened, or the file
// read, said, status 1. The reader holds no image afterwards.
int PutD88OnBytes(D88Reader& reader, bool force, const Source& image,
                  const std::vector<Source>& given, const std::string& outputName,
                  std::vector<unsigned char>& copy, Io io);

// d88put's options, from which its command line is read and its --help written.
const CommandSpec& D88PutSpec();

#endif  // PUT_D88PUT_COMMAND_H_
