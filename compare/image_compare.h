// Two images' surveys lined up disk by disk and track by track: within a track the records are
// paired by sector ID in file order (the first record of an ID with the first, a duplicate with the
// duplicate), so that an interleave that differs is no difference; then what tasvek cuts
// from each. Reads the records' data through the readers, within a bound of its own.
#ifndef COMPARE_IMAGE_COMPARE_H_
#define COMPARE_IMAGE_COMPARE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "survey/survey_image.h"

// Differences listed for one track, and for the whole comparison; the others are counted.
constexpr int kMaxListedPerTrack = 64;
constexpr int kMaxListedDifferences = 1024;
// Data bytes read from the two images together: at least this many, and twice their sizes,
// more than the records of two real images hold (their data do not overlap).
constexpr std::int64_t kMinDataBudget = std::int64_t{64} << 20;
// Sectors named for a cut file that differs.
constexpr int kMaxListedCutSectors = 8;

// What an aspect says of a pair: the pair's presence, a field that differs, or (the last two)
// a part left uncompared.
enum class AspectKind {
  kDisk,          // a: 1 where image A has the disk, else -1; b the same for B
  kHeaderRead,    // a, b: 1 where the disk header can be read
  kTrack,         // a, b: the track's records, or -1 where the track is absent or unformatted
  kRecord,        // a: 1 where A has the record, else -1; b the same for B
  kDataSize,      // a, b: the data size fields
  kRead,          // a, b: 1 where a read of the record's ID finds it
  kStatus,        // a, b: the status bytes
  kDeleted,       // a, b: the deleted-data marks
  kDensity,       // a, b: the density bytes
  kData,          // count: bytes that differ; offset: the first of them; a, b: its values
  kDataLength,    // a, b: the data bytes that the file holds, where it ends within the data
  kListingStops,  // a, b: 1 for the side whose listing stops before its records do
  kDataBudget,    // a: the budget in bytes
};

// One way in which a pair differs, with the values of image A and image B.
struct Aspect {
  AspectKind what = AspectKind::kDisk;
  std::int64_t a = 0;
  std::int64_t b = 0;
  int count = 0;   // kData: bytes that differ
  int offset = 0;  // kData: the first of them, from the start of the record's data
};

// A disk, a track or a pair of records that differ, or a line said in place of those of them
// that the limits leave out.
struct Difference {
  int disk = 0;
  int track = -1;  // -1 for the whole disk
  bool hasId = false;
  int c = 0;
  int h = 0;
  int r = 0;
  int n = 0;
  int copy = 1;         // 2 for the second record of the ID in its track, and so on
  bool rAlone = false;  // the track's C and H, and no other ID of the two tracks has this R
  std::vector<Aspect> aspects;
  int unlisted = 0;            // a line for this many differences not listed; no aspects then
  bool unlistedImage = false;  // ... over the whole comparison, not one track
};

// A field of a disk header, or a run of header bytes or tracks, that differs.
enum class HeaderField {
  kName,
  kWriteProtect,
  kMediaType,
  kDiskSize,
  kTrackOffsets,       // the track table's entries
  kPadding,            // the header's bytes that hold no field
  kUnformattedTracks,  // tracks unformatted in one image whose track in the other is not
};

struct HeaderDifference {
  int disk = 0;
  HeaderField what = HeaderField::kName;
  std::string nameA;  // kName: the disks' names as they are in the headers
  std::string nameB;
  // The values; for kTrackOffsets and kPadding the first pair; for kUnformattedTracks the
  // tracks unformatted in this image whose track in the other is not.
  std::int64_t a = 0;
  std::int64_t b = 0;
  int count = 0;  // kTrackOffsets, kPadding, kUnformattedTracks: entries, bytes or tracks
  int first = 0;  // ... the first track, or the first header offset
};

struct CutSector {
  int track, c, h, r;
};

enum class CutOutcome { kSame, kDiffers, kOnlyInA, kOnlyInB, kInNeither, kNotCompared };

struct CutComparison {
  std::string name;
  CutOutcome outcome = CutOutcome::kNotCompared;
  int firstDifference = -1;        // offset in the file
  std::vector<CutSector> sectors;  // the first ones whose bytes in the file differ
  int sectorsDiffering = 0;
  // What tasvek gets from each image, without the file's bytes; for kNotCompared the entry alone.
  CutFacts a, b;
};

struct Comparison {
  std::vector<HeaderDifference> headerDifferences;
  std::vector<Difference> differences;  // listed, with the lines of the limits
  int differenceCount = 0;              // all of them, listed or not
  int listedCount = 0;
  // The parts that a bound left uncompared (kListingStops, kDataBudget), listed or not.
  int uncomparedCount = 0;
  // False when a listing, the data budget or an image without a size left something
  // uncompared.
  bool complete = true;
  std::vector<CutComparison> cut;
};

// Compares the images surveyed in `a` and `b`, read through the readers that surveyed them.
// Keeps no state of its own: comparisons on different readers may run on different threads.
Comparison CompareImages(D88Reader& readerA, const ImageSurvey& a, D88Reader& readerB,
                         const ImageSurvey& b);

// 0 when the sector data are the same, 1 when they differ, 2 when that cannot be told
// because a part was left uncompared and no difference was found.
int ComparisonStatus(const Comparison& c);

// The files of the cut whose outcome makes the images differ: kDiffers, kOnlyInA or kOnlyInB.
int CutDifferenceCount(const Comparison& c);

#endif  // COMPARE_IMAGE_COMPARE_H_
