#include "report/summary_lines.h"

namespace {

std::string Count(bool counted, int value) { return counted ? std::to_string(value) : "null"; }

}  // namespace

std::string SummaryText(const CollectionSummary& s) {
  const std::string notCounted = "not counted, no list given";
  return "\nsummary\n  images: " + std::to_string(s.images) +
         "\n  known: " + (s.listsGiven ? std::to_string(s.known) : notCounted) +
         "\n  unknown: " + (s.listsGiven ? std::to_string(s.unknown) : notCounted) +
         "\n  not D88: " + std::to_string(s.notD88) +
         "\n  with problems: " + std::to_string(s.withProblems) +
         "\n  with a passed-over or broken file: " + std::to_string(s.withIncompleteCut) +
         "\n  unreadable: " + std::to_string(s.unreadable) +
         "\n  damaged archives: " + std::to_string(s.damagedArchives) +
         "\n  damaged members: " + std::to_string(s.damagedMembers) +
         "\n  members over the size limit: " + std::to_string(s.membersOverLimit) + '\n';
}

std::string SummaryJson(const CollectionSummary& s) {
  return "{\"summary\":{\"images\":" + std::to_string(s.images) +
         ",\"known\":" + Count(s.listsGiven, s.known) +
         ",\"unknown\":" + Count(s.listsGiven, s.unknown) +
         ",\"not_d88\":" + std::to_string(s.notD88) +
         ",\"with_problems\":" + std::to_string(s.withProblems) +
         ",\"with_incomplete_cut\":" + std::to_string(s.withIncompleteCut) +
         ",\"unreadable\":" + std::to_string(s.unreadable) +
         ",\"damaged_archives\":" + std::to_string(s.damagedArchives) +
         ",\"damaged_members\":" + std::to_string(s.damagedMembers) +
         ",\"members_over_limit\":" + std::to_string(s.membersOverLimit) + "}}\n";
}
