// What the d88info tests share: d88info run as a process on images built from bytes, the
// report's pieces, and a few small disks. The JSON report is checked as a whole by the JSON
// grammar, and its values are taken out by key from the exact bytes d88info writes.
#ifndef TESTS_D88INFO_TEST_FIXTURE_H_
#define TESTS_D88INFO_TEST_FIXTURE_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/image_builder.h"
#include "tests/process_runner.h"

namespace tasvek_test {

inline constexpr char kImageName[] = "image.d88";

// The verdict of an entry whose first sector tasvek finds.
inline constexpr char kWhole[] = "whole run present";

// The cut section's lines when tasvek finds the first sector of no entry.
extern const char kPassedOverLines[];

// d88info --json on `image`: its status and output (with "\n" line ends). Fails the test
// unless the output is one line that is one JSON document.
ProcessResult RunInfoJson(const Bytes& image);

// Runs d88info on `image` in a directory of its own and checks that it wrote no file there
// and nothing on standard error, that its text is plain ASCII, and that its JSON report is one
// JSON document. The result's `out` holds the text report with "\n" line ends, without its
// digests.
ProcessResult RunInfo(const Bytes& image);

// The text report less the digests of the image and of the cut files, which the tests of the
// digests check; the other tests check everything else.
std::string WithoutDigests(const std::string& text);

// True when every line of `jsonLines` is one JSON document and the last one ends its line.
bool IsJsonLines(const std::string& jsonLines);

// The values of every "key": in `json`, in order, as d88info writes them: a string without its
// quotes (d88info's strings hold no quote), a number, true, false or null.
std::vector<std::string> JsonValues(const std::string& json, const std::string& key);

// The contents of every "key":[...] in `json`, in order, for arrays that hold no array.
std::vector<std::string> JsonArrays(const std::string& json, const std::string& key);

// The part of a JSON report that holds its disks, before the cut.
std::string JsonDisks(const std::string& json);

// The report from its cut section on.
std::string CutSection(const std::string& out);

// A size or offset as the report shows it: decimal, then hex.
std::string SizeText(std::size_t size);

// Tracks 0 and 1 of four 128-byte sectors each (1840 bytes in all), sound.
DiskData SmallDisk();

// One disk with every field d88info shows: write protected, media type 1DD, a track of single
// density, and a track whose records carry each status, mark, density and size.
Bytes FieldsImage();

// A track of records with these IDs (C, H, R, N), each of the nominal size and claiming the
// number of IDs as the track's count.
TrackData TrackOf(int track, const std::vector<std::array<int, 4>>& ids);

}  // namespace tasvek_test

#endif  // TESTS_D88INFO_TEST_FIXTURE_H_
