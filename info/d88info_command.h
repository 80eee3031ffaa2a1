#ifndef INFO_D88INFO_COMMAND_H_
#define INFO_D88INFO_COMMAND_H_

#include "cli/option_table.h"
#include "cli/source.h"
#include "d88/d88_reader.h"

// The whole command: reads the options and image paths of the command line, opens each image
// in turn with `reader` and prints its report on standard output, as text or, with --json,
// as one JSON document a line. Writes no file. Returns the exit status: 1 for a wrong command
// line, an image that cannot be opened (the others are still reported) or a report that
// cannot be written (nothing more is read then); else 0, however damaged the images are.
int RunD88Info(D88Reader& reader, int argc, const char* const* argv);

// RunD88Info with the report going to `io.out` and the messages to `io.err`.
int RunD88InfoTo(D88Reader& reader, int argc, const char* const* argv, Io io);

// d88info's report, as text or with `json` as JSON, on `image`: an image or an archive already
// in memory, named by its name in the report. What `d88info [--json] NAME` gives for a file
// named so that holds those bytes, and the same exit status; reads and writes no file. Null
// data with a size above 0 cannot be opened: said, status 1.
int ReportD88InfoOnBytes(D88Reader& reader, bool json, const Source& image, Io io);

// d88info's options, from which its command line is read and its --help written.
const CommandSpec& D88InfoSpec();

#endif  // INFO_D88INFO_COMMAND_H_
