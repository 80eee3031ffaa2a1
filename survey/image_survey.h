// What an image holds, disk by disk: the steps of SurveyImage (survey/survey_image.h). The
// survey reads only through D88Reader, and its cost is bounded whatever the image holds: a
// track lists at most kMaxListedRecords records, a whole image at most its RecordBudget, and a
// disk or a track that starts where an earlier one starts is not read again.
#ifndef SURVEY_IMAGE_SURVEY_H_
#define SURVEY_IMAGE_SURVEY_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"

// A real track holds a few dozen records; a listing stops after this many.
constexpr int kMaxListedRecords = 256;
// Records listed in one image's report, over all its disks and tracks: at least this many,
// and one for every 128 bytes of the file, more than any real image holds (a real sector
// holds 128 bytes or more, and a disk far fewer records than this).
constexpr int kMinRecordBudget = 16384;
int RecordBudget(std::int64_t imageSize);

using RecordHeader = std::array<unsigned char, d88::kSectorHeaderSize>;

// The fields of a record header that the report shows.
struct RecordFields {
  int c, h, r, n;
  int sectorCount;
  int density;
  int deleted;
  int status;
  int dataSize;
};
RecordFields FieldsOf(const RecordHeader& header);

// Why a track's listing ended before its records did.
enum class ListingStop {
  kNone,    // at the record whose index reaches its sector count, or at the end of the file
  kLimit,   // after kMaxListedRecords records
  kBudget,  // the image's record budget was spent
};

struct TrackFacts {
  int track = 0;
  std::uint32_t offset = 0;  // from the disk's start
  std::int64_t start = 0;    // in the file
  // An earlier track (of this disk or an earlier one) that starts at the same place, whose
  // records these are; -1 when there is none.
  int sameAsDisk = -1;
  int sameAsTrack = -1;
  // The cylinder and head that the track holds: by its index, or by the cylinder alone on a
  // single-sided disk indexed by cylinder.
  int c = 0;
  int h = 0;
  // The records store their sector count byte-swapped; the listing ends by the swapped count.
  bool countsSwapped = false;
  // The track holds only zero bytes up to the next track or the disk's end: its first record
  // is 0/0/0/0 with sector count 0 and data size 0, a writer's spare slot that was never
  // formatted. No record is listed for it.
  bool unformatted = false;
  std::vector<RecordHeader> records;
  ListingStop stop = ListingStop::kNone;
  std::int64_t end = 0;  // the file offset just past the last record listed
};

struct DiskFacts {
  int index = 0;
  std::int64_t start = 0;
  int sameAsDisk = -1;      // an earlier disk that starts at the same place, or -1
  bool headerRead = false;  // false when the header can no longer be read
  std::uint32_t size = 0;
  std::string name;  // raw bytes, up to the first zero
  int mediaType = -1;
  int writeProtect = -1;
  // Where the disk header ends: 0x2A0 when its writer cut the track table to 160 entries.
  std::uint32_t headerEnd = d88::kHeaderSize;
  // The disk header's bytes as the file holds them, when it was read.
  std::array<unsigned char, d88::kHeaderSize> header{};
  // The track table names no track (every entry 0, or naming none by a variant of the layout):
  // a disk never formatted, which holds no sector.
  bool unformatted = false;
  std::vector<TrackFacts> tracks;
};

// What is wrong with a disk or one of its tracks. Each kind carries these values, in order:
enum class ProblemKind {
  kHeaderUnreadable,     // none: the disk header can no longer be read
  kDiskSizePastEnd,      // the disk size, the file's size
  kTrackOffsetInHeader,  // the track offset
  kTrackOffsetPastDisk,  // the track offset, the disk size
  kTrackUnreadable,      // the track's start in the file
  // The records listed, 1 when the listing stopped before the records did (else 0), then
  // every sector count that the records claim, ascending.
  kCountMismatch,
  // The C, H, R and N that the records share, the first two records that carry them (their
  // indices in the listing), and how many more do.
  kDuplicateId,
  kRecordsPastDiskEnd,  // the file offset where the records end, the disk's end
  kRecordsPastFileEnd,  // the file's size
  kListingLimit,        // the file offset where the listing stops, after kMaxListedRecords
  kReportBudgetSpent,   // the image's record budget
  kDiskLimit,           // the file offset of a disk header past d88::kMaxDisks disks
};

struct Problem {
  ProblemKind kind;
  int disk;
  int track;  // -1 when it concerns the whole disk
  std::vector<std::int64_t> values;
};

// A variant of the layout that the report reads as its writer meant it. Each kind carries
// these values, in order:
enum class NoteKind {
  kShortTrackTable,         // the entries the table holds, 160
  kUnusedEntriesAtDiskEnd,  // the entries that hold the disk size, the disk size
  kLeftoverEntries,         // the entries past the media's tracks, the tracks the media holds
  kSwappedSectorCounts,     // the tracks that store their count byte-swapped
  kSingleSidedByCylinder,   // none
  kUnformattedTracks,       // the unformatted tracks, by index, ascending
  kUnformattedDisk,         // none: the track table names no track
  kMediaTypeMismatch,       // the media type byte, the tracks over, the most data on a track
  kDeletedDataStatus,       // the records with status 0x10
  kLongName,                // none; `name` holds the name's bytes
  kTrailingPadding,         // the padding's file offset, its length, its byte value
  // The media type byte, the density byte (0x40 FM, 0x00 MFM), the tracks whose records of
  // that density hold more data than such a track at the media's rate, the most of them on a
  // track, what such a track holds.
  kDensityMismatch,
};

struct Note {
  NoteKind kind;
  int disk;  // -1 for the whole file
  std::vector<std::int64_t> values;
  // A long name's bytes, up to the first zero before the write-protect byte; else empty.
  std::string name;
};

bool operator==(const Problem& a, const Problem& b);
bool operator==(const Note& a, const Note& b);

// What one image's survey carries from disk to disk.
struct SurveyState {
  std::int64_t imageSize = -1;  // -1 when unknown
  int recordBudget = kMinRecordBudget;
  int recordsLeft = kMinRecordBudget;
  bool budgetReported = false;
  std::map<std::int64_t, std::pair<int, int>> trackStarts;  // file offset -> (disk, track)
  std::vector<Problem> problems;
  std::vector<Note> notes;
};

// Sets the image's size and its record budget in `state` for a survey of the reader's open
// image. True when the size is known; false for a device such as /dev/urandom, which has no
// end to seek to and gives a size of 0: its size is then -1, and tasvek's scans of it have no
// bound.
bool StartSurvey(D88Reader& reader, SurveyState& state);

// Surveys disk `index` of the reader's open image; selects it, so that afterwards it is the
// current disk (or none, when its header cannot be read). Adds what is wrong to the problems.
DiskFacts SurveyDisk(D88Reader& reader, int index, SurveyState& state);

#endif  // SURVEY_IMAGE_SURVEY_H_
