#ifndef INFO_D88INFO_COMMAND_H_
#define INFO_D88INFO_COMMAND_H_

#include "d88/d88_reader.h"

// The whole command: checks the command line, opens the image with `reader` and prints on
// standard output what the image holds and what tasvek cuts from it. Writes no file. Returns
// the exit status: 1 for a wrong command line, an image that cannot be opened or a report
// that cannot be written; else 0, however damaged the image is.
int RunD88Info(D88Reader& reader, int argc, const char* const* argv);

#endif  // INFO_D88INFO_COMMAND_H_
