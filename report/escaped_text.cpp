#include "report/escaped_text.h"

#include "report/append_text.h"

void AppendEscapedText(std::string& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      AppendHex(out, byte, 2);
    }
  }
}

std::string EscapedText(const char* text) {
  std::string escaped;
  AppendEscapedText(escaped, text);
  return escaped;
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20 || byte > 0x7E) {
      // Not expected from EscapedText, but the document stays valid whatever it is given.
      out += "\\u";
      AppendHex(out, byte, 4);
    } else {
      out += ch;
    }
  }
  out += '"';
}

std::string JsonString(const std::string& text) {
  std::string json;
  AppendJsonString(json, text);
  return json;
}

void AppendHexText(std::string& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    AppendHex(out, static_cast<unsigned char>(*p), 2);
  }
}

std::string HexText(const char* text) {
  std::string hex;
  AppendHexText(hex, text);
  return hex;
}
