// Text that is UTF-8 where it is valid, such as a path as the user gave it, as JSON.
#ifndef REPORT_JSON_UTF8_H_
#define REPORT_JSON_UTF8_H_

#include <string>

// `bytes` as a JSON string literal, quotes included, in ASCII: every character from U+0080 up
// and every control character as \uXXXX (a surrogate pair above U+FFFF), the quote and the
// backslash as \" and \\. Each byte that does not belong to a valid UTF-8 sequence becomes
// U+FFFD, and `valid` is set false; otherwise it is set true.
std::string JsonUtf8String(const std::string& bytes, bool& valid);
// JsonUtf8String(bytes, valid) appended to `json`; returns `valid`.
bool AppendJsonUtf8String(std::string& json, const std::string& bytes);

#endif  // REPORT_JSON_UTF8_H_
