#ifndef REPORT_TRACK_LISTING_H_
#define REPORT_TRACK_LISTING_H_

#include <string>
#include <vector>

#include "report/report_sink.h"
#include "survey/disk_survey.h"

// The words of one track in the report: what follows "track T (C c H h): " on its line, and
// the texts of the indented lines under it, one for each record with something unusual. The
// listing gives the track's number of records and their sector IDs in file order. When every
// record carries the track's own C and H and the size code of the first, only the R values are
// shown, runs of three or more consecutive numbers as FIRST-LAST; otherwise every ID is shown
// as C/H/R/N. The first record's density and sector count follow when they are not the usual
// ones; a record note tells a record whose fields differ from the first record's or from the
// normal. Both are printable ASCII with no quote or backslash, words and numbers only, so that
// the JSON report holds them as they are.
struct TrackLines {
  std::string listing;
  // The record notes one after another, each ended by a line feed; empty when there are none.
  std::string recordNotes;
};
TrackLines TrackLinesOf(const TrackFacts& t);
// TrackLinesOf for each of `tracks`.
std::vector<TrackLines> TrackLinesOfAll(const std::vector<TrackFacts>& tracks);

// Appends the head of the text report's line for the tracks `first` to `last`, labelled with
// the cylinder and head that each holds: "track 3 (C 1 H 1)", "tracks 0-79 (C 0-39)", "tracks
// 2-3 (C 1 H 0-1)", or one head of each cylinder, "tracks 0-3 (C 0-3 H 0)". Printable ASCII
// without quote or backslash.
void AppendLineHead(std::string& text, const TrackFacts& first, const TrackFacts& last);

// True when track `b` goes on the line of track `a` in the text report: `b` follows `a`
// directly, the two read alike and neither has record notes.
bool SharesLine(const TrackFacts& a, const TrackLines& aLines, const TrackFacts& b,
                const TrackLines& bLines);

// For each of `tracks` (of one disk, in track order), the track index of the first track of
// the line on which the text report shows it.
std::vector<int> LineLeaders(const std::vector<TrackFacts>& tracks,
                             const std::vector<TrackLines>& lines);

// The text report's lines for the tracks of one disk: a run of alike consecutive tracks on one
// line, "tracks 0-79 (C 0-39): ...", and every other track on its own, with its record notes.
// Appends them to `text`, handing it to `sink` in pieces; false when a write failed.
bool WriteTracksText(ReportSink& sink, std::string& text, const std::vector<TrackFacts>& tracks);

#endif  // REPORT_TRACK_LISTING_H_
