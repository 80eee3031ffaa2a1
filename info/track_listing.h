#ifndef INFO_TRACK_LISTING_H_
#define INFO_TRACK_LISTING_H_

#include <cstdio>

#include "d88/d88_reader.h"

// Prints one line for each track of the reader's current disk that holds at least one record:
// its index, cylinder and head, its number of records and their sector IDs in file order.
// When every record carries the track's own C and H and one size code N, only the R values
// are shown, runs of three or more consecutive numbers as FIRST-LAST; otherwise every ID is
// shown as C/H/R/N. Returns the number of tracks printed.
int PrintTrackListing(D88Reader& reader, std::FILE* out);

#endif  // INFO_TRACK_LISTING_H_
