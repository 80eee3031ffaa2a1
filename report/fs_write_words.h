// The words of writing through a file system (fs/write.h, fs/write_proof.h), for d88fs put, rm
// and new: why a write was refused, and why a copy did not prove.
#ifndef REPORT_FS_WRITE_WORDS_H_
#define REPORT_FS_WRITE_WORDS_H_

#include <string>

#include "fs/file_system.h"
#include "fs/write.h"
#include "fs/write_proof.h"

// Why the writer of `kind` refused: "no room: it needs 3 clusters, 1 is free", "the directory
// is full", "the name is too long for the kind's fields" ...
std::string FsWriteRefusalText(FsKind kind, const FsWriteResult& result);

// Why the copy did not prove, its files named by their stored paths decoded in `set`: "FOO.BIN
// reads other bytes than were put".
std::string FsProofFailureText(const FsProof& proof, FsNameSet set);

// "2d", "2dd", "2hd".
const char* FsMediaName(FsMedia media);

#endif  // REPORT_FS_WRITE_WORDS_H_
