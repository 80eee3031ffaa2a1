#ifndef INFO_ESCAPED_TEXT_H_
#define INFO_ESCAPED_TEXT_H_

#include <string>

// `text` with every byte that is not printable ASCII, and the quote and the backslash, written
// as \xNN (two upper-case hex digits), so that the result can be shown in quotes, read back
// without doubt and never sends a control sequence to a terminal.
std::string EscapedText(const char* text);

#endif  // INFO_ESCAPED_TEXT_H_
