// The variants of the D88 layout that real collections hold, read as their writers meant
// them: a track table cut short to 160 entries, unused entries that hold the disk size,
// entries past the media's tracks left over from earlier ones, end-of-file padding, sector
// counts stored byte-swapped and single-sided disks indexed by cylinder. Each is a note of
// the report, never a problem, and none of them changes what the reader reads.
#ifndef SURVEY_DISK_VARIANTS_H_
#define SURVEY_DISK_VARIANTS_H_

#include <cstdint>
#include <vector>

#include "d88/d88_reader.h"
#include "survey/disk_survey.h"

// Older writers end the track table after 160 entries, so that the first track starts at 0x2A0
// and the four entries that follow in a full header are the first record's bytes.
constexpr int kShortTableEntries = 160;
constexpr std::uint32_t kShortHeaderEnd = d88::kTrackTableOffset + 4 * kShortTableEntries;
static_assert(kShortHeaderEnd == 0x2A0, "a table of 160 entries ends at 0x2A0");

// What a track holds at 250 kbit/s and 300 rpm, the rate of 2D and 2DD media: its records'
// data alone can never be more.
constexpr int kLowRateTrackBytes = 6250;

// A record's density byte: single density (FM) or double (MFM).
constexpr int kDensityFm = 0x40;
constexpr int kDensityMfm = 0x00;

// The rate at which a media type's tracks pass the head: 250 kbit/s at 300 rpm for 2D, 2DD,
// 1D and 1DD, 500 kbit/s at 360 rpm for 2HD; 0 and 0 for another byte.
struct MediaRate {
  int bitsPerSecond = 0;
  int rpm = 0;
};
MediaRate RateOfMedia(int mediaType);

// The raw bytes of one turn of a track at `rate`: 8 bits a byte in MFM, 16 in FM (a clock bit
// before each data bit): 6,250 and 3,125 at the low rate, 10,416 and 5,208 at 2HD's.
constexpr int TrackBytesAtRate(MediaRate rate, bool fm) {
  return rate.rpm == 0 ? 0 : rate.bitsPerSecond * 60 / rate.rpm / (fm ? 16 : 8);
}
static_assert(TrackBytesAtRate(MediaRate{250000, 300}, false) == kLowRateTrackBytes,
              "the low rate's MFM track");

// Where the current disk's track table ends and which of its entries name no track.
struct TableVariants {
  std::uint32_t headerEnd = d88::kHeaderSize;  // 0x2A0 when the table is cut short
  int entries = d88::kTrackCount;              // 160 when the table is cut short
  int unusedEntries = 0;                       // entries equal to the disk size
  int leftoverEntries = 0;
};

// Looks at the track table of the current disk `d`: a table of 160 entries, whose first track
// starts at 0x2A0, and entries equal to the disk size. Adds their notes.
TableVariants RecogniseTable(const D88Reader& reader, const DiskFacts& d, std::vector<Note>& notes);

// True when entry `track` names no track: past a short table, equal to the disk size, or past
// the tracks that the media holds and pointing into the tracks listed so far (`d.tracks`).
bool NamesNoTrack(TableVariants& table, const DiskFacts& d, int track, std::uint32_t offset);

// The notes that come from the tracks once they are listed: a table that names no track,
// leftover entries, byte-swapped
// sector counts, a single-sided disk indexed by cylinder (whose tracks are labelled with their
// cylinder here), unformatted tracks, a media byte whose tracks hold more data than its media
// can, records of one density that hold more data than a track of that density at the media's
// rate, and status bytes 0x10.
void NoteListedTracks(const TableVariants& table, DiskFacts& d, std::vector<Note>& notes);

// A name that runs on past its 16 bytes: the 17th byte of the header not zero, and none of
// the 16 before it. Adds the note with the whole text, up to the first zero before the
// write-protect byte.
void NoteLongName(D88Reader& reader, const DiskFacts& d, std::vector<Note>& notes);

// The sector count that a listing of `count` record headers (16 bytes each) holds when its
// records store the count byte-swapped, such as 0x1000 for 16; 0 when they do not.
int SwappedSectorCount(const unsigned char* headers, int count);

// The first byte past the image's disks from which the file holds only 0x1A or only 0x00
// bytes to its end, and the disks that start before it; the reader's walk may count disk
// headers in such padding. `padding` is 0 when there is none.
struct TrailingPadding {
  int disks = 0;
  std::int64_t start = 0;
  std::int64_t bytes = 0;
  int value = 0;
};
TrailingPadding FindTrailingPadding(D88Reader& reader, std::int64_t imageSize);

#endif  // SURVEY_DISK_VARIANTS_H_
