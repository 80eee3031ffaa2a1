#include "report/utf8_decode.h"

bool DecodeUtf8At(const std::string& bytes, std::size_t at, std::uint32_t& point,
                  std::size_t& size) {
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
