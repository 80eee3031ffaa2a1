#include "report/json_utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

void AppendEscape(std::string& json, std::uint32_t unit) {
  char code[8];
  static_cast<void>(std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit)));
  json += code;
}

// The code point of the UTF-8 sequence at `at`, and its length in `size`; false for a byte
// that begins no valid sequence: a stray continuation byte, a sequence cut short, an overlong
// form, a surrogate or a value past U+10FFFF.
bool DecodeAt(const std::string& bytes, std::size_t at, std::uint32_t& point, std::size_t& size) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  std::uint32_t min = 0;
  if (lead < 0x80) {
    point = lead;
    size = 1;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    point = lead & 0x1Fu;
    size = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    point = lead & 0x0Fu;
    size = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    point = lead & 0x07u;
    size = 4;
    min = 0x10000;
  } else {
    return false;
  }
  if (at + size > bytes.size()) {
    return false;
  }
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0u) != 0x80u) {
      return false;
    }
    point = (point << 6) | (next & 0x3Fu);
  }
  return point >= min && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
}

}  // namespace

std::string JsonUtf8String(const std::string& bytes, bool& valid) {
  valid = true;
  std::string json = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    std::uint32_t point = 0;
    std::size_t size = 1;
    if (!DecodeAt(bytes, at, point, size)) {
      valid = false;
      point = kReplacement;
      size = 1;
    }
    at += size;
    if (point == '"' || point == '\\') {
      json += '\\';
      json += static_cast<char>(point);
    } else if (point >= 0x20 && point < 0x7F) {
      json += static_cast<char>(point);
    } else if (point > 0xFFFF) {
      AppendEscape(json, 0xD800 + ((point - 0x10000) >> 10));
      AppendEscape(json, 0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      AppendEscape(json, point);
    }
  }
  return json + "\"";
}
