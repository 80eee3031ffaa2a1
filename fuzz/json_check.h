// A small JSON syntax check for the report fuzzer, so that the fuzz build needs no JSON
// library: the grammar of RFC 8259, nothing about what the keys mean.
#ifndef FUZZ_JSON_CHECK_H_
#define FUZZ_JSON_CHECK_H_

#include <string_view>

// True when `text` is exactly one JSON value, with only white space around it, and no array or
// object lies deeper than 32 levels (the report's own go 7 deep).
bool IsJsonDocument(std::string_view text);

#endif  // FUZZ_JSON_CHECK_H_
