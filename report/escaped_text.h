#ifndef REPORT_ESCAPED_TEXT_H_
#define REPORT_ESCAPED_TEXT_H_

#include <cstddef>
#include <string>

// `text` with every byte that is not printable ASCII, and the quote and the backslash, written
// as \xNN (two upper-case hex digits), so that the result can be shown in quotes, read back
// without doubt and never sends a control sequence to a terminal.
std::string EscapedText(const char* text);
// EscapedText(text) appended to `out`.
void AppendEscapedText(std::string& out, const char* text);

// A library's words (libarchive's, zlib's, expat's) for a message of one line: the line ends
// and spaces they close with dropped, as the message ends its own line, and the rest escaped as
// EscapedText escapes it, line ends and control bytes within included.
std::string MessageText(const std::string& text);

// `text` (printable ASCII, as EscapedText gives) as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);
// JsonString(text) appended to `out`.
void AppendJsonString(std::string& out, const std::string& text);
// JsonString of the `size` bytes at `text` appended to `out`.
void AppendJsonString(std::string& out, const char* text, std::size_t size);

// The bytes of `text` up to its terminating zero as upper-case hex digits, two a byte.
std::string HexText(const char* text);
// HexText(text) appended to `out`.
void AppendHexText(std::string& out, const char* text);

#endif  // REPORT_ESCAPED_TEXT_H_
