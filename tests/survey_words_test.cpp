// The words of what the survey finds: each kind of problem and note, and each file format,
// with its fields, against its name and its exact sentence, stated as literals. The reports
// of d88info and d88diff print these; the survey itself holds only the kinds and their fields.
#include "report/survey_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace survey_words_test {

struct ProblemCase {
  Problem problem;
  const char* name;
  const char* text;
};

TEST(SurveyWordsTest, NamesAndWordsEachProblem) {
  const ProblemCase cases[] = {
      {{1, -1, problem::HeaderUnreadable{}},
       "header_unreadable",
       "the disk header can no longer be read"},
      {{0, -1, problem::DiskSizePastEnd{0x4000000, 1264}},
       "disk_size_past_end",
       "the disk size 67108864 (0x4000000) reaches past the end of the file at 1264 (0x4F0)"},
      {{0, 3, problem::TrackOffsetInHeader{0x100}},
       "track_offset_in_header",
       "the track offset 256 (0x100) lies inside the disk header"},
      {{0, 7, problem::TrackOffsetPastDisk{0x100000, 1264}},
       "track_offset_past_disk",
       "the track offset 1048576 (0x100000) lies beyond the disk size 1264 (0x4F0); reads of "
       "this track fail"},
      {{0, 2, problem::TrackUnreadable{0x12B0}},
       "track_unreadable",
       "no record header can be read at offset 4784 (0x12B0)"},
      {{0, 0, problem::CountMismatch{4, false, {16}}},
       "count_mismatch",
       "every record claims sector count 16; the listing found 4 records"},
      {{0, 0, problem::CountMismatch{4, false, {4, 5, 9}}},
       "count_mismatch",
       "the records claim sector counts 4, 5, 9; the listing found 4 records"},
      {{0, 0, problem::CountMismatch{1, true, {1, 2, 3, 4, 5, 6}}},
       "count_mismatch",
       "the records claim sector counts 1, 2, 3, 4, ...; the listing found 1 or more record"},
      {{0, 0, problem::DuplicateId{0, 0, 1, 0, 0, 2, 0}},
       "duplicate_id",
       "0/0/1/0 at records 0 and 2; reads take the first"},
      {{0, 5, problem::DuplicateId{2, 1, 9, 1, 3, 4, 2}},
       "duplicate_id",
       "2/1/9/1 at records 3 and 4 and 2 more; reads take the first"},
      {{0, 1, problem::RecordsPastDiskEnd{0x2000, 0x1800}},
       "records_past_disk_end",
       "the records run to offset 8192 (0x2000), past the disk's end at 6144 (0x1800)"},
      {{0, 1, problem::RecordsPastFileEnd{5000}},
       "records_past_file_end",
       "the data of the last record is cut short by the end of the file at 5000 (0x1388)"},
      {{0, 0, problem::ListingLimit{0x9AB0}},
       "listing_limit",
       "the listing stops after 256 records, at offset 39600 (0x9AB0); the records go on"},
      {{2, 40, problem::ReportBudgetSpent{16384}},
       "report_budget_spent",
       "the report lists at most 16384 records of an image; the listings stop here"},
      {{63, -1, problem::DiskLimit{0x10000}},
       "disk_limit",
       "the walk over the disks stops after 64 disks at offset 65536 (0x10000); a further disk "
       "header lies there and is not shown"},
  };
  for (const ProblemCase& c : cases) {
    const ProblemWords words = WordsOf(c.problem);
    EXPECT_STREQ(words.name, c.name);
    EXPECT_EQ(words.text, c.text) << c.name;
  }
}

using Numbers = std::vector<std::pair<std::string, std::int64_t>>;
using Texts = std::vector<std::pair<std::string, std::string>>;

struct NoteCase {
  note::Facts note;
  const char* name;
  const char* text;
  Numbers numbers;  // the JSON members that are numbers, in order
  Texts texts;      // and those that are texts
};

