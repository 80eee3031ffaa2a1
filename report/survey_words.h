// What the survey finds, in the names and words of d88info's reports, d88diff's and d88put's:
// the file's format, the problems and the notes. The survey holds only kinds and their fields
// (survey/disk_survey.h); each name and each sentence is written here, one function a kind.
#ifndef REPORT_SURVEY_WORDS_H_
#define REPORT_SURVEY_WORDS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "survey/disk_survey.h"
#include "survey/file_format.h"

// The format's name in the JSON report's "container": "zip", "gzip", "bzip2", "xz", "7z",
// "lzh", "rar", "png", "jpeg", "gif", "pdf", "text", "raw"; null for a D88 image and for a
// file that is none of these.
const char* ContainerName(FileKind kind);
// Why the file is no D88 image, in words: "a ZIP archive", "empty file", "a raw sector image:
// 80 cylinders, 2 heads, 16 sectors of 256 bytes"; empty for a D88 image.
std::string FormatReasonText(const FileFormat& format);

// A problem in the names and words of both reports: its name, "count_mismatch", and what is
// wrong, "the track offset 4096 (0x1000) lies inside the disk header".
struct ProblemWords {
  const char* name;
  std::string text;
};
ProblemWords WordsOf(const Problem& p);

// A note in the same way: its name, "trailing_padding", the variant in words, "1 entry holds
// the disk size 1200 (0x4B0), marking unused tracks", and its facts as members of its JSON
// object, in order: the numbers, then the texts (printable ASCII, escaped as a disk's name is).
struct NoteWords {
  const char* name;
  std::string text;
  std::vector<std::pair<const char*, std::int64_t>> numbers;
  std::vector<std::pair<const char*, std::string>> texts;
};
NoteWords WordsOf(const Note& n);

// The sector ID as "C/H/R/N", in decimal.
std::string IdText(const RecordFields& f);

#endif  // REPORT_SURVEY_WORDS_H_
