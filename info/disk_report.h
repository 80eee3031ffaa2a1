#ifndef INFO_DISK_REPORT_H_
#define INFO_DISK_REPORT_H_

#include <cstdio>

#include "d88/d88_reader.h"

// Prints the number of disks of the reader's open image, then for each disk its index, start
// offset, disk size field, name (escaped) and media type, and its track listing. Selects each
// disk in turn, so no particular disk is current afterwards.
void PrintDiskReport(D88Reader& reader, std::FILE* out);

#endif  // INFO_DISK_REPORT_H_
