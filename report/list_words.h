// Why a list of known dumps cannot be read, in words.
#ifndef REPORT_LIST_WORDS_H_
#define REPORT_LIST_WORDS_H_

#include <string>

#include "dumps/known_dumps.h"

// The reason that follows "cannot read the list FILE: ", with "line N: " before a fault in
// the list's XML.
std::string ListFailureText(const ListFailure& failure);

#endif  // REPORT_LIST_WORDS_H_
