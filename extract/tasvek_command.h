#ifndef EXTRACT_TASVEK_COMMAND_H_
#define EXTRACT_TASVEK_COMMAND_H_

#include "d88/d88_reader.h"

// The whole command: checks the command line, opens the image with `reader`, selects disk 0
// and cuts every file of the cut table into the working directory. Returns the exit status:
// 1 for a wrong command line, an image that cannot be opened or an output file that cannot
// be written (the image itself among them); else 0, however many files were cut.
int RunTasvek(D88Reader& reader, int argc, const char* const* argv);

#endif  // EXTRACT_TASVEK_COMMAND_H_
