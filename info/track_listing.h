#ifndef INFO_TRACK_LISTING_H_
#define INFO_TRACK_LISTING_H_

#include <string>

#include "info/image_survey.h"

// The text report's lines for one track: its index, cylinder and head, its number of records
// and their sector IDs in file order. When every record carries the track's own C and H and
// the size code of the first, only the R values are shown, runs of three or more consecutive
// numbers as FIRST-LAST; otherwise every ID is shown as C/H/R/N. The first record's density
// and sector count follow when they are not the usual ones, then an indented line for each
// record whose fields differ from the first record's or from the normal.
std::string TrackText(const TrackFacts& t);

#endif  // INFO_TRACK_LISTING_H_
