#include "report/escaped_text.h"

#include <cstdio>

std::string EscapedText(const char* text) {
  std::string escaped;
  for (const char* p = text; *p != '\0'; ++p) {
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

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      json += '\\';
      json += ch;
    } else if (byte < 0x20 || byte > 0x7E) {
      // Not expected from EscapedText, but the document stays valid whatever it is given.
      char code[8];
      static_cast<void>(std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(byte)));
      json += code;
    } else {
      json += ch;
    }
  }
  return json + "\"";
}

std::string HexText(const char* text) {
  std::string hex;
  for (const char* p = text; *p != '\0'; ++p) {
    char code[3];
    static_cast<void>(std::snprintf(code, sizeof code, "%02X",
                                    static_cast<unsigned>(static_cast<unsigned char>(*p))));
    hex += code;
  }
  return hex;
}
