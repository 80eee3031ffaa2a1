#ifndef INFO_CUT_REPORT_H_
#define INFO_CUT_REPORT_H_

#include <cstdio>

#include "d88/d88_reader.h"

// Prints what tasvek cuts from disk 0 of the reader's open image, one line for each entry of
// its cut table: the whole run is there; or the run breaks off, at which sector ID, and how
// many bytes of the file are read before the zeros; or the first sector cannot be read and
// the entry is passed over without a file. The sectors are read exactly as tasvek reads them.
void PrintCutReport(D88Reader& reader, std::FILE* out);

#endif  // INFO_CUT_REPORT_H_
