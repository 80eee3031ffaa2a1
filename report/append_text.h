// Numbers appended in place to a report being written: a report holds a few numbers for each
// record of an image, and a temporary string for each would cost more than the words around it.
// The hottest pieces, a record's fields, are put together in an array first and appended in
// one go.
#ifndef REPORT_APPEND_TEXT_H_
#define REPORT_APPEND_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The most characters that PutNumber writes: a sign and 19 digits.
constexpr std::size_t kMaxNumberSize = 20;

// Writes `value` in decimal, with a minus sign when negative, at `at`, which has room for
// kMaxNumberSize characters; returns the end of what it wrote.
char* PutNumber(char* at, std::int64_t value);

// Copies the words of a literal, without its terminating zero, to `at`; returns their end.
template <std::size_t N>
char* PutWords(char* at, const char (&words)[N]) {
  std::memcpy(at, words, N - 1);
  return at + (N - 1);
}

// `value` in decimal, with a minus sign when negative.
void AppendNumber(std::string& text, std::int64_t value);
// `value` in upper-case hex digits, at least `minDigits` of them (zeros in front), no prefix.
void AppendHex(std::string& text, std::uint64_t value, int minDigits);

#endif  // REPORT_APPEND_TEXT_H_
