// The proof of a copy written through a file system: read back through the reading layer,
// every file lists with exactly the bytes expected, check finds no fault, and the copy differs
// from the original only inside the data of the sectors the write touched.
#ifndef FS_WRITE_PROOF_H_
#define FS_WRITE_PROOF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_system.h"
#include "fs/mount.h"

struct FsExpectedFile {
  std::string path;  // the stored names of its directories and its own, joined by '/'
  int user = 0;
  std::vector<unsigned char> data;
};

enum class FsProofFailure {
  kNone,
  kNotRecognised,    // the copy does not mount as the same kind
  kFileMissing,      // an expected file is not listed (`path`, `user`)
  kFileBytesDiffer,  // an expected file reads other bytes (`path`, `user`)
  kFileUnexpected,   // a file is listed that should not be (`path`, `user`)
  kFaults,           // check finds faults in the copy (beyond those kept, when forced)
  kChangedOutside,   // a byte changed outside the touched sectors' data (`offset`)
};

struct FsProof {
  FsProofFailure failure = FsProofFailure::kNone;
  std::string path;
  int user = 0;
  std::int64_t offset = -1;
};

// The stored path of file `index` of `volume`: its directories' names and its own, joined by
// '/'.
std::string StoredPath(const FsVolume& volume, int index);

// Proves `copy` (a whole image) against `original` (the image it was made from; empty for a
// new disk): disk `disk` of the copy mounts as `request.kind` (detected, not forced; an
// empty CP/M directory, which no detection takes, read as CP/M when no file is expected), its
// files are exactly `expected` (by path and user, every byte; directories aside), it has no
// fault, and every byte that differs from `original` lies in the data of one of `touched`'s
// sectors of the original's disk. True when all hold. `kept`: for a write forced through a
// file system that held faults, those faults; the copy may hold them still, no more of any
// kind, and no fault of another kind.
bool ProveWrite(const std::vector<unsigned char>& original, const std::vector<unsigned char>& copy,
                int disk, const FsRequest& request, const std::vector<FsExpectedFile>& expected,
                const std::vector<FsPiece>& touched, FsProof& proof,
                const std::vector<FsFault>* kept = nullptr);

#endif  // FS_WRITE_PROOF_H_
