#ifndef EXTRACT_CUT_FILE_H_
#define EXTRACT_CUT_FILE_H_

#include <cstdio>

#include "d88/d88_reader.h"

enum class CutResult {
  kWritten,      // the file was written at its full length
  kNothingRead,  // the first sector is missing: nothing printed, no file created
  kWriteFailed,  // the file could not be created, written or closed, or its name leads to
                 // the image being read and it was not opened; a message says why
};

// Cuts one file: reads offset + length bytes from the run that starts at sector ID
// (c, h, r, n) of `track` on the reader's current disk, prints the progress line on `log` and
// writes `length` bytes of the run, from `offset` on, to the file `name` in the working
// directory; a failure's message goes to `err`.
// A run that breaks off after at least one piece still gives a file of full length, with
// zeros past the bytes that were read. A name that leads to the image the reader has open is
// never opened, so the image stays intact for the other entries.
CutResult CutFile(D88Reader& reader, const char* name, int track, int c, int h, int r, int n,
                  int offset, int length, std::FILE* log, std::FILE* err);

#endif  // EXTRACT_CUT_FILE_H_
