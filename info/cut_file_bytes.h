// The bytes of the file that tasvek writes for one entry of its cut table, for comparing what
// two images give without writing a file.
#ifndef INFO_CUT_FILE_BYTES_H_
#define INFO_CUT_FILE_BYTES_H_

#include <vector>

#include "d88/d88_reader.h"
#include "extract/cut_table.h"

// Reads `entry` from disk 0 of the reader's open image with tasvek's sector range, as tasvek
// reads it, and puts the `entry.length` bytes that tasvek writes into `file`: the run from
// `entry.offset` on, zeros past the bytes read when the run breaks off. False, with `file`
// empty, when tasvek writes no file for the entry because its first sector cannot be read.
// Leaves disk 0 current.
bool CutFileBytes(D88Reader& reader, const CutEntry& entry, std::vector<unsigned char>& file);

#endif  // INFO_CUT_FILE_BYTES_H_
