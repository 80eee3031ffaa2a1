// Everything a reader answers about its open image, written down call by call, so that two
// readers can be compared on every query and read: one on a file and one on the same bytes in
// memory, or one alone and one on a thread beside another.
#ifndef TESTS_READER_TRANSCRIPT_H_
#define TESTS_READER_TRANSCRIPT_H_

#include <string>
#include <vector>

#include "d88/d88_reader.h"

namespace reader_transcript {

// Asks `reader`, whose image has just been opened, every query; then for every disk index
// (from -1 to one past the last) selects it and lists every track index (from -1 to 164),
// reads each listed record's sector with several lengths, runs from it and an ID the track
// lacks, each with its stop cause; and reads the image's bytes around its start and end. One
// line per call, with the bytes it gave.
std::vector<std::string> Transcript(D88Reader& reader);

// The first line at which two transcripts differ, "" when they are alike.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace reader_transcript

#endif  // TESTS_READER_TRANSCRIPT_H_
