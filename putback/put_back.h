// Putting changed PROG, OP and CAST back into a copy of an image, all in memory: each file
// fills the sectors that tasvek cuts it from (disk 0, the cut table's run, tasvek's sector
// range and size code), each sector found as the reader finds it, and only the data bytes of
// those sectors change: a sector whose data lie over any other part of the image is refused.
// Facts only: the words of every line and refusal are report/put_words.h's; reading the folder
// and writing OUTPUT are the caller's.
#ifndef PUTBACK_PUT_BACK_H_
#define PUTBACK_PUT_BACK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "d88/sector_run.h"
#include "putback/image_parts.h"
#include "survey/cut_survey.h"

// One file of the cut table as the caller found it, in the order of kCutTable.
struct PutInput {
  bool present = false;
  std::int64_t size = 0;  // the file's size in bytes
  // Its `size` bytes; only read when `size` is the entry's length, so it may be null otherwise.
  const unsigned char* bytes = nullptr;
};

// Why a file is not put.
enum class PutRefusal {
  kNone,
  kSize,         // its size is not its run's length
  kFirstSector,  // the run's first sector cannot be read
  kBreaksOff,    // the run breaks off before its end
  kDataSize,     // a sector of the run holds more or less data than its size code
  kOverlap,      // the data of a sector of the run lie over another part of the image
  kUnlisted,     // a track holds more records than the survey lists (or the bytes are no D88
                 // image to it), so whether a sector lies over another part is unknown
  kFlagged,      // a sector carries a status or a deleted-data mark, and no --force
  kReadsBack,    // written, the run no longer reads back as the file from the sectors found:
                 // a last proof after kOverlap, which no image is known to fail
};

struct PutOutcome {
  const CutEntry* entry = nullptr;
  bool present = false;
  std::int64_t size = 0;
  PutRefusal refusal = PutRefusal::kNone;
  // kFirstSector, kBreaksOff, kDataSize: the sector at which the run stops; kOverlap: the
  // first sector whose data lie over another part.
  d88::RunPosition at{};
  // kOverlap: the first part that sector's data lie over; kUnlisted: the disk and track whose
  // listing stops, -1 and -1 for bytes that are no D88 image.
  ImagePart over;
  D88ReadStop cause = D88ReadStop::kNone;  // kFirstSector, kBreaksOff
  int dataSize = 0;                        // kDataSize: the sector's data size field
  int sectors = 0;                         // sectors of the run
  int changed = 0;                         // ... whose data the file changes
  std::vector<FlaggedSector> flagged;      // sectors of the run with a status or a mark
};

struct PutResult {
  bool anyPresent = false;           // false: no PROG, OP or CAST was given
  bool put = false;                  // every file given was put: `image` is the changed copy
  std::vector<PutOutcome> files;     // one for each entry of the cut table, in its order
  std::vector<unsigned char> image;  // the changed image when `put`, else empty
};

// Puts the files given into the image's bytes, which it takes (move them in, or pass a copy to
// keep them) and gives back changed as `image` when every file was put; on a refusal they are
// dropped. `inputs` holds kCutEntryCount files, in the order of kCutTable. With `force`, a sector
// with a status or a deleted-data mark is written over too (its record header stays as it is). Each
// run is found in the image as given; a file is refused when the data of a sector of its run lie
// over any other part of the image, as its survey knows them (image_parts.h); and the changed copy
// is searched again, so that every run of it reads back as its file from the very sectors found.
PutResult PutBack(std::vector<unsigned char> image, const PutInput* inputs, bool force);

// Reads every run of a file given back from the reader's open image, as tasvek cuts it, and
// compares it with the file: true when each one is the file byte for byte. Leaves disk 0
// current. It holds no state of its own: readers on several threads may be checked at once.
bool RunsReadBack(D88Reader& reader, const PutInput* inputs);

#endif  // PUTBACK_PUT_BACK_H_
