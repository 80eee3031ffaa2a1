#ifndef EXTRACT_TASVEK_COMMAND_H_
#define EXTRACT_TASVEK_COMMAND_H_

#include "cli/source.h"
#include "d88/d88_reader.h"

// The whole command: checks the command line, opens the image with `reader`, selects disk 0
// and cuts every file of the cut table into the working directory. Returns the exit status:
// 1 for a wrong command line, an image that cannot be opened or an output file that cannot
// be written (the image itself among them); else 0, however many files were cut.
int RunTasvek(D88Reader& reader, int argc, const char* const* argv);

// The command on `image`, an image already in memory: what `tasvek NAME` gives for a file that
// holds those bytes (the same exit status, the progress lines on `io.out`, the messages on
// `io.err`, the files in the working directory), reading no file; its name is not said. No file
// holds the image, so no output name leads to it. Null data with a size above 0 cannot be
// opened: said, status 1. The reader holds no image afterwards.
int RunTasvekOnBytes(D88Reader& reader, const Source& image, Io io);

#endif  // EXTRACT_TASVEK_COMMAND_H_
