#include "report/list_words.h"

namespace {

std::string AtLine(const ListFailure& failure, const std::string& why) {
  return "line " + std::to_string(failure.line) + ": " + why;
}

}  // namespace

std::string ListFailureText(const ListFailure& failure) {
  switch (failure.fault) {
    case ListFault::kNoReader:
      return "d88info was built without an XML parser (expat)";
    case ListFault::kNotRegular:
      return "not a regular file";
    case ListFault::kTooLarge:
      return "larger than " + std::to_string(kMaxListSize) + " bytes, more than any list holds";
    case ListFault::kSystem:
      return failure.detail;
    case ListFault::kXml:
      return AtLine(failure, failure.detail);
    case ListFault::kWrongRoot:
      return AtLine(failure, "the root element is <" + failure.detail + ">, not <" +
                                 (failure.kind == ListKind::kDat ? "datafile" : "softwarelist") +
                                 ">");
    case ListFault::kTokenTooLong:
      return AtLine(failure, "a tag, comment or declaration longer than " +
                                 std::to_string(kMaxListToken) +
                                 " bytes, more than any list holds");
    case ListFault::kTooDeep:
      return AtLine(failure, "elements nested more than " + std::to_string(kMaxListDepth) +
                                 " deep, deeper than any list");
    case ListFault::kOutOfMemory:
    default:
      return "out of memory";
  }
}
