// Numbers appended in place to a report being written: a report holds a few numbers for each
// record of an image, and a temporary string for each would cost more than the words around it.
#ifndef REPORT_APPEND_TEXT_H_
#define REPORT_APPEND_TEXT_H_

#include <cstdint>
#include <string>

// `value` in decimal, with a minus sign when negative.
void AppendNumber(std::string& text, std::int64_t value);
// `value` in upper-case hex digits, at least `minDigits` of them (zeros in front), no prefix.
void AppendHex(std::string& text, std::uint64_t value, int minDigits);

#endif  // REPORT_APPEND_TEXT_H_
