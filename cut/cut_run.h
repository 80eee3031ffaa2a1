// The steps by which tasvek reads the runs of its cut table, for tasvek itself and for
// d88info, which must read exactly what tasvek reads to tell what tasvek gets.
#ifndef CUT_CUT_RUN_H_
#define CUT_CUT_RUN_H_

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "d88/sector_run.h"

// Makes disk 0 current, whatever the result (an image without a complete disk header leaves
// no disk current, and every run then reads nothing), and sets tasvek's sector range.
void PrepareCut(D88Reader& reader);

// The sector at which the run of `entry` starts: its track, that track's cylinder and head,
// and its sector number.
d88::RunPosition FirstSectorOf(const CutEntry& entry);

// Reads offset + length bytes of the run that starts at sector `first` with size code `n` into
// `dest`, which holds kCutBufferSize bytes, then zeros over the rest of them when the run breaks
// off: there lie a failed piece's partial bytes or an earlier run's data, and neither belongs
// to the file. So dest + offset then holds the `length` bytes that tasvek writes.
int ReadRunAsWritten(D88Reader& reader, d88::RunPosition first, int n, int offset, int length,
                     unsigned char* dest);

// ReadRunAsWritten for one entry of the cut table, with tasvek's size code.
int ReadCutRun(D88Reader& reader, const CutEntry& entry, unsigned char* dest);

#endif  // CUT_CUT_RUN_H_
