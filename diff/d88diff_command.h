#ifndef DIFF_D88DIFF_COMMAND_H_
#define DIFF_D88DIFF_COMMAND_H_

#include "cli/option_table.h"
#include "cli/source.h"
#include "d88/d88_reader.h"

// The whole command: reads the options and the two image paths of the command line, opens
// the images with `readerA` and `readerB`, compares them and prints the differences on
// standard output, as text or, with --json, as one JSON document. Writes no file. Returns the
// exit status: 0 when the sector data are the same, 1 when they differ, 2 for a wrong command
// line, an image that cannot be opened, a report that cannot be written, or a comparison left
// incomplete by its bounds without a difference found.
int RunD88Diff(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv);

// RunD88Diff with the report going to `io.out` and the messages to `io.err`.
int RunD88DiffTo(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv, Io io);

// d88diff's comparison of `a` with `b`, images already in memory, as text or with `json` as
// JSON: what `d88diff [--json] NAME_A NAME_B` gives for files so named that hold those bytes,
// and the same exit status; reads and writes no file. Null data with a size above 0 cannot be
// opened: said, status 2. The readers hold no image afterwards.
int CompareD88ImagesOnBytes(D88Reader& readerA, D88Reader& readerB, bool json, const Source& a,
                            const Source& b, Io io);

// d88diff's options, from which its command line is read and its --help written.
const CommandSpec& D88DiffSpec();

#endif  // DIFF_D88DIFF_COMMAND_H_
