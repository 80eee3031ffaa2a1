// d88fs's outputs on one disk: the listing of `ls` (a line a file, or a JSON document a disk)
// and the findings of `check`, appended to a string.
#ifndef REPORT_FS_LISTING_H_
#define REPORT_FS_LISTING_H_

#include <string>
#include <vector>

#include "fs/file_system.h"

// A line a file of `selected` (indexes into volume.files, in that order):
// "TYPE  SIZE  DATE  PATH", the type left-aligned in 6 columns, the size right-aligned in 11
// with commas, the date as "YYYY-MM-DD HH:MM" (16 columns, "-" padded where none).
void AppendFsListingText(std::string& text, const FsVolume& volume,
                         const std::vector<int>& selected);

// One JSON document, and its newline: {"image", "image_hex", "disk", "file_system", "files"}.
void AppendFsListingJson(std::string& json, const std::string& imagePath, int disk,
                         const FsVolume& volume, const std::vector<int>& selected);

// `check`'s text: "file system: ..." (FsVolumeText), a line "fault: ..." for each fault, then
// "no faults" or "N faults".
void AppendFsCheckText(std::string& text, const FsVolume& volume);

// One JSON document, and its newline: {"image", "image_hex", "disk", "file_system", "faults"}.
void AppendFsCheckJson(std::string& json, const std::string& imagePath, int disk,
                       const FsVolume& volume);

// The members of a disk's "file_system" object after its "{", for d88fs and d88info alike:
// "kind", "reason".
void AppendFsKindMembers(std::string& json, const FsVolume& volume);

#endif  // REPORT_FS_LISTING_H_
