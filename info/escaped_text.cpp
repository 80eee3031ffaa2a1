/*
 * Copies printable bytes and writes the others as hex codes, up to the terminating null.
 */
#include "info/escaped_text.h"

#include <cstdio>

std::string EscapedText(const char* text) {
  std::string escaped;
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, so that byte 0xE9 gives \xE9 and not a sign-extended value.
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      escaped += static_cast<char>(byte);
    } else {
      char code[5];
      static_cast<void>(std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte)));
      escaped += code;
    }
  }
  return escaped;
}
