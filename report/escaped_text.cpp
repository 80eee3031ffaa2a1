#include "report/escaped_text.h"

#include <array>

#include "report/append_text.h"

namespace {

// For each byte, true when it is printable ASCII but the quote and the backslash: what both
// EscapedText and a JSON string hold as it is.
constexpr std::array<bool, 256> PlainBytes() {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte <= 0x7E; ++byte) {
    plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
  }
  return plain;
}
constexpr std::array<bool, 256> kPlain = PlainBytes();

}  // namespace

void AppendEscapedText(std::string& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (kPlain[byte]) {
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

std::string MessageText(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) {
    --end;
  }
  return EscapedText(text.substr(0, end).c_str());
}

void AppendJsonString(std::string& out, const char* text, std::size_t size) {
  out += '"';
  const char* end = text + size;
  while (text < end) {
    // The run of bytes that go as they are, in one piece.
    const char* run = text;
    while (run < end && kPlain[static_cast<unsigned char>(*run)]) {
      ++run;
    }
    out.append(text, run);
    if (run == end) {
      break;
    }
    const unsigned char byte = static_cast<unsigned char>(*run);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else {
      // Not expected from EscapedText, but the document stays valid whatever it is given.
      out += "\\u";
      AppendHex(out, byte, 4);
    }
    text = run + 1;
  }
  out += '"';
}

void AppendJsonString(std::string& out, const std::string& text) {
  AppendJsonString(out, text.data(), text.size());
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
