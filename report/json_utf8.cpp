#include "report/json_utf8.h"

#include <cstddef>
#include <cstdint>

#include "report/append_text.h"
#include "report/utf8_decode.h"

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

void AppendEscape(std::string& json, std::uint32_t unit) {
  json += "\\u";
  AppendHex(json, unit, 4);
}

}  // namespace

bool AppendJsonUtf8String(std::string& json, const std::string& bytes) {
  bool valid = true;
  json += '"';
  for (std::size_t at = 0; at < bytes.size();) {
    std::uint32_t point = 0;
    std::size_t size = 1;
    if (!DecodeUtf8At(bytes, at, point, size)) {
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
  json += '"';
  return valid;
}

std::string JsonUtf8String(const std::string& bytes, bool& valid) {
  std::string json;
  valid = AppendJsonUtf8String(json, bytes);
  return json;
}
