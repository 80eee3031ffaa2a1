// d88put's words for the put step (putback/put_back.h), so that d88put and the browser page
// say the same: the line for a file put and why a file or an image is not.
#ifndef REPORT_PUT_WORDS_H_
#define REPORT_PUT_WORDS_H_

#include <string>

#include "putback/image_parts.h"
#include "putback/put_back.h"
#include "survey/file_format.h"

// The line for a file put: "PROG: 184 sectors, 12 changed", and with flagged sectors
// ", 2 flagged: track 3 R 5 data CRC error; track 4 R 1 deleted data".
std::string PutLineText(const PutOutcome& outcome);
// Why a file is not put: "PROG is 47103 bytes; its run holds 47104", "OP: the run breaks off
// at sector C 18 H 0 R 2 N 1 of track 36: no_such_id"; empty when it was put.
std::string RefusalText(const PutOutcome& outcome);
// A part of the image: "disk 1's header", "the record header of track 0 record 3 (C 0 H 0 R 4
// N 1)", "the data of disk 1 track 5 record 0 (C 2 H 1 R 1 N 1)", "disk 2".
std::string ImagePartText(const ImagePart& part);
// "OUTPUT is ./PROG, a file put; the files put are never written": OUTPUT leads to a file put.
// The names are given as they are shown (escaped).
std::string FilePutText(const std::string& output, const std::string& file);
// The copy in memory does not read back as the files put: "...; OUTPUT not written".
std::string NotReadBackText(const std::string& output);
// The copy written and flushed differs from the copy in memory: "...; OUTPUT not written".
std::string NotReadBackWrittenText(const std::string& output);
// "no PROG, OP or CAST in DIR".
std::string NoFilesText(const std::string& dir);
// Why an image is refused before any file is put, when it is an archive or compressed data:
// "IMAGE is a ZIP archive; unpack the image first"; empty for any other file.
std::string ArchiveRefusalText(const FileFormat& format, const std::string& imageName);

#endif  // REPORT_PUT_WORDS_H_
