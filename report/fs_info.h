// d88info's words on a disk's file system: its line in the disk's section, its member in the
// disk's JSON object, and the note when the file system holds faults.
#ifndef REPORT_FS_INFO_H_
#define REPORT_FS_INFO_H_

#include <string>

#include "fs/file_system.h"

// "  file system: fat12 (...), 12 files, 1,230,848 bytes free\n" or
// "  file system: none recognised\n".
void AppendFsInfoLine(std::string& text, const FsVolume& volume);

// ",\"file_system\":{\"kind\",\"reason\",\"files\",\"free_bytes\"}", null where unknown.
void AppendFsInfoMember(std::string& json, const FsVolume& volume);

// The note's name, "file_system_faults", and its detail: "the fat12 file system holds 3
// faults (d88fs check names them)".
const char* FsFaultNoteName();
std::string FsFaultNoteText(const FsVolume& volume);

#endif  // REPORT_FS_INFO_H_
