// What an image holds, disk by disk: the steps of SurveyImage (survey/survey_image.h). The
// survey reads only through D88Reader, and its cost is bounded whatever the image holds: a
// track lists at most kMaxListedRecords records, a whole image at most its RecordBudget, and a
// disk or a track that starts where an earlier one starts is not read again.
#ifndef SURVEY_DISK_SURVEY_H_
#define SURVEY_DISK_SURVEY_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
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

// What is wrong with a disk or one of its tracks: one struct a kind, its facts by name. A new
// kind is its struct here with its place in the variant, its fields for comparing (Tie in
// survey/disk_survey.cpp), and its name and words (Words in report/survey_words.cpp): a kind
// that lacks one of them does not compile.
namespace problem {
struct HeaderUnreadable {};  // the disk header can no longer be read
struct DiskSizePastEnd {
  std::int64_t diskSize;
  std::int64_t fileSize;
};
struct TrackOffsetInHeader {
  std::int64_t offset;
};
struct TrackOffsetPastDisk {
  std::int64_t offset;
  std::int64_t diskSize;
};
struct TrackUnreadable {
  std::int64_t start;  // the track's start in the file
};
struct CountMismatch {
  std::int64_t listed;                      // the records listed
  bool listingStopped;                      // before the records did
  std::vector<std::int64_t> claimedCounts;  // every sector count the records claim, ascending
};
// The C, H, R and N that records share, the first two records that carry them (their indices
// in the listing), and how many more do.
struct DuplicateId {
  int c, h, r, n;
  std::int64_t first;
  std::int64_t second;
  std::int64_t more;
};
struct RecordsPastDiskEnd {
  std::int64_t end;  // the file offset where the records end
  std::int64_t diskEnd;
};
struct RecordsPastFileEnd {
  std::int64_t fileSize;
};
struct ListingLimit {
  std::int64_t stop;  // the file offset where the listing stops, after kMaxListedRecords
};
struct ReportBudgetSpent {
  std::int64_t budget;  // the image's record budget
};
struct DiskLimit {
  std::int64_t offset;  // of a disk header past d88::kMaxDisks disks
};
using Facts =
    std::variant<HeaderUnreadable, DiskSizePastEnd, TrackOffsetInHeader, TrackOffsetPastDisk,
                 TrackUnreadable, CountMismatch, DuplicateId, RecordsPastDiskEnd,
                 RecordsPastFileEnd, ListingLimit, ReportBudgetSpent, DiskLimit>;
}  // namespace problem

struct Problem {
  int disk;
  int track;  // -1 when it concerns the whole disk
  problem::Facts facts;
};

// A variant of the layout that the report reads as its writer meant it: one struct a kind, as
// the problems have.
namespace note {
struct ShortTrackTable {
  std::int64_t entries;  // the entries the table holds, 160
};
struct UnusedEntriesAtDiskEnd {
  std::int64_t entries;  // that hold the disk size
  std::int64_t diskSize;
};
struct LeftoverEntries {
  std::int64_t entries;  // past the media's tracks
  std::int64_t mediaTracks;
};
struct SwappedSectorCounts {
  std::int64_t tracks;  // that store their count byte-swapped
};
struct SingleSidedByCylinder {};
struct UnformattedTracks {
  std::vector<int> tracks;  // by index, ascending
};
struct UnformattedDisk {};  // the track table names no track
struct MediaTypeMismatch {
  int mediaType;
  std::int64_t tracks;  // that hold more data than a low-rate track can
  std::int64_t mostTrackData;
};
// Tracks whose records of one density (0x40 FM, 0x00 MFM) hold more data than such a track
// holds at the media's rate.
struct DensityMismatch {
  int mediaType;
  int density;
  std::int64_t tracks;
  std::int64_t mostTrackData;  // the most of them on a track
  std::int64_t trackCapacity;  // what such a track holds
};
struct DeletedDataStatus {
  std::int64_t records;  // with status 0x10
};
struct LongName {
  std::string name;  // the bytes up to the first zero before the write-protect byte
};
struct TrailingPadding {
  std::int64_t offset;
  std::int64_t bytes;
  int value;
};
using Facts =
    std::variant<ShortTrackTable, UnusedEntriesAtDiskEnd, LeftoverEntries, SwappedSectorCounts,
                 SingleSidedByCylinder, UnformattedTracks, UnformattedDisk, MediaTypeMismatch,
                 DensityMismatch, DeletedDataStatus, LongName, TrailingPadding>;
}  // namespace note

struct Note {
  int disk;  // -1 for the whole file
  note::Facts facts;
};

// Of one kind, at one place, with the same fields.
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

#endif  // SURVEY_DISK_SURVEY_H_
