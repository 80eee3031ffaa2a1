// The totals of a d88info run over many files, and their words: the last section of the text
// report, or the last JSON document, that --summary asks for.
#ifndef REPORT_SUMMARY_LINES_H_
#define REPORT_SUMMARY_LINES_H_

#include <string>

// What a run counted. Each report is an image; each file or member that gives no report is in
// one of the last four counts, and in no other.
struct CollectionSummary {
  bool listsGiven = false;  // known and unknown are counted only then
  int images = 0;           // every report made, of files that are no D88 image too
  int known = 0;
  int unknown = 0;
  int notD88 = 0;
  int withProblems = 0;
  int withIncompleteCut = 0;
  int unreadable = 0;        // files that could not be opened or read
  int damagedArchives = 0;   // archives that could not be read to their end
  int damagedMembers = 0;    // members not reported, their data damaged
  int membersOverLimit = 0;  // members not reported, past a size budget
};

// The totals as the text report's last section, or as the last JSON document.
std::string SummaryText(const CollectionSummary& summary);
std::string SummaryJson(const CollectionSummary& summary);

#endif  // REPORT_SUMMARY_LINES_H_