TEST(SurveyWordsTest, NamesAndWordsEachNoteWithItsJsonMembers) {
  const std::vector<NoteCase> cases = {
      {note::ShortTrackTable{160},
       "short_track_table",
       "the first track starts at 672 (0x2A0), so the track table holds 160 entries and entries "
       "160 to 163 are the first track's bytes",
       {{"entries", 160}},
       {}},
      {note::UnusedEntriesAtDiskEnd{1, 1264},
       "unused_entries_at_disk_end",
       "1 entry holds the disk size 1264 (0x4F0), marking unused tracks",
       {{"entries", 1}},
       {}},
      {note::UnusedEntriesAtDiskEnd{4, 0x55000},
       "unused_entries_at_disk_end",
       "4 entries hold the disk size 348160 (0x55000), marking unused tracks",
       {{"entries", 4}},
       {}},
      {note::LeftoverEntries{1, 84},
       "leftover_entries",
       "1 entry past the 84 tracks of the media repeats or points into earlier tracks' data",
       {{"entries", 1}, {"media_tracks", 84}},
       {}},
      {note::LeftoverEntries{3, 164},
       "leftover_entries",
       "3 entries past the 164 tracks of the media repeat or point into earlier tracks' data",
       {{"entries", 3}, {"media_tracks", 164}},
       {}},
      {note::SwappedSectorCounts{1},
       "swapped_sector_counts",
       "1 track stores its sector count byte-swapped (0x1000 for 16); the records are listed by "
       "it",
       {{"tracks", 1}},
       {}},
      {note::SwappedSectorCounts{80},
       "swapped_sector_counts",
       "80 tracks store their sector count byte-swapped (0x1000 for 16); the records are listed "
       "by it",
       {{"tracks", 80}},
       {}},
      {note::SingleSidedByCylinder{},
       "single_sided_by_cylinder",
       "the single-sided disk's table is indexed by cylinder: each track holds head 0 of the "
       "cylinder of its index",
       {},
       {}},
      {note::UnformattedTracks{{5}},
       "unformatted_tracks",
       "1 track holds only zero bytes, a slot its writer never formatted: track 5",
       {{"tracks", 1}},
       {}},
      {note::UnformattedTracks{{80, 81, 82, 83, 90, 92, 93}},
       "unformatted_tracks",
       "7 tracks hold only zero bytes, a slot its writer never formatted: tracks 80-83, 90, 92-93",
       {{"tracks", 7}},
       {}},
      {note::MediaTypeMismatch{0x00, 1, 7000},
       "media_type_mismatch",
       "the media type 0x00 (2D) names a track of at most 6250 bytes, but 1 track holds more "
       "data, up to 7000 bytes: the geometry is 2HD's (0x20)",
       {{"media_type", 0}, {"tracks", 1}, {"most_track_data", 7000}},
       {{"geometry_media", "2HD"}}},
      {note::MediaTypeMismatch{0x10, 154, 8192},
       "media_type_mismatch",
       "the media type 0x10 (2DD) names a track of at most 6250 bytes, but 154 tracks hold more "
       "data, up to 8192 bytes: the geometry is 2HD's (0x20)",
       {{"media_type", 16}, {"tracks", 154}, {"most_track_data", 8192}},
       {{"geometry_media", "2HD"}}},
      {note::DensityMismatch{0x00, 0x40, 1, 4096, 3125},
       "density_mismatch",
       "the records of 1 track marked single density (FM) hold up to 4096 bytes of data a track, "
       "more than the 3125 bytes an FM track holds at 250 kbit/s and 300 rpm, the rate of the "
       "media type 0x00 (2D): the density byte is not the one the track was written in",
       {{"media_type", 0},
        {"density", 64},
        {"tracks", 1},
        {"most_track_data", 4096},
        {"track_capacity", 3125}},
       {}},
      {note::DensityMismatch{0x20, 0x00, 154, 12288, 10416},
       "density_mismatch",
       "the records of 154 tracks marked double density (MFM) hold up to 12288 bytes of data a "
       "track, more than the 10416 bytes an MFM track holds at 500 kbit/s and 360 rpm, the rate "
       "of the media type 0x20 (2HD): the density byte is not the one the track was written in",
       {{"media_type", 32},
        {"density", 0},
        {"tracks", 154},
        {"most_track_data", 12288},
        {"track_capacity", 10416}},
       {}},
      {note::UnformattedDisk{},
       "unformatted_disk",
       "the track table names no track: a disk never formatted, which holds no sector",
       {},
       {}},
      {note::DeletedDataStatus{1},
       "deleted_data_status",
       "1 record carries status 0x10, deleted data",
       {{"records", 1}},
       {}},
      {note::DeletedDataStatus{12},
       "deleted_data_status",
       "12 records carry status 0x10, deleted data",
       {{"records", 12}},
       {}},
      {note::LongName{"GAME DISK NUMBER 1\x81\""},
       "long_name",
       "the name runs on past its 16 bytes into the reserved bytes: \"GAME DISK NUMBER "
       "1\\x81\\x22\", 20 bytes; the disk's name is its first 16",
       {{"bytes", 20}},
       {{"name", "GAME DISK NUMBER 1\\x81\\x22"}}},
      {note::TrailingPadding{1264, 300, 0x1A},
       "trailing_padding",
       "300 (0x12C) bytes of 0x1A from offset 1264 (0x4F0) to the end of the file are padding, "
       "no disk",
       {{"offset", 1264}, {"bytes", 300}, {"value", 26}},
       {}},
      {note::TrailingPadding{1264, 1, 0x1A},
       "trailing_padding",
       "1 byte of 0x1A from offset 1264 (0x4F0) to the end of the file is padding, no disk",
       {{"offset", 1264}, {"bytes", 1}, {"value", 26}},
       {}},
  };
  for (const NoteCase& c : cases) {
    const NoteWords words = WordsOf(Note{0, c.note});
    EXPECT_STREQ(words.name, c.name);
    EXPECT_EQ(words.text, c.text) << c.name;
    Numbers numbers;
    for (const auto& [key, value] : words.numbers) {
      numbers.emplace_back(key, value);
    }
    EXPECT_EQ(numbers, c.numbers) << c.name;
    Texts texts;
    for (const auto& [key, text] : words.texts) {
      texts.emplace_back(key, text);
    }
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

struct FormatCase {
  FileFormat format;
  const char* container;  // null for none
  const char* reason;
};

TEST(SurveyWordsTest, NamesEachFileFormatAndSaysWhyItIsNoImage) {
  using K = FileKind;
  const std::vector<FormatCase> cases = {
      {{K::kD88, {}}, nullptr, ""},
      {{K::kEmpty, {}}, nullptr, "empty file"},
      {{K::kZeroBytes, {}}, nullptr, "zero bytes"},
      {{K::kNoDiskHeader, {}}, nullptr, "its first bytes are no disk header"},
      {{K::kZip, {}}, "zip", "a ZIP archive"},
      {{K::kGzip, {}}, "gzip", "gzip-compressed data"},
      {{K::kBzip2, {}}, "bzip2", "bzip2-compressed data"},
      {{K::kXz, {}}, "xz", "xz-compressed data"},
      {{K::k7z, {}}, "7z", "a 7z archive"},
      {{K::kLzh, {}}, "lzh", "an LZH archive"},
      {{K::kRar, {}}, "rar", "a RAR archive"},
      {{K::kPng, {}}, "png", "a PNG image"},
      {{K::kJpeg, {}}, "jpeg", "a JPEG image"},
      {{K::kGif, {}}, "gif", "a GIF image"},
      {{K::kPdf, {}}, "pdf", "a PDF document"},
      {{K::kText, {}}, "text", "a text file"},
      {{K::kRawSectors, {80, 2, 16, 256}},
       "raw",
       "a raw sector image: 80 cylinders, 2 heads, 16 sectors of 256 bytes"},
      {{K::kRawSectors, {40, 1, 16, 256}},
       "raw",
       "a raw sector image: 40 cylinders, 1 head, 16 sectors of 256 bytes"},
  };
  for (const FormatCase& c : cases) {
    const char* container = ContainerName(c.format.kind);
    EXPECT_EQ(container == nullptr ? "(null)" : std::string(container),
              c.container == nullptr ? "(null)" : std::string(c.container))
        << c.reason;
    EXPECT_EQ(FormatReasonText(c.format), c.reason);
  }
}

TEST(SurveyWordsTest, WritesASectorIdAsItsFourFieldsInDecimal) {
  RecordFields f{};
  f.c = 40;
  f.h = 1;
  f.r = 255;
  f.n = 3;
  EXPECT_EQ(IdText(f), "40/1/255/3");
}

}  // namespace survey_words_test
